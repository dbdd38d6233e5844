#include "services/kubectl_service.h"

#include "services/kubectl_listing.h"
#include "utils/exception.h"

#include <simdjson.h>

#include <algorithm>
#include <string_view>
#include <vector>

// A pod's events: the reading of kubectl's JSON, bounded to the newest ones.

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

QString fromJson(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Events come from many writers (kubelet, scheduler, controllers, old and new event APIs), so
// every field is optional and a value of another type counts as absent.
std::optional<element> field(const object &obj, std::string_view key) {
    element value;
    if (obj.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    return value;
}

std::optional<QString> text(const object &obj, std::string_view key) {
    std::string_view value;
    if (const auto found = field(obj, key); found && !found->get_string().get(value))
        return fromJson(value);
    return std::nullopt;
}

std::optional<object> child(const object &obj, std::string_view key) {
    object value;
    if (const auto found = field(obj, key); found && !found->get_object().get(value))
        return value;
    return std::nullopt;
}

std::optional<qint64> integer(const object &obj, std::string_view key) {
    int64_t value = 0;
    if (const auto found = field(obj, key); found && !found->get_int64().get(value))
        return qint64(value);
    return std::nullopt;
}

// "eventTime" carries microseconds ("…:05.123456Z"); the age rules read milliseconds at most.
QString toMilliseconds(QString time) {
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return time;
    qsizetype end = dot + 1;
    while (end < time.size() && time[end].isDigit())
        ++end;
    if (end - dot - 1 > 3)
        time.remove(dot + 4, end - dot - 4);
    return time;
}

// The latest occurrence: lastTimestamp (core events), the series' last observation or
// eventTime (events of the newer API), then the first occurrence and the object's creation.
std::optional<QString> occurrence(const object &item) {
    const std::optional<object> series = child(item, "series");
    const std::optional<object> metadata = child(item, "metadata");
    for (auto time :
         {text(item, "lastTimestamp"), series ? text(*series, "lastObservedTime") : std::nullopt,
          text(item, "eventTime"), text(item, "firstTimestamp"),
          metadata ? text(*metadata, "creationTimestamp") : std::nullopt}) {
        if (time && !time->isEmpty())
            return toMilliseconds(*time);
    }
    return std::nullopt;
}

// An event is a line or two; longer texts are cut so that a hostile listing cannot make the
// section hold megabytes.
constexpr qsizetype kMaxTextChars = 2000;

QString bounded(std::optional<QString> value) {
    QString text = value.value_or(QString());
    if (text.size() <= kMaxTextChars)
        return text;
    const qsizetype more = text.size() - kMaxTextChars;
    text.truncate(kMaxTextChars);
    return text + QStringLiteral("… (%1 more characters)").arg(more);
}

PodEvent parseEvent(const object &item, const std::optional<QString> &time,
                    std::optional<qint64> msecs, const QDateTime &now) {
    PodEvent event;
    event.type = bounded(text(item, "type"));
    event.reason = bounded(text(item, "reason"));
    event.message = bounded(text(item, "message").value_or(QString()).trimmed());
    const std::optional<object> series = child(item, "series");
    if (const auto count = integer(item, "count"); count && *count > 0)
        event.count = *count;
    else if (const auto seen = series ? integer(*series, "count") : std::nullopt; seen && *seen > 0)
        event.count = *seen;
    event.age = KubectlService::ageAt(time, now);
    event.timeMSecs = msecs;
    return event;
}

// Keeps the newest `limit` events of a listing while its items go by, an event's texts made only
// when it is kept. The order shown: newest first; events without a readable time last; each
// group in the order listed.
class NewestEvents {
public:
    NewestEvents(qsizetype limit, QDateTime now)
        : m_limit(std::max<qsizetype>(limit, 0)), m_now(std::move(now)) {}

    void add(const object &item) {
        const qsizetype index = m_total++;
        const std::optional<QString> time = occurrence(item);
        const Rank rank{time ? isoTimeMSecs(*time) : std::nullopt, index};
        if (qsizetype(m_kept.size()) == m_limit) {
            if (m_limit == 0 || !before(rank, m_kept.front().rank))
                return;
            std::pop_heap(m_kept.begin(), m_kept.end(), byRank);
            m_kept.pop_back();
        }
        m_kept.push_back({rank, parseEvent(item, time, rank.msecs, m_now)});
        std::push_heap(m_kept.begin(), m_kept.end(), byRank);
    }

    void clear() {
        m_kept.clear();
        m_total = 0;
    }

    [[nodiscard]] PodEvents take() {
        std::sort(m_kept.begin(), m_kept.end(), byRank);
        PodEvents out;
        out.total = m_total;
        out.events.reserve(qsizetype(m_kept.size()));
        for (Kept &kept : m_kept)
            out.events.append(std::move(kept.event));
        clear();
        return out;
    }

private:
    struct Rank {
        std::optional<qint64> msecs;
        qsizetype index = 0;
    };
    struct Kept {
        Rank rank;
        PodEvent event;
    };

    // Whether `a` is shown before `b`.
    static bool before(const Rank &a, const Rank &b) {
        if (a.msecs.has_value() != b.msecs.has_value())
            return a.msecs.has_value();
        if (a.msecs && *a.msecs != *b.msecs)
            return *a.msecs > *b.msecs;
        return a.index < b.index;
    }
    // The heap's top is the event shown last: the first to go when a newer one comes.
    static bool byRank(const Kept &a, const Kept &b) { return before(a.rank, b.rank); }

    qsizetype m_limit;
    QDateTime m_now;
    std::vector<Kept> m_kept;
    qsizetype m_total = 0;
};

} // namespace

PodEvents KubectlService::parsePodEvents(const QByteArray &json, const QDateTime &now,
                                         qsizetype limit) {
    NewestEvents newest(limit, now);
    // kubectl's own output is read an item at a time; anything else is read whole, leniently.
    if (forEachListingObject(json, [&newest](const object &item) { newest.add(item); }))
        return newest.take();
    newest.clear();
    forEachObjectOfWholeListing(json, [&newest](const object &item) { newest.add(item); });
    return newest.take();
}
