// Log lines with escape sequences on any bytes: each line read for its text without escapes and
// its SGR runs. The text holds no ESC, only characters of the line in their order, and is what
// the whole text's reading gives for that line; runs lie in order inside it, none empty or plain;
// every sequence ends past its start, within the bound and before any line feed; a read up to a
// limit is the start of the whole read; the looks are theme colours or #RRGGBB.

#include "fuzz_check.h"

#include "logs/log_ansi.h"
#include "logs/log_controls.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isHexColour(const QString &colour) {
    if (colour.isEmpty())
        return true;
    if (colour.size() != 7 || colour[0] != u'#')
        return false;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = colour[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

void checkLine(QStringView line, const QString &fromWhole, qsizetype limit) {
    for (qsizetype at = 0; at < line.size(); ++at) {
        if (line[at] != QChar(logview::kEscape))
            continue;
        const qsizetype end = logview::escapeSequenceEnd(line, at);
        FUZZ_CHECK(end > at && end <= line.size() && end - at <= logview::kMaxEscapeLength);
    }

    const logview::AnsiLine read = logview::readAnsiLine(line);
    FUZZ_CHECK(read.text == fromWhole);
    FUZZ_CHECK(!logview::hasEscape(read.text));
    // Only characters of the line, in their order.
    qsizetype at = 0;
    for (const QChar c : read.text) {
        while (at < line.size() && line[at] != c)
            ++at;
        FUZZ_CHECK(at < line.size());
        ++at;
    }
    if (!logview::hasEscape(line))
        FUZZ_CHECK(read.text == line && read.runs.isEmpty());

    qsizetype end = 0;
    for (const logview::AnsiRun &run : read.runs) {
        FUZZ_CHECK(run.start >= end && run.length > 0);
        FUZZ_CHECK(run.start + run.length <= read.text.size());
        FUZZ_CHECK(!run.style.isPlain());
        end = run.start + run.length;
        const logview::AnsiLook look = logview::ansiLook(run.style);
        FUZZ_CHECK(isHexColour(look.color) && isHexColour(look.background));
    }

    // Read up to a limit: the start of the whole read, its runs cut there.
    const logview::AnsiLine cut = logview::readAnsiLine(line, limit);
    FUZZ_CHECK(cut.text == read.text.first(std::min(limit, read.text.size())));
    for (qsizetype i = 0; i < cut.runs.size(); ++i) {
        const logview::AnsiRun &a = cut.runs[i];
        FUZZ_CHECK(i < read.runs.size());
        const logview::AnsiRun &b = read.runs[i];
        FUZZ_CHECK(a.start == b.start && a.style == b.style);
        FUZZ_CHECK(a.start + a.length == std::min(b.start + b.length, cut.text.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString clean = logview::withoutEscapes(text);
    FUZZ_CHECK(!logview::hasEscape(clean));
    FUZZ_CHECK(logview::withoutEscapes(clean) == clean);
    FUZZ_CHECK(clean.count(u'\n') == text.count(u'\n')); // no sequence takes a line feed
    if (!logview::hasEscape(text))
        FUZZ_CHECK(clean.constData() == text.constData());

    const QStringList lines = text.split(u'\n');
    const QStringList cleanLines = clean.split(u'\n');
    FUZZ_CHECK(lines.size() == cleanLines.size());
    const qsizetype limit = size > 0 ? qsizetype(data[0]) : 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        checkLine(lines[i], cleanLines[i], limit);

    // The source line behind every other clean line, newest first too.
    QStringList shown;
    for (qsizetype i = 0; i < cleanLines.size(); i += 2)
        shown.append(cleanLines[i]);
    const QList<QStringView> source(lines.cbegin(), lines.cend());
    for (const bool newestFirst : {false, true}) {
        QStringList ordered = shown;
        if (newestFirst)
            std::reverse(ordered.begin(), ordered.end());
        const QStringList raw = logview::escapedSourceLines(ordered, source, newestFirst);
        FUZZ_CHECK(raw.isEmpty() == !logview::hasEscape(text));
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (!raw[i].isEmpty())
                FUZZ_CHECK(logview::withoutEscapes(raw[i]) == ordered[i]);
        }
        // Kept up to a limit: the start of the same line, reading as the shown line's start.
        const QStringList cut = logview::escapedSourceLines(ordered, source, newestFirst, limit);
        FUZZ_CHECK(cut.size() == raw.size());
        for (qsizetype i = 0; i < cut.size(); ++i) {
            FUZZ_CHECK(raw[i].startsWith(cut[i]));
            if (!cut[i].isEmpty())
                FUZZ_CHECK(logview::withoutEscapes(cut[i]) ==
                           ordered[i].first(std::min(limit, ordered[i].size())));
        }
    }

    // What a copy keeps holds no ESC either.
    FUZZ_CHECK(!logview::hasEscape(logview::withoutControls(text)));
    return 0;
}
