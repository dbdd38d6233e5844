#include "services/kubectl_service.h"

#include "utils/exception.h"

#include <simdjson.h>

#include <algorithm>
#include <string_view>

// A pod's events: the kubectl call and the reading of its JSON.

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

std::optional<qint64> msecsOf(const QString &time) {
    const QDateTime parsed = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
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

PodEvent parseEvent(const object &item, const QDateTime &now) {
    PodEvent event;
    event.type = text(item, "type").value_or(QString());
    event.reason = text(item, "reason").value_or(QString());
    event.message = text(item, "message").value_or(QString()).trimmed();
    const std::optional<object> series = child(item, "series");
    if (const auto count = integer(item, "count"); count && *count > 0)
        event.count = *count;
    else if (const auto seen = series ? integer(*series, "count") : std::nullopt; seen && *seen > 0)
        event.count = *seen;
    const std::optional<QString> time = occurrence(item);
    event.age = KubectlService::ageAt(time, now);
    if (time)
        event.timeMSecs = msecsOf(*time);
    return event;
}

} // namespace

QList<PodEvent> KubectlService::parsePodEvents(const QByteArray &json, const QDateTime &now) {
    simdjson::dom::parser parser;
    element root;
    // The copy pads the bytes; an event listing is small.
    const QByteArray valid = QString::fromUtf8(json).toUtf8();
    if (const auto error = parser.parse(valid.constData(), size_t(valid.size())).get(root))
        throw Exception(QStringLiteral("invalid JSON: ") +
                        QString::fromUtf8(simdjson::error_message(error)));
    object top;
    if (root.get_object().get(top))
        throw Exception(QStringLiteral("the top-level value must be an object"));
    QList<PodEvent> events;
    const auto items = field(top, "items");
    if (!items)
        return events;
    simdjson::dom::array list;
    if (items->get_array().get(list))
        throw Exception(QStringLiteral("\"items\" must be a list"));
    for (const element entry : list) {
        object item;
        if (!entry.get_object().get(item))
            events.append(parseEvent(item, now));
    }
    // Newest first; events without a readable time last, each group in the order listed.
    std::stable_sort(events.begin(), events.end(), [](const PodEvent &a, const PodEvent &b) {
        if (a.timeMSecs && b.timeMSecs)
            return *a.timeMSecs > *b.timeMSecs;
        return a.timeMSecs.has_value() && !b.timeMSecs.has_value();
    });
    return events;
}

QCoro::Task<QList<PodEvent>> KubectlService::getPodEvents(QString podName,
                                                          std::optional<QString> ns) {
    QStringList arguments{QStringLiteral("get"), QStringLiteral("events")};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    arguments << QStringLiteral("--field-selector")
              << QStringLiteral("involvedObject.name=") + podName << QStringLiteral("-o")
              << QStringLiteral("json");
    const CommandResult result = co_await executeCommand(std::move(arguments), RunKind::Background);
    if (!result.success)
        throw Exception(QStringLiteral("Failed to get events: ") + result.error);
    QList<PodEvent> events;
    std::optional<QString> failure;
    try {
        events = parsePodEvents(result.output.toUtf8(), m_now());
    } catch (...) {
        failure = currentExceptionText();
    }
    if (failure)
        throw Exception(QStringLiteral("Failed to parse events: ") + *failure);
    co_return events;
}
