// Log lines from pods on any bytes: each line read as a structured record (JSON or logfmt) and
// for the kubelet's time (whose shown form reads back as the same millisecond), and the lines
// dealt to three pods (by their first byte) merged by time. A record comes only from an object or
// from pairs, a reused parser answers as a fresh one, its time and level read alone are those of
// the whole record, a rendered message stays bounded, and the merge keeps every line once, each
// pod's in its order; the timeline of the text accounts for every line. The text without its
// control sequences holds nothing a terminal acts on and only characters of the text, and the
// bytes fed to a followed stream's line assembler in two reads give the lines up to the first
// one past its bound. The lines kept in a store read back as they came, with what the filter and
// the timeline read of their text, also from a copy taken midway and after the oldest went.

#include "fuzz_check.h"

#include "logs/log_ansi.h"
#include "logs/log_controls.h"
#include "logs/log_follow.h"
#include "logs/log_merge.h"
#include "logs/log_store.h"
#include "logs/log_structured.h"
#include "logs/log_timeline.h"

#include <QStringList>

#include <optional>

namespace {

// What a terminal may still get from clean text: line feeds, the CR of a CR LF, tabs, the line
// and paragraph separators and the frame non-characters (they break no terminal line).
bool allowedInClean(const QString &clean, qsizetype i) {
    const char16_t c = clean[i].unicode();
    if (c == u'\r')
        return i + 1 < clean.size() && clean[i + 1] == u'\n';
    return c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 ||
           !logview::isActingCharacter(c);
}

void checkControls(const QString &text) {
    const QString clean = logview::withoutControls(text);
    for (qsizetype i = 0; i < clean.size(); ++i)
        FUZZ_CHECK(allowedInClean(clean, i));
    FUZZ_CHECK(logview::withoutControls(clean) == clean);
    // Only characters of the text, in their order.
    qsizetype at = 0;
    for (const QChar c : clean) {
        while (at < text.size() && text[at] != c)
            ++at;
        FUZZ_CHECK(at < text.size());
        ++at;
    }
    bool acting = false;
    for (qsizetype i = 0; i < text.size(); ++i)
        acting = acting || !allowedInClean(text, i);
    FUZZ_CHECK(acting || clean == text);
    // Every acting character is drawn as a symbol that acts on nothing.
    for (const QChar c : text) {
        const char16_t symbol = logview::visibleSymbol(c.unicode());
        FUZZ_CHECK(!logview::isActingCharacter(symbol));
        FUZZ_CHECK((symbol != c.unicode()) == logview::isActingCharacter(c.unicode()));
    }
}

void checkLineBound(const uint8_t *data, size_t size) {
    constexpr qsizetype bound = 64;
    const QByteArrayView bytes(data, qsizetype(size));
    const qsizetype split = size > 0 ? qsizetype(data[0] % (size + 1)) : 0;
    logview::LineAssembler assembler(bound);
    QStringList got = assembler.feed(bytes.first(split));
    got += assembler.feed(bytes.sliced(split));
    got += assembler.finish();
    // The same from the whole bytes at once.
    QStringList expected;
    bool overflow = false;
    qsizetype from = 0;
    while (from <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        if (end - from > bound) {
            overflow = true;
            break;
        }
        if (!last || end > from)
            expected.append(QString::fromUtf8(bytes.sliced(from, end - from)));
        from = end + 1;
    }
    FUZZ_CHECK(assembler.overflowed() == overflow);
    FUZZ_CHECK(got == expected);
}

bool sameReading(const logview::TimelineReading &a, const logview::TimelineReading &b) {
    if (a.blank != b.blank || a.level != b.level || a.time.has_value() != b.time.has_value())
        return false;
    return !a.time || (a.time->msecs == b.time->msecs && a.time->hasDate == b.time->hasDate &&
                       a.time->offsetSeconds == b.time->offsetSeconds);
}

void checkStoredLine(const logview::LogStore &store, qint64 line, QByteArrayView bytes,
                     logview::StructuredLineParser &parser) {
    FUZZ_CHECK(store.bytes(line) == bytes);
    const QString raw = QString::fromUtf8(bytes);
    FUZZ_CHECK(store.raw(line) == raw);
    const QString text = logview::withoutEscapes(raw);
    FUZZ_CHECK(store.hasEscape(line) == logview::hasEscape(raw));
    FUZZ_CHECK(store.text(line) == text);
    QString buffer(3, u'x'); // a buffer that held a line before
    FUZZ_CHECK(store.text(line, buffer) == text);
    FUZZ_CHECK(store.levelFacts(line) == logview::levelFacts(text, 0, parser));
    FUZZ_CHECK(sameReading(store.timelineReading(line), logview::timelineReading(text, parser)));
}

void checkStore(QByteArrayView bytes) {
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> out;
        qsizetype from = 0;
        for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', from)) {
            out.append(bytes.sliced(from, end - from));
            from = end + 1;
        }
        out.append(bytes.sliced(from));
        return out;
    }();
    static logview::StructuredLineParser parser;
    logview::LogStore store;
    std::optional<logview::LogStore> copy;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        store.append(lines[i]);
        if (i == lines.size() / 2)
            copy = store;
    }
    const qsizetype drop = bytes.isEmpty() ? 0 : qsizetype(quint8(bytes[0])) % (lines.size() + 1);
    store.dropOldest(drop);
    store.append(lines.first());
    FUZZ_CHECK(store.first() == drop && store.end() == lines.size() + 1);
    for (qint64 line = store.first(); line < lines.size(); ++line)
        checkStoredLine(store, line, lines[line], parser);
    checkStoredLine(store, lines.size(), lines.first(), parser);
    FUZZ_CHECK(copy && copy->first() == 0 && copy->size() == lines.size() / 2 + 1);
    for (qint64 line = 0; line < copy->end(); ++line)
        checkStoredLine(*copy, line, lines[line], parser);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    static logview::StructuredLineParser reused;

    QList<PodLogFetch> pods(3);
    for (const QString &line : lines) {
        const auto record = reused.parse(line);
        FUZZ_CHECK(record == logview::parseStructuredLine(line));
        if (record) {
            const QString trimmed = line.trimmed();
            if (record->format == logview::StructuredLine::Format::Json) {
                FUZZ_CHECK(trimmed.startsWith(u'{') && trimmed.endsWith(u'}'));
            } else {
                const qsizetype picked =
                    (record->time ? 1 : 0) + (record->level ? 1 : 0) + (record->message ? 1 : 0);
                FUZZ_CHECK(picked + record->fields.size() >= 2);
            }
            if (!record->levelKey.isEmpty())
                FUZZ_CHECK(record->level.has_value());
            // A message template's holes add at most the line's size again.
            if (record->message)
                FUZZ_CHECK(record->message->size() <= 2 * line.toUtf8().size());
        }
        // The filter's and the timeline's read of a record: the same time and level.
        static logview::StructuredLineParser brief;
        const auto timeAndLevel = brief.parse(line, logview::RecordParts::TimeAndLevel);
        FUZZ_CHECK(timeAndLevel.has_value() == record.has_value());
        if (record) {
            FUZZ_CHECK(timeAndLevel->time == record->time && timeAndLevel->level == record->level &&
                       timeAndLevel->levelKey == record->levelKey);
            FUZZ_CHECK(!timeAndLevel->message && timeAndLevel->fields.isEmpty());
        }
        if (const auto time = logview::kubeletTimePrefix(line)) {
            FUZZ_CHECK(time->length >= 20 && time->length <= line.size());
            FUZZ_CHECK(time->length == line.size() || line[time->length - 1] == u' ');
            // The merged view's form reads back as the same time, to the millisecond.
            const QString shown = logview::kubeletTimeText(time->nanos);
            const auto reread = logview::kubeletTimePrefix(shown);
            FUZZ_CHECK(shown.size() == logview::kKubeletTimeTextLength && reread &&
                       reread->length == shown.size());
            FUZZ_CHECK(time->nanos - reread->nanos >= 0 && time->nanos - reread->nanos < 1'000'000);
        }
        pods[line.isEmpty() ? 0 : line[0].unicode() % 3].lines.append(line);
    }
    if (!lines.isEmpty() && lines.first().size() > 1 && lines.first()[1] == u'!')
        pods[1].error = lines.first();

    const QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(pods);
    QList<qsizetype> next(3, 0);
    for (const logview::MergedLogLine &line : merged) {
        FUZZ_CHECK(line.pod >= 0 && line.pod < 3);
        if (line.error) {
            FUZZ_CHECK(pods[line.pod].error.has_value());
            continue;
        }
        const QStringList &own = pods[line.pod].lines;
        FUZZ_CHECK(next[line.pod] < own.size());
        const QString &original = own[next[line.pod]++];
        FUZZ_CHECK(original.endsWith(line.text));
        FUZZ_CHECK(line.timeNs.has_value() == (original.size() != line.text.size()));
    }
    for (qsizetype p = 0; p < 3; ++p)
        FUZZ_CHECK(next[p] == (pods[p].error ? 0 : pods[p].lines.size()));

    // The timeline of the same text: every non-empty line is placed or counted without time.
    const logview::Timeline timeline = logview::computeTimeline(text);
    const auto nonEmpty = std::count_if(lines.cbegin(), lines.cend(),
                                        [](const QString &l) { return !l.trimmed().isEmpty(); });
    FUZZ_CHECK(timeline.timedLines + timeline.linesWithoutTime == nonEmpty);

    checkControls(text);
    checkLineBound(data, size);
    checkStore(QByteArrayView(data, qsizetype(size)));
    return 0;
}
