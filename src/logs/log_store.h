#pragma once

#include "logs/log_filter.h"
#include "logs/log_find.h"
#include "logs/log_timeline.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <memory>

namespace logview {

// The lines of a log as fetched and followed: each line's text (UTF-8, in blocks that are
// written once and then only read), where it lies, and what the filter and the timeline read of
// it (worked out once, when it comes in). Lines are added at the newest end and dropped at the
// oldest, in time of the lines moved, and every line keeps its number for as long as it is
// kept: line n stays line n when older ones go (first() grows), so a row that names a line
// names the same one after a trim.
//
// A copy shares the text and the records of the lines it holds with the original: a checkpoint
// is a copy, and costs no text. Text and records are never written again once written, so a
// copy may be read on another thread while the original goes on adding and dropping lines.
class LogStore {
public:
    // The text is kept in blocks of this size; a longer line gets a block of its own.
    static constexpr qsizetype kBlockBytes = 1024 * 1024;
    // Records are kept in chunks of this many lines.
    static constexpr qsizetype kChunkLines = 4096;

    // Every line starts with `prefixWidth` characters that are not its own (the pod tag and
    // kubelet time of a workload's merged logs), which the filter skips.
    explicit LogStore(qsizetype prefixWidth = 0);
    LogStore(const LogStore &other);
    LogStore &operator=(const LogStore &other);
    LogStore(LogStore &&) noexcept = default;
    LogStore &operator=(LogStore &&) noexcept = default;
    ~LogStore();

    // Adds one line (no line feed in it) at the newest end: as fetched (UTF-8, escape
    // sequences and all) or as text.
    void append(QByteArrayView utf8);
    void append(QStringView line);
    void append(const QStringList &lines);
    // Drops the `count` oldest lines (all of them when there are fewer).
    void dropOldest(qsizetype count);
    // Drops the oldest lines until at most `cap` are left; how many went.
    qsizetype trimTo(qsizetype cap);
    void clear(); // the numbers go on from where they were

    [[nodiscard]] qsizetype prefixWidth() const { return m_prefixWidth; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_end - m_first); }
    [[nodiscard]] bool isEmpty() const { return m_end == m_first; }
    // The numbers of the oldest line kept and one past the newest.
    [[nodiscard]] qint64 first() const { return m_first; }
    [[nodiscard]] qint64 end() const { return m_end; }
    [[nodiscard]] bool holds(qint64 line) const { return line >= m_first && line < m_end; }
    // The bytes of the kept lines' text (line feeds not counted).
    [[nodiscard]] qint64 textBytes() const { return m_textBytes; }

    // Line `line` (first() <= line < end()): as fetched, in bytes and decoded; its text
    // without escape sequences (what the filter, find and the timeline read); the facts.
    [[nodiscard]] QByteArrayView bytes(qint64 line) const;
    [[nodiscard]] QString raw(qint64 line) const;
    [[nodiscard]] QString text(qint64 line) const;
    // The same into `buffer` (reused from line to line, so that a pass over many lines
    // allocates once): a view of it, valid until the buffer changes.
    [[nodiscard]] QStringView text(qint64 line, QString &buffer) const;
    [[nodiscard]] bool hasEscape(qint64 line) const;
    [[nodiscard]] LevelFacts levelFacts(qint64 line) const;
    [[nodiscard]] TimelineReading timelineReading(qint64 line) const;

    // The kept lines' text as fetched, each ended by "\n".
    [[nodiscard]] QString joined() const;

private:
    struct Block;
    struct Record;
    struct Chunk;
    [[nodiscard]] const Record &record(qint64 line) const;
    void appendRecord(const Record &record);
    // Room for `bytes` more bytes of text: in the newest block when it is this store's to
    // write and has it, else in a new block.
    char *textSpace(qsizetype bytes, quint32 &block, quint32 &offset);

    qsizetype m_prefixWidth = 0;
    qint64 m_first = 0;
    qint64 m_end = 0;
    qint64 m_textBytes = 0;
    // The blocks that hold kept lines' text; m_blocks[i] is block number m_firstBlock + i.
    std::deque<std::shared_ptr<Block>> m_blocks;
    qint64 m_firstBlock = 0;
    qsizetype m_blockUsed = 0; // bytes written into the newest block
    // The records by line number: line n is at (n % kChunkLines) in m_chunks[n / kChunkLines
    // - m_firstChunk].
    std::deque<std::shared_ptr<Chunk>> m_chunks;
    qint64 m_firstChunk = 0;
    // A copy shares the original's newest block and chunk, which the original goes on
    // writing (past what the copy holds): the copy writes neither (it starts a new block, and
    // takes a copy of the chunk first).
    bool m_ownsBlock = true;
    bool m_ownsChunk = true;
    std::unique_ptr<StructuredLineParser> m_parser;
};

// The matches of `pattern` in lines `rows` of `store` (in that order), as findMatches has them
// in the text of those lines joined by "\n": offsets count from the start of that text.
[[nodiscard]] FindResult findMatches(const LogStore &store, const QList<qint64> &rows,
                                     const QString &pattern, bool caseSensitive, bool regex,
                                     qsizetype cap = kMaxFindMatches);

// The timeline of lines `rows` of `store`, in that order (row i is line i of the log area).
[[nodiscard]] Timeline computeTimeline(const LogStore &store, const QList<qint64> &rows);

} // namespace logview
