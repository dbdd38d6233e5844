// A watch's stream as any bytes: cut into lines the same way however the chunks fall, each line
// read as an event of pods and of namespaces, and what an event holds fits its type.

#include "fuzz_check.h"

#include "services/kubectl_watch.h"

#include <QByteArray>
#include <QDateTime>

#include <variant>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

namespace {

// The chunk must be positive, or the loop would not advance. The last piece is cut to what is left
// of the stream.
QList<QByteArray> linesOf(QByteArrayView stream, qsizetype chunk) {
    WatchLineSplitter splitter;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        splitter.append(stream.sliced(at, std::min(chunk, stream.size() - at)));
    // Finished lines are taken before the rest, so an unterminated last line lands at the end,
    // where it stood in the stream.
    QList<QByteArray> lines = splitter.takeLines();
    if (QByteArray rest = splitter.takeRest(); !rest.isEmpty())
        lines.append(rest);
    return lines;
}

// A line that gave no event has nothing to check here; the caller checks that it left a problem
// text instead.
void checkEvent(const std::optional<WatchEvent> &event, WatchedKind kind) {
    if (!event)
        return;
    switch (event->type) {
    case WatchEvent::Type::Added:
    case WatchEvent::Type::Modified:
    case WatchEvent::Type::Deleted:
        FUZZ_CHECK(kind == WatchedKind::Pods ? std::holds_alternative<Pod>(event->object)
                                             : std::holds_alternative<Namespace>(event->object));
        FUZZ_CHECK(!event->resourceVersion.isEmpty() && event->resourceVersion.size() <= 64);
        break;
    case WatchEvent::Type::Bookmark:
        FUZZ_CHECK(std::holds_alternative<std::monostate>(event->object));
        FUZZ_CHECK(!event->resourceVersion.isEmpty() && event->resourceVersion.size() <= 64);
        break;
    case WatchEvent::Type::Error:
        FUZZ_CHECK(std::holds_alternative<std::monostate>(event->object));
        FUZZ_CHECK(event->resourceVersion.isEmpty());
        FUZZ_CHECK(event->code >= 0 && event->code < 1000);
        FUZZ_CHECK(event->reason.size() <= 2000 && event->message.size() <= 2000);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest arrives: in chunks of 1 to 256 bytes.
    const qsizetype chunk = qsizetype(data[0]) + 1;
    // An input of one byte leaves an empty stream, which must give no lines.
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // A chunk longer than the stream delivers it in a single append. That result is the reference
    // for the chunked reading.
    const QList<QByteArray> lines = linesOf(stream, stream.size() + 1);
    FUZZ_CHECK(linesOf(stream, chunk) == lines);
    for (const QByteArray &line : lines) {
        FUZZ_CHECK(!line.contains('\n'));
        FUZZ_CHECK(!line.trimmed().isEmpty());
        FUZZ_CHECK(line.size() <= WatchLineSplitter::kMaxLine);
    }
    // A fixed clock makes the outcome depend on the input alone, so a replayed input behaves the
    // same.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The same lines are read as both kinds, so each reader also meets objects meant for the
    // other.
    for (const WatchedKind kind : {WatchedKind::Pods, WatchedKind::Namespaces}) {
        const WatchBatch batch = readWatchEvents(lines, kind, now);
        // Each line counts once, as an event or as malformed: five lines with two malformed must
        // give three events.
        FUZZ_CHECK(batch.events.size() + batch.malformed == lines.size());
        FUZZ_CHECK(batch.malformed == 0 || !batch.firstProblem.isEmpty());
        for (const QByteArray &line : lines) {
            // Declared inside the loop so that one line's problem cannot be taken for the next
            // one's.
            QString problem;
            const auto event = readWatchEvent(line, kind, now, &problem);
            FUZZ_CHECK(event.has_value() == problem.isEmpty());
            checkEvent(event, kind);
        }
    }
    return 0;
}
