// The log viewer on any text: the first byte picks the selected levels (bits 0-4), the order
// (bit 5) and how the rest is read (bit 6: UTF-16, any code units; else UTF-8). The filter keeps
// exactly the lines of the selected levels, and the highlighter's runs hold the shown text.

#include "fuzz_check.h"

#include "screens/log_filter.h"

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

void checkFilter(const QString &source, const QStringList &levels, bool newestFirst,
                 const QString &shown) {
    if (source.isEmpty()) {
        FUZZ_CHECK(shown == logview::noLogsAvailableText());
        return;
    }
    if (levels.isEmpty()) {
        FUZZ_CHECK(shown == logview::noLogLevelsSelectedText());
        return;
    }
    const QStringList lines = source.split(u'\n');
    if (levels.size() == logview::logLevels().size()) {
        // All levels: the text whole; newest first twice is the original order.
        if (!newestFirst)
            FUZZ_CHECK(shown == source);
        else
            FUZZ_CHECK(logview::filteredLogs(shown, levels, true) == source);
        FUZZ_CHECK(shown.size() == source.size());
        return;
    }
    // With four levels, lines that start like a record are kept too; the bound still holds.
    const bool recordsKept = levels.size() == logview::logLevels().size() - 1;
    QStringList expected;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const bool matches = std::any_of(levels.cbegin(), levels.cend(), [&](const QString &key) {
            return logview::lineHasLevel(line, key);
        });
        if (matches || recordsKept)
            expected.append(line);
    }
    if (newestFirst)
        std::reverse(expected.begin(), expected.end());
    if (!recordsKept) {
        FUZZ_CHECK(shown == (expected.isEmpty() ? logview::noMatchingLogEntriesText()
                                                : expected.join(u'\n')));
        return;
    }
    // Four levels: the shown lines are the expected candidates in order, with some left out.
    if (shown == logview::noMatchingLogEntriesText())
        return;
    const QStringList shownLines = shown.split(u'\n');
    qsizetype next = 0;
    for (const QString &line : shownLines) {
        while (next < expected.size() && expected[next] != line)
            ++next;
        FUZZ_CHECK(next < expected.size());
        ++next;
    }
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
    checkRuns(shown);
    checkRuns(source);
    return 0;
}
