#include "logs/log_store.h"

#include "logs/log_ansi.h"
#include "logs/log_structured.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>

namespace logview {

// Text bytes, written once at the end of what is used and read from then on.
struct LogStore::Block {
    explicit Block(qsizetype capacity) : bytes(new char[size_t(capacity)]), capacity(capacity) {}
    std::unique_ptr<char[]> bytes;
    qsizetype capacity;
};

// Where a line's text lies and what was read of it when it came.
struct LogStore::Record {
    quint32 block = 0;  // block number, low 32 bits (a store never holds 2^32 blocks at once)
    quint32 offset = 0; // in the block
    quint32 length = 0; // bytes
    quint8 words = 0;   // LevelFacts
    qint8 recordLevel = -1;
    quint8 flags = 0;
    quint8 timelineLevel = 0; // TimelineLevel
    // With Timed: LineTime::msecs in the high 52 bits (some 70,000 years either way: a
    // four-digit year, or a count since the epoch up to 2286, always fits) and the written zone
    // in minutes in the low 12 (zones are whole minutes, at most 23:59 either way).
    quint64 time = 0;

    static constexpr int kZoneBits = 12;
    void setTime(qint64 msecs, int zoneMinutes) {
        time = (quint64(msecs) << kZoneBits) | (quint64(zoneMinutes) & ((1U << kZoneBits) - 1));
    }
    [[nodiscard]] qint64 msecs() const { return qint64(time) >> kZoneBits; }
    [[nodiscard]] int zoneMinutes() const {
        const int low = int(time & ((1U << kZoneBits) - 1));
        return low >= (1 << (kZoneBits - 1)) ? low - (1 << kZoneBits) : low;
    }
};

namespace {
enum RecordFlag : quint8 {
    Empty = 1,      // LevelFacts::empty
    LikeRecord = 2, // LevelFacts::likeRecord
    Escaped = 4,    // the line held escape sequences
    Blank = 8,      // TimelineReading::blank
    Timed = 16,     // it has a time
    DatedTime = 32, // LineTime::hasDate
    ZonedTime = 64, // LineTime::offsetSeconds
};
} // namespace

struct LogStore::Chunk {
    Record records[kChunkLines];
};

LogStore::LogStore(qsizetype prefixWidth)
    : m_prefixWidth(prefixWidth), m_parser(std::make_unique<StructuredLineParser>()) {}

LogStore::LogStore(const LogStore &other)
    : m_prefixWidth(other.m_prefixWidth), m_first(other.m_first), m_end(other.m_end),
      m_textBytes(other.m_textBytes), m_blocks(other.m_blocks), m_firstBlock(other.m_firstBlock),
      m_blockUsed(other.m_blockUsed), m_chunks(other.m_chunks), m_firstChunk(other.m_firstChunk),
      m_ownsBlock(false), m_ownsChunk(false), m_parser(std::make_unique<StructuredLineParser>()) {}

LogStore &LogStore::operator=(const LogStore &other) {
    if (this != &other)
        *this = LogStore(other);
    return *this;
}

LogStore::~LogStore() = default;

const LogStore::Record &LogStore::record(qint64 line) const {
    Q_ASSERT(holds(line));
    return m_chunks[size_t(line / kChunkLines - m_firstChunk)]->records[line % kChunkLines];
}

char *LogStore::textSpace(qsizetype bytes, quint32 &block, quint32 &offset) {
    if (m_blocks.empty() || !m_ownsBlock || m_blockUsed + bytes > m_blocks.back()->capacity) {
        if (m_blocks.empty())
            m_firstBlock = 0;
        m_blocks.push_back(std::make_shared<Block>(std::max(bytes, kBlockBytes)));
        m_blockUsed = 0;
        m_ownsBlock = true;
    }
    block = quint32(m_firstBlock + qint64(m_blocks.size()) - 1);
    offset = quint32(m_blockUsed);
    char *at = m_blocks.back()->bytes.get() + m_blockUsed;
    m_blockUsed += bytes;
    return at;
}

void LogStore::appendRecord(const Record &record) {
    static_assert(sizeof(Record) == 24, "a million lines' records fit in 24 MB");
    const qint64 chunk = m_end / kChunkLines;
    if (m_chunks.empty()) {
        m_firstChunk = chunk;
        m_chunks.push_back(std::make_shared<Chunk>());
        m_ownsChunk = true;
    } else if (chunk >= m_firstChunk + qint64(m_chunks.size())) {
        m_chunks.push_back(std::make_shared<Chunk>());
        m_ownsChunk = true;
    } else if (!m_ownsChunk) {
        // The original goes on writing this chunk: a copy of it that is this store's own.
        m_chunks.back() = std::make_shared<Chunk>(*m_chunks.back());
        m_ownsChunk = true;
    }
    m_chunks.back()->records[m_end % kChunkLines] = record;
    ++m_end;
}

void LogStore::append(QByteArrayView utf8) {
    Record r;
    r.length = quint32(utf8.size());
    char *at = textSpace(utf8.size(), r.block, r.offset);
    if (!utf8.isEmpty())
        std::memcpy(at, utf8.data(), size_t(utf8.size()));
    m_textBytes += utf8.size();

    // What the filter and the timeline read: the line without escapes, of which only the drawn
    // part counts for the filter; the timeline reads a record's time wherever it stands.
    QString line = QString::fromUtf8(utf8);
    if (logview::hasEscape(line)) {
        r.flags |= Escaped;
        line = withoutEscapes(line);
    }
    const LevelFacts facts = logview::levelFacts(line, m_prefixWidth, *m_parser);
    r.words = facts.words;
    r.recordLevel = facts.recordLevel;
    if (facts.empty)
        r.flags |= Empty;
    if (facts.likeRecord)
        r.flags |= LikeRecord;
    const TimelineReading reading = logview::timelineReading(line, *m_parser);
    if (reading.blank)
        r.flags |= Blank;
    r.timelineLevel = quint8(reading.level);
    if (reading.time) {
        r.flags |= Timed;
        if (reading.time->hasDate)
            r.flags |= DatedTime;
        if (reading.time->offsetSeconds)
            r.flags |= ZonedTime;
        Q_ASSERT(reading.time->offsetSeconds.value_or(0) % 60 == 0);
        r.setTime(reading.time->msecs, reading.time->offsetSeconds.value_or(0) / 60);
    }
    appendRecord(r);
}

void LogStore::append(QStringView line) {
    append(QByteArrayView(line.toUtf8()));
}

void LogStore::append(const QStringList &lines) {
    for (const QString &line : lines)
        append(QStringView(line));
}

void LogStore::dropOldest(qsizetype count) {
    count = std::clamp<qsizetype>(count, 0, size());
    if (count == 0)
        return;
    for (qint64 line = m_first; line < m_first + count; ++line)
        m_textBytes -= record(line).length;
    m_first += count;
    if (isEmpty()) {
        clear();
        return;
    }
    // The chunks and blocks that no kept line is in any more.
    while (m_firstChunk < m_first / kChunkLines) {
        m_chunks.pop_front();
        ++m_firstChunk;
    }
    const qint64 firstBlock = m_firstBlock + (record(m_first).block - quint32(m_firstBlock));
    while (m_firstBlock < firstBlock) {
        m_blocks.pop_front();
        ++m_firstBlock;
    }
}

qsizetype LogStore::trimTo(qsizetype cap) {
    const qsizetype over = std::max<qsizetype>(0, size() - std::max<qsizetype>(cap, 0));
    dropOldest(over);
    return over;
}

void LogStore::clear() {
    m_first = m_end;
    m_textBytes = 0;
    m_blocks.clear();
    m_chunks.clear();
    m_blockUsed = 0;
    m_ownsBlock = true;
    m_ownsChunk = true;
}

QByteArrayView LogStore::bytes(qint64 line) const {
    const Record &r = record(line);
    // Block numbers are kept in 32 bits: the distance from the first kept block tells which.
    const quint32 index = r.block - quint32(m_firstBlock);
    return QByteArrayView(m_blocks[index]->bytes.get() + r.offset, r.length);
}

QString LogStore::raw(qint64 line) const {
    return QString::fromUtf8(bytes(line));
}

QString LogStore::text(qint64 line) const {
    QString decoded = raw(line);
    return hasEscape(line) ? withoutEscapes(decoded) : decoded;
}

QStringView LogStore::text(qint64 line, QString &buffer) const {
    const QByteArrayView utf8 = bytes(line);
    if (hasEscape(line)) {
        buffer = withoutEscapes(QString::fromUtf8(utf8));
        return buffer;
    }
    // UTF-8 never takes fewer bytes than UTF-16 takes code units.
    if (buffer.size() < utf8.size())
        buffer.resize(utf8.size());
    // Stateless: an unfinished sequence at the end is a replacement character, as fromUtf8 has
    // it, not state kept for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(buffer.data(), utf8);
    return QStringView(buffer.constData(), end - buffer.constData());
}

bool LogStore::hasEscape(qint64 line) const {
    return (record(line).flags & Escaped) != 0;
}

LevelFacts LogStore::levelFacts(qint64 line) const {
    const Record &r = record(line);
    return LevelFacts{r.words, r.recordLevel, (r.flags & Empty) != 0, (r.flags & LikeRecord) != 0};
}

TimelineReading LogStore::timelineReading(qint64 line) const {
    const Record &r = record(line);
    TimelineReading reading;
    reading.blank = (r.flags & Blank) != 0;
    reading.level = TimelineLevel(r.timelineLevel);
    if (r.flags & Timed) {
        LineTime time{r.msecs(), (r.flags & DatedTime) != 0, std::nullopt};
        if (r.flags & ZonedTime)
            time.offsetSeconds = r.zoneMinutes() * 60;
        reading.time = time;
    }
    return reading;
}

QString LogStore::joined() const {
    QByteArray all;
    all.reserve(m_textBytes + size());
    for (qint64 line = m_first; line < m_end; ++line) {
        all += bytes(line);
        all += '\n';
    }
    return QString::fromUtf8(all);
}

namespace {
// Rows searched per task when many are searched on several threads.
constexpr qsizetype kFindChunkRows = 16 * 1024;
} // namespace

FindResult findMatches(const LogStore &store, const QList<qint64> &rows, const QString &pattern,
                       bool caseSensitive, bool regex, qsizetype cap) {
    FindResult result;
    result.error = LineFinder(pattern, caseSensitive, regex).error();
    if (pattern.isEmpty() || !result.error.isEmpty())
        return result;
    // Each chunk of rows on its own: its matches (offsets from the chunk's start, at most `cap`
    // of them) and the characters it spans. A finder per chunk: one expression matched from
    // several threads at once shares its state and runs slower than one thread.
    struct Chunk {
        qsizetype from = 0;
        FindResult found;
        qsizetype characters = 0;
    };
    QList<Chunk> chunks;
    for (qsizetype from = 0; from < rows.size(); from += kFindChunkRows)
        chunks.append(Chunk{from, {}, 0});
    const auto search = [&](Chunk &chunk) {
        const LineFinder finder(pattern, caseSensitive, regex);
        QString buffer;
        const qsizetype to = std::min(rows.size(), chunk.from + kFindChunkRows);
        for (qsizetype row = chunk.from; row < to; ++row) {
            const QStringView text = store.text(rows[row], buffer);
            if (!finder.find(text, chunk.characters, chunk.found, cap))
                return; // the rows after it count for nothing
            chunk.characters += text.size() + 1;
        }
    };
    if (chunks.size() == 1)
        search(chunks.first());
    else
        QtConcurrent::blockingMap(chunks, search);
    // In row order, each chunk's offsets moved by the characters before it, up to the cap.
    qsizetype at = 0;
    for (const Chunk &chunk : std::as_const(chunks)) {
        for (const TextRange &range : chunk.found.ranges) {
            if (result.ranges.size() == cap) {
                result.capped = true;
                return result;
            }
            result.ranges.append(TextRange{at + range.start, range.length});
        }
        if (chunk.found.capped) {
            result.capped = true;
            return result;
        }
        at += chunk.characters;
    }
    return result;
}

Timeline computeTimeline(const LogStore &store, const QList<qint64> &rows) {
    qsizetype row = 0;
    return computeTimeline([&](TimelineReading &reading) {
        if (row == rows.size())
            return false;
        reading = store.timelineReading(rows[row++]);
        return true;
    });
}

} // namespace logview
