// The pattern row on any pattern and text: byte 0 picks expression (bit 0), case (bit 1), drop
// (bit 2) and the context (bits 3-6, beyond the bound as well); byte 1 is the pattern's length in
// bytes, then the pattern and the text (UTF-8). Every kept line shows, every shown line is kept
// or near one, groups break where lines are left out, and a cut into two batches changes nothing;
// the same lines in a store of lines give the same rows.

#include "fuzz_check.h"

#include "logs/log_ansi.h"
#include "logs/log_grep.h"
#include "logs/log_store.h"

#include <QStringList>

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 8192)
        return 0;
    const uint8_t flags = data[0];
    const size_t patternSize = std::min<size_t>(data[1], size - 2);
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const logview::GrepOptions options{QString::fromUtf8(bytes, qsizetype(patternSize)),
                                       bool(flags & 1), bool(flags & 2), bool(flags & 4),
                                       (flags >> 3) & 0xf};
    const QString text = QString::fromUtf8(bytes + patternSize, qsizetype(size - 2 - patternSize));
    const QList<QStringView> lines = QStringView(text).split(u'\n');

    const logview::GrepResult result = logview::grepShown(text, options);
    const logview::LineMatcher matcher(options);
    FUZZ_CHECK(result.off == matcher.isOff());
    FUZZ_CHECK(result.off == (options.pattern.isEmpty() || !result.error.isEmpty()));
    if (result.off) {
        FUZZ_CHECK(result.rows.isEmpty());
        FUZZ_CHECK(logview::grepText(text, options) == text);
        return 0;
    }

    const qsizetype context = std::clamp(options.context, 0, logview::kMaxGrepContext);
    QList<bool> kept(lines.size());
    qsizetype matched = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool match = matcher.matches(lines[i]);
        matched += match ? 1 : 0;
        kept[i] = match != options.drop;
    }
    FUZZ_CHECK(result.matchCount == matched);

    // The rows: lines in order, each kept or within `context` of a kept line; a separator only
    // between two lines with a gap, and only with context.
    qsizetype previous = -1;
    bool afterSeparator = false;
    QList<bool> shown(lines.size());
    for (qsizetype row = 0; row < result.rows.size(); ++row) {
        const qsizetype line = result.rows[row];
        if (line == logview::kGrepSeparator) {
            FUZZ_CHECK(context > 0 && previous >= 0 && !afterSeparator);
            afterSeparator = true;
            continue;
        }
        FUZZ_CHECK(line > previous && line < lines.size());
        if (context > 0 && previous >= 0)
            FUZZ_CHECK(afterSeparator == (line > previous + 1));
        bool near = false;
        for (qsizetype k = std::max<qsizetype>(0, line - context);
             k <= std::min(lines.size() - 1, line + context) && !near; ++k)
            near = kept[k];
        FUZZ_CHECK(near);
        shown[line] = true;
        previous = line;
        afterSeparator = false;
    }
    FUZZ_CHECK(!afterSeparator);
    for (qsizetype i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(!kept[i] || shown[i]);
    FUZZ_CHECK(result.shownLines.size() == result.rows.size());

    // Two batches, cut where the text says.
    const qsizetype cut = lines.size() > 0 ? qsizetype(size) % (lines.size() + 1) : 0;
    logview::GrepStream stream(options);
    stream.append(lines.first(cut));
    stream.append(lines.sliced(cut));
    FUZZ_CHECK(stream.rows() == result.rows);
    FUZZ_CHECK(stream.matchCount() == result.matchCount);

    // The same lines kept in a store (without escapes: the store's text has none), every other
    // one of them asked for: the rows of those lines as text.
    logview::LogStore store;
    QList<qint64> every;
    QStringList clean;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        clean.append(logview::withoutEscapes(lines[i].toString()));
        store.append(QStringView(clean.last()));
        if (i % 2 == 0)
            every.append(i);
    }
    QList<QStringView> cleanViews;
    for (const qint64 i : std::as_const(every))
        cleanViews.append(clean[i]);
    const logview::GrepResult fromText = logview::grepLines(cleanViews, options);
    const logview::GrepResult fromStore = logview::grepLines(store, every, options);
    FUZZ_CHECK(fromStore.rows == fromText.rows && fromStore.matchCount == fromText.matchCount);
    return 0;
}
