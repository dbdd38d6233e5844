// The log viewer on any text: the first byte picks the selected levels (bits 0-4), the order
// (bit 5) and how the rest is read (bit 6: UTF-16, any code units; else UTF-8). The filter keeps
// exactly the lines its rule names, also behind a merged view's prefix, and the highlighter's
// runs hold the shown text.

#include "fuzz_check.h"

#include "logs/log_filter.h"
#include "logs/log_structured.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

QStringList levelsFromBits(uint8_t bits) {
    QStringList keys;
    for (qsizetype i = 0; i < logview::logLevels().size(); ++i) {
        if (bits & (1u << i))
            keys.append(logview::logLevels()[i].key);
    }
    return keys;
}

bool startsWithDigit(const QString &s, qsizetype at) {
    return at < s.size() && s[at] >= u'0' && s[at] <= u'9';
}

// A date (dddd-dd-dd), "[" and a digit, "time=" or "level=" at the start.
bool startsLikeRecord(const QString &line) {
    bool date = line.size() >= 10 && line[4] == u'-' && line[7] == u'-';
    for (const qsizetype at : {0, 1, 2, 3, 5, 6, 8, 9})
        date = date && startsWithDigit(line, at);
    return date || (line.startsWith(u'[') && startsWithDigit(line, 1)) ||
           line.startsWith(u"time=") || line.startsWith(u"level=");
}

// The level a line declares as a JSON or logfmt record, as the filter reads it; empty when none.
QString declaredLevel(const QString &line) {
    // The filter asks the record reader only about lines that start with "{" (after spaces, tabs
    // and carriage returns, which the reader skips too) or hold a "=".
    qsizetype first = 0;
    while (first < line.size() &&
           (line[first] == u' ' || line[first] == u'\t' || line[first] == u'\r'))
        ++first;
    if (!QStringView(line).sliced(first).startsWith(u'{') && !line.contains(u'='))
        return {};
    static logview::StructuredLineParser parser;
    const std::optional<logview::StructuredLine> record = parser.parse(line);
    return record ? record->levelKey : QString();
}

// Whether the filter keeps `line` with 1 to 4 of the 5 levels selected.
bool keptByFilter(const QString &line, const QStringList &levels) {
    if (line.isEmpty())
        return false;
    // A declared level the filter knows decides alone, under every selection ...
    if (const QString declared = declaredLevel(line); !declared.isEmpty())
        return levels.contains(declared);
    // ... with exactly four levels, another line that starts like a record is kept ...
    if (levels.size() == logview::logLevels().size() - 1 && startsLikeRecord(line))
        return true;
    // ... every other line belongs to each level whose words its lower-cased text contains.
    const QString lower = line.toLower();
    return std::any_of(levels.cbegin(), levels.cend(), [&](const QString &key) {
        const auto level = std::find_if(logview::logLevels().cbegin(), logview::logLevels().cend(),
                                        [&](const logview::LogLevel &l) { return l.key == key; });
        return std::any_of(level->words.cbegin(), level->words.cend(),
                           [&](const QString &word) { return lower.contains(word); });
    });
}

// What the filter shows for the lines of a non-empty text, each behind `prefix`.
QString expectedShown(const QStringList &lines, const QStringList &levels, bool newestFirst,
                      const QString &prefix) {
    if (levels.isEmpty())
        return logview::noLogLevelsSelectedText();
    QStringList shown;
    for (const QString &line : lines) {
        if (levels.size() == logview::logLevels().size() || keptByFilter(line, levels))
            shown.append(prefix + line);
    }
    if (shown.isEmpty())
        return logview::noMatchingLogEntriesText();
    if (newestFirst)
        std::reverse(shown.begin(), shown.end());
    return shown.join(u'\n');
}

QString prefixed(const QStringList &lines, const QString &prefix) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out.append(prefix + line);
    return out.join(u'\n');
}

void checkFilter(const QString &source, const QStringList &levels, bool newestFirst,
                 const QString &shown) {
    if (source.isEmpty()) {
        FUZZ_CHECK(shown == logview::noLogsAvailableText());
        return;
    }
    const QStringList lines = source.split(u'\n');
    FUZZ_CHECK(shown == expectedShown(lines, levels, newestFirst, QString()));
    // A merged view's pod tag and time: skipped, so a level word, "level=" or "=" in it changes
    // nothing.
    const QString prefix = QStringLiteral("level=fail ");
    FUZZ_CHECK(logview::filteredLogs(prefixed(lines, prefix), levels, newestFirst, prefix.size()) ==
               expectedShown(lines, levels, newestFirst, prefix));
}

void checkRuns(const QString &text) {
    const QList<logview::HighlightRun> runs = logview::highlightedRuns(text);
    // Each line's runs spell the line; a break follows every line but the last, and an empty
    // line is a break of its own.
    const QStringList lines = text.split(u'\n');
    qsizetype r = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty()) {
            FUZZ_CHECK(r < runs.size() && runs[r].text == QStringLiteral("\n"));
            FUZZ_CHECK(runs[r].color.isEmpty() && !runs[r].bold);
            ++r;
            continue;
        }
        const qsizetype stamp = logview::timestampPrefixLength(line);
        FUZZ_CHECK(stamp >= 0 && stamp <= line.size());
        if (stamp > 0)
            FUZZ_CHECK(r < runs.size() && runs[r].text == line.left(stamp));
        QString spelled;
        while (r < runs.size() && runs[r].text != QStringLiteral("\n")) {
            FUZZ_CHECK(!runs[r].text.isEmpty());
            FUZZ_CHECK(!runs[r].text.contains(u'\n'));
            FUZZ_CHECK(!runs[r].bold || !runs[r].color.isEmpty());
            spelled += runs[r].text;
            ++r;
        }
        FUZZ_CHECK(spelled == line);
        if (i + 1 < lines.size()) {
            FUZZ_CHECK(r < runs.size() && runs[r].text == QStringLiteral("\n"));
            ++r;
        }
    }
    FUZZ_CHECK(r == runs.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype restSize = qsizetype(size - 1);
    QString source;
    if (flags & 0x40) {
        source.resize(restSize / 2); // copied: the bytes after the flag are not 2-aligned
        std::memcpy(source.data(), rest, size_t(restSize / 2) * sizeof(QChar));
    } else {
        source = QString::fromUtf8(rest, restSize);
    }
    const QStringList levels = levelsFromBits(flags);
    const bool newestFirst = flags & 0x20;

    const QString shown = logview::filteredLogs(source, levels, newestFirst);
    checkFilter(source, levels, newestFirst, shown);
    // Made in pieces (a few characters each here, so that every cut is tried): the same text,
    // and its lines.
    const qsizetype piece = 1 + flags % 7;
    const logview::FilteredLines inPieces =
        logview::filteredLines(source, levels, newestFirst, 0, true, piece);
    FUZZ_CHECK(inPieces.text == shown);
    FUZZ_CHECK(inPieces.lines == shown.split(u'\n'));
    FUZZ_CHECK(logview::filteredLines(source, levels, newestFirst, 0, false, piece).text == shown);
    FUZZ_CHECK(logview::splitLines(source, piece) == source.split(u'\n'));
    checkRuns(shown);
    checkRuns(source);
    return 0;
}
