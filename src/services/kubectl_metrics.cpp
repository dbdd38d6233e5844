#include "services/kubectl_service.h"

#include "models/quantity.h"
#include "models/resource_names.h"
#include "services/kubectl_listing.h"
#include "utils/exception.h"

#include <QSet>

#include <simdjson.h>

#include <string_view>

// Pod usage from the metrics API (a PodMetricsList), read leniently item by item and bounded:
// a hostile server gets at most kMaxMetricsPods pods of kMaxMetricsContainers containers, names
// that pass Kubernetes' rules and quantities of a few dozen characters into the rows.

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

std::optional<element> field(const object &obj, std::string_view key) {
    element value;
    if (obj.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    return value;
}

std::optional<std::string_view> text(const object &obj, std::string_view key) {
    std::string_view value;
    if (const auto found = field(obj, key); found && !found->get_string().get(value))
        return value;
    return std::nullopt;
}

std::optional<object> child(const object &obj, std::string_view key) {
    object value;
    if (const auto found = field(obj, key); found && !found->get_object().get(value))
        return value;
    return std::nullopt;
}

// A name the cluster gave, kept only when it is a name of its kind (at most 253 characters).
std::optional<QString> name(const object &obj, std::string_view key, resource_names::Kind kind) {
    const auto value = text(obj, key);
    if (!value || value->size() > 253)
        return std::nullopt;
    QString name = QString::fromUtf8(value->data(), qsizetype(value->size()));
    if (!resource_names::isValid(kind, name))
        return std::nullopt;
    return name;
}

// A usage figure: a quantity that is not negative.
std::optional<qint64> figure(const object &obj, std::string_view key, bool millis) {
    const auto value = text(obj, key);
    if (!value)
        return std::nullopt;
    const auto parsed = millis ? quantity::milliValue(*value) : quantity::value(*value);
    if (!parsed || *parsed < 0)
        return std::nullopt;
    return parsed;
}

// A Go duration as the server writes the window ("30s", "1m0.5s", "15.002s"), in milliseconds.
std::optional<qint64> durationMSecs(std::string_view text) {
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    double total = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.'))
            ++at;
        if (at == start)
            return std::nullopt;
        bool ok = false;
        const double number = QByteArray(text.data() + start, qsizetype(at - start)).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        const size_t unitStart = at;
        while (at < text.size() && !((text[at] >= '0' && text[at] <= '9') || text[at] == '.'))
            ++at;
        const std::string_view unit = text.substr(unitStart, at - unitStart);
        double scale = 0;
        if (unit == "h")
            scale = 3600e3;
        else if (unit == "m")
            scale = 60e3;
        else if (unit == "s")
            scale = 1e3;
        else if (unit == "ms")
            scale = 1;
        else if (unit == "us" || unit == "µs")
            scale = 1e-3;
        else if (unit == "ns")
            scale = 1e-6;
        else
            return std::nullopt;
        total += number * scale;
    }
    if (!(total >= 0 && total < 1e15))
        return std::nullopt;
    return qint64(total);
}

class UsageReader {
public:
    void add(const object &item) {
        const std::optional<object> metadata = child(item, "metadata");
        if (!metadata || m_pods >= KubectlService::kMaxMetricsPods)
            return;
        const auto pod = name(*metadata, "name", resource_names::Kind::Pod);
        const auto ns = name(*metadata, "namespace", resource_names::Kind::Namespace);
        if (!pod || !ns)
            return;
        PodUsage usage;
        usage.name = *pod;
        // The namespace and container names repeat in every pod: kept once for the whole answer.
        usage.namespaceName = shared(*ns);
        if (const auto time = text(item, "timestamp"); time && time->size() <= 64)
            usage.timeMSecs =
                isoTimeMSecs(QString::fromUtf8(time->data(), qsizetype(time->size())));
        if (const auto window = text(item, "window"))
            usage.windowMSecs = durationMSecs(*window);
        simdjson::dom::array containers;
        if (const auto list = field(item, "containers");
            list && !list->get_array().get(containers)) {
            for (const element entry : containers) {
                object container;
                if (entry.get_object().get(container))
                    continue;
                if (usage.containers.size() >= KubectlService::kMaxMetricsContainers)
                    break;
                const auto containerName = name(container, "name", resource_names::Kind::Container);
                if (!containerName)
                    continue;
                ContainerUsage one;
                one.name = shared(*containerName);
                if (const auto figures = child(container, "usage")) {
                    one.cpuMillis = figure(*figures, "cpu", true);
                    one.memoryBytes = figure(*figures, "memory", false);
                }
                const auto add = [](std::optional<qint64> &sum, std::optional<qint64> part) {
                    if (part)
                        sum = std::min(sum.value_or(0) + std::min(*part, kCap), kCap);
                };
                add(usage.cpuMillis, one.cpuMillis);
                add(usage.memoryBytes, one.memoryBytes);
                usage.containers.append(std::move(one));
            }
        }
        QHash<QString, PodUsage> &inNamespace = m_map[usage.namespaceName];
        usage.containers.squeeze();
        if (!inNamespace.contains(usage.name))
            ++m_pods;
        inNamespace.insert(usage.name, std::move(usage));
    }

    void clear() {
        m_map.clear();
        m_texts.clear();
        m_pods = 0;
    }
    [[nodiscard]] PodUsageMap take() {
        m_pods = 0;
        return std::exchange(m_map, {});
    }

private:
    // A pod's sum stays far from overflow: no figure counts above a million cores or an exabyte.
    static constexpr qint64 kCap = qint64(1) << 60;
    QString shared(const QString &text) {
        const auto found = m_texts.constFind(text);
        if (found != m_texts.cend())
            return *found;
        m_texts.insert(text);
        return text;
    }
    PodUsageMap m_map;
    QSet<QString> m_texts;
    qsizetype m_pods = 0;
};

} // namespace

PodUsageMap KubectlService::parsePodMetrics(const QByteArray &json) {
    UsageReader reader;
    // Big lists (50,000 pods: 15 MB) are read an item at a time; anything else whole.
    if (forEachListingObject(json, [&reader](const object &item) { reader.add(item); }))
        return reader.take();
    reader.clear();
    if (!forEachObjectOfWholeListing(json, [&reader](const object &item) { reader.add(item); }))
        throw Exception(QStringLiteral("missing \"items\" field"));
    return reader.take();
}
