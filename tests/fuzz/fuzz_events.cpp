// A pod's event listing as any bytes: read whole or an item at a time, with or without room for
// the parser's padding, the newest N are the first N of all of them, and every text is bounded.

#include "fuzz_check.h"

#include "services/kubectl_service.h"
#include "utils/exception.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace {

struct Outcome {
    std::optional<PodEvents> events;
    QString failure;
};

Outcome parse(const QByteArray &json, qsizetype limit) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0, 0), QTimeZone::utc());
    Outcome outcome;
    try {
        outcome.events = KubectlService::parsePodEvents(json, now, limit);
    } catch (const Exception &e) {
        outcome.failure = e.toString();
    }
    return outcome;
}

QStringList rows(const QList<PodEvent> &events) {
    QStringList out;
    for (const PodEvent &event : events)
        out.append(QStringList{event.type, event.reason, event.message,
                               QString::number(event.count), event.age}
                       .join(QLatin1Char('|')));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray padded = bytes;
    padded.reserve(bytes.size() + 64); // parsed in place

    const Outcome all = parse(bytes, std::numeric_limits<qsizetype>::max());
    const Outcome inPlace = parse(padded, std::numeric_limits<qsizetype>::max());
    FUZZ_CHECK(all.failure == inPlace.failure);
    FUZZ_CHECK(all.events.has_value() == all.failure.isEmpty());
    if (!all.events)
        return 0;
    FUZZ_CHECK(rows(all.events->events) == rows(inPlace.events->events));
    FUZZ_CHECK(all.events->total == all.events->events.size());
    for (const PodEvent &event : all.events->events) {
        // Cut at 2,000 characters, plus the marker that says how many more there were.
        for (const QString *text : {&event.type, &event.reason, &event.message})
            FUZZ_CHECK(text->size() <= 2000 + 40);
        FUZZ_CHECK(event.count >= 1);
        FUZZ_CHECK(!event.age.isEmpty());
    }
    for (const qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
        const Outcome newest = parse(bytes, limit);
        FUZZ_CHECK(newest.failure.isEmpty() && newest.events);
        FUZZ_CHECK(newest.events->total == all.events->total);
        FUZZ_CHECK(rows(newest.events->events) == rows(all.events->events.mid(0, limit)));
    }
    return 0;
}
