#include "services/kubectl_listing.h"

#include "services/kubectl_service.h"

#include "utils/exception.h"

#include <QDate>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

// kubectl's JSON listings turned into records, and the age rules of those records.

namespace {

QString fromJson(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Reads kubectl's JSON with simdjson straight from the bytes (no QString of the whole output).
// The DOM parser is used because the shared library picks the best SIMD kernels of the CPU at
// run time; the on-demand front end would be compiled for the baseline CPU and run ~10x slower.
// Places in error messages are built only on failure: a listing has tens of thousands of fields.
namespace json {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

using Where = std::function<QString()>;

[[noreturn]] void fail(const QString &message) {
    throw Exception(message);
}

// A field that is absent or null is "not given" in kubectl's output.
std::optional<element> field(const object &obj, std::string_view key) {
    element value;
    if (obj.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    return value;
}

object asObject(const element &value, const Where &where) {
    object obj;
    if (value.get_object().get(obj))
        fail(where() + QStringLiteral(" must be an object"));
    return obj;
}

object requiredObject(const object &parent, std::string_view key, const Where &where) {
    const auto value = field(parent, key);
    if (!value)
        fail(where() + QStringLiteral(" must be an object"));
    return asObject(*value, where);
}

std::optional<QString> optionalText(const object &obj, std::string_view key, const Where &where) {
    const auto value = field(obj, key);
    if (!value)
        return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text))
        fail(where() + QStringLiteral(" must be a string"));
    return fromJson(text);
}

// The input and whether SIMDJSON_PADDING readable bytes follow it (then it is parsed in place).
struct Input {
    QByteArrayView bytes;
    bool padded = false;
};

Input inputOf(const QByteArray &bytes) {
    return {bytes, bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING)};
}

// Parses the document and calls `each(object, index)` for every element of "items", which
// must be a list of objects.
template <typename Each> void forEachItem(Input input, Each &&each) {
    // A parser is kept for listings up to about 5,000 pods (kubectl prints ~6 KB a pod):
    // touching fresh memory for every document costs more than the parse itself. A bigger
    // listing gets a parser of its own that is freed with it, since a DOM parser holds several
    // times its largest document for good.
    // Parses run on worker threads; one at a time may use the kept parser, others make their own.
    constexpr qsizetype kKeptParserLimit = 32 * 1024 * 1024;
    static std::mutex keptInUse;
    static simdjson::dom::parser kept;
    std::unique_lock<std::mutex> lock(keptInUse, std::defer_lock);
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser *chosen = nullptr;
    if (input.bytes.size() <= kKeptParserLimit && lock.try_lock())
        chosen = &kept;
    else
        chosen = &own.emplace();
    simdjson::dom::parser &parser = *chosen;
    element root;
    const auto parseInto = [&](Input from) {
        return parser.parse(from.bytes.data(), size_t(from.bytes.size()), !from.padded).get(root);
    };
    auto error = parseInto(input);
    QByteArray repaired;
    if (error == simdjson::UTF8_ERROR) {
        // Bytes that are not valid UTF-8 are decoded with replacement characters and parsed
        // again, as the rest of kubectl's output is treated.
        repaired = QString::fromUtf8(input.bytes).toUtf8();
        error = parseInto(Input{repaired, false});
    }
    if (error)
        fail(QStringLiteral("invalid JSON: ") + QString::fromUtf8(simdjson::error_message(error)));
    object top;
    if (root.get_object().get(top))
        fail(QStringLiteral("the top-level value must be an object"));
    element items;
    if (top.at_key("items").get(items))
        fail(QStringLiteral("missing \"items\" field"));
    simdjson::dom::array list;
    if (items.get_array().get(list))
        fail(QStringLiteral("\"items\" must be a list"));
    qsizetype index = 0;
    for (const element item : list) {
        const object obj =
            asObject(item, [index] { return QStringLiteral("items[%1]").arg(index); });
        each(obj, index);
        ++index;
    }
}

QString place(qsizetype item, const char *path) {
    return QStringLiteral("items[%1].%2").arg(item).arg(QLatin1String(path));
}

} // namespace json

// The container fields that only the details and the log viewer read are taken leniently: a
// value of an unexpected type is left out rather than failing the whole listing.
QString lenientText(const json::object &obj, std::string_view key) {
    std::string_view text;
    if (const auto value = json::field(obj, key); value && !value->get_string().get(text))
        return fromJson(text);
    return {};
}

// name, ready, restarts and state of one status entry. An app container's restartCount is
// also checked strictly by the caller, since the pod's Restarts figure adds them up.
ContainerInfo containerStatus(const json::object &entry) {
    ContainerInfo info;
    info.name = lenientText(entry, "name");
    if (const auto ready = json::field(entry, "ready"); ready && ready->is_bool())
        info.ready = bool(ready->get_bool());
    int64_t restarts = 0;
    if (const auto count = json::field(entry, "restartCount");
        count && !count->get_int64().get(restarts))
        info.restarts = restarts;
    json::object state;
    if (const auto value = json::field(entry, "state"); value && !value->get_object().get(state)) {
        json::object detail;
        if (const auto running = json::field(state, "running"))
            info.state = QStringLiteral("Running");
        else if (const auto waiting = json::field(state, "waiting");
                 waiting && !waiting->get_object().get(detail)) {
            info.state = QStringLiteral("Waiting");
            info.reason = lenientText(detail, "reason");
        } else if (const auto terminated = json::field(state, "terminated");
                   terminated && !terminated->get_object().get(detail)) {
            info.state = QStringLiteral("Terminated");
            info.reason = lenientText(detail, "reason");
        }
    }
    return info;
}

// Names the pod declares under `key` (its "spec" field), in order.
QStringList declaredContainerNames(const json::object &item, std::string_view key) {
    QStringList names;
    json::object podSpec;
    simdjson::dom::array list;
    if (const auto value = json::field(item, "spec"); !value || value->get_object().get(podSpec))
        return names;
    if (const auto value = json::field(podSpec, key); !value || value->get_array().get(list))
        return names;
    for (const json::element entry : list) {
        json::object obj;
        if (!entry.get_object().get(obj))
            names.append(lenientText(obj, "name"));
    }
    return names;
}

// The pod's containers: init containers, then app containers, each in the order the pod
// declares them, with its status when the status reports one. A pod that declares none takes
// the order of its statuses.
QList<ContainerInfo> podContainers(const json::object &item, const json::object &status,
                                   const json::object &metadata, QList<ContainerInfo> statuses,
                                   QString &defaultContainer) {
    QList<ContainerInfo> initStatuses;
    if (const auto value = json::field(status, "initContainerStatuses")) {
        simdjson::dom::array list;
        if (!value->get_array().get(list)) {
            for (const json::element entry : list) {
                json::object obj;
                if (entry.get_object().get(obj))
                    continue;
                initStatuses.append(containerStatus(obj));
            }
        }
    }
    const auto merge = [](const QStringList &names, QList<ContainerInfo> &found, bool init) {
        QList<ContainerInfo> merged;
        for (const QString &name : names) {
            const auto it = std::find_if(found.begin(), found.end(),
                                         [&](const ContainerInfo &c) { return c.name == name; });
            ContainerInfo info;
            if (it != found.end()) {
                info = std::move(*it);
                found.erase(it);
            } else {
                info.name = name;
            }
            merged.append(std::move(info));
        }
        merged += found; // statuses of containers the pod does not declare
        for (ContainerInfo &info : merged)
            info.init = init;
        return merged;
    };
    QList<ContainerInfo> containers =
        merge(declaredContainerNames(item, "initContainers"), initStatuses, true);
    const QList<ContainerInfo> app =
        merge(declaredContainerNames(item, "containers"), statuses, false);
    defaultContainer.clear();
    json::object annotations;
    if (const auto value = json::field(metadata, "annotations");
        value && !value->get_object().get(annotations)) {
        const QString named = lenientText(annotations, "kubectl.kubernetes.io/default-container");
        if (std::any_of(app.cbegin(), app.cend(),
                        [&](const ContainerInfo &c) { return c.name == named; }))
            defaultContainer = named;
    }
    if (defaultContainer.isEmpty() && !app.isEmpty())
        defaultContainer = app.first().name;
    containers += app;
    return containers;
}

Pod parsePod(const json::object &item, qsizetype index, const QDateTime &now) {
    const auto at = [index](const char *path) {
        return [index, path] { return json::place(index, path); };
    };
    Pod pod;
    const json::object metadata = json::requiredObject(item, "metadata", at("metadata"));
    const json::object status = json::requiredObject(item, "status", at("status"));
    pod.name = json::optionalText(metadata, "name", at("metadata.name")).value_or(QString());
    pod.namespaceName =
        json::optionalText(metadata, "namespace", at("metadata.namespace")).value_or(QString());
    pod.status = json::optionalText(status, "phase", at("status.phase")).value_or(QString());
    qint64 readyCount = 0;
    qint64 total = 0;
    quint64 restarts = 0; // unsigned: an absurd sum wraps instead of being undefined
    QList<ContainerInfo> statuses;
    if (const auto containers = json::field(status, "containerStatuses")) {
        simdjson::dom::array list;
        if (containers->get_array().get(list))
            json::fail(json::place(index, "status.containerStatuses") +
                       QStringLiteral(" must be a list"));
        for (const json::element entryValue : list) {
            const auto entryAt = [index, total](const char *suffix) {
                return [index, total, suffix] {
                    return json::place(index, "status.containerStatuses") +
                           QStringLiteral("[%1]%2").arg(total).arg(QLatin1String(suffix));
                };
            };
            const json::object entry = json::asObject(entryValue, entryAt(""));
            ContainerInfo info = containerStatus(entry);
            // Only the JSON value true counts; a text "true" or a number does not.
            if (info.ready)
                ++readyCount;
            if (const auto count = json::field(entry, "restartCount")) {
                int64_t value = 0;
                if (count->type() != json::element_type::INT64 || count->get_int64().get(value))
                    json::fail(entryAt(".restartCount")() + QStringLiteral(" must be an integer"));
                restarts += quint64(value);
            }
            statuses.append(std::move(info));
            ++total;
        }
    }
    pod.containers =
        podContainers(item, status, metadata, std::move(statuses), pod.defaultContainer);
    pod.ready = QString::number(readyCount) + QLatin1Char('/') + QString::number(total);
    pod.restarts = qint64(restarts);
    pod.age = KubectlService::ageAt(
        json::optionalText(metadata, "creationTimestamp", at("metadata.creationTimestamp")), now);
    pod.hostIP = json::optionalText(status, "hostIP", at("status.hostIP"));
    return pod;
}

// Fast path for kubectl's own form "YYYY-MM-DDTHH:MM:SSZ"; everything else goes to Qt's
// ISO 8601 reader (a time without zone designator is local time there).
std::optional<qint64> parseIsoMSecs(const QString &text) {
    const auto digits = [&](qsizetype from, qsizetype count) -> int {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const QChar c = text[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    if (text.size() == 20 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[10] == QLatin1Char('T') && text[13] == QLatin1Char(':') &&
        text[16] == QLatin1Char(':') && text[19] == QLatin1Char('Z')) {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
        const QDate date(year, month, day);
        if (year >= 0 && date.isValid() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
            second >= 0 && second < 60) {
            const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
            return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
        }
    }
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

} // namespace

QList<Pod> KubectlService::parsePods(QByteArrayView bytes, const QDateTime &now) {
    return parsePods(QByteArray(bytes.data(), bytes.size()), now);
}

QList<Pod> KubectlService::parsePods(const QByteArray &bytes, const QDateTime &now) {
    QList<Pod> pods;
    json::forEachItem(json::inputOf(bytes), [&](const json::object &item, qsizetype index) {
        pods.append(parsePod(item, index, now));
    });
    return pods;
}

QList<Namespace> KubectlService::parseNamespaces(QByteArrayView bytes) {
    return parseNamespaces(QByteArray(bytes.data(), bytes.size()));
}

QList<Namespace> KubectlService::parseNamespaces(const QByteArray &bytes) {
    QList<Namespace> namespaces;
    json::forEachItem(json::inputOf(bytes), [&](const json::object &item, qsizetype index) {
        const auto at = [index](const char *path) {
            return [index, path] { return json::place(index, path); };
        };
        const json::object metadata = json::requiredObject(item, "metadata", at("metadata"));
        const json::object status = json::requiredObject(item, "status", at("status"));
        Namespace ns;
        ns.name = json::optionalText(metadata, "name", at("metadata.name")).value_or(QString());
        ns.namespaceName = ns.name;
        // Checked for their type only; their values are not kept.
        (void)json::optionalText(metadata, "creationTimestamp", at("metadata.creationTimestamp"));
        (void)json::optionalText(status, "phase", at("status.phase"));
        namespaces.append(ns);
    });
    return namespaces;
}

QString KubectlService::ageAt(const std::optional<QString> &creationTimestamp,
                              const QDateTime &now) {
    if (!creationTimestamp)
        return QStringLiteral("Unknown");
    const auto created = parseIsoMSecs(*creationTimestamp);
    if (!created)
        return QStringLiteral("Unknown");
    const qint64 micros = (now.toMSecsSinceEpoch() - *created) * 1000;
    // C++ integer division truncates toward zero, as the age rules require.
    if (const qint64 days = micros / 86400000000LL; days > 0)
        return QString::number(days) + QLatin1Char('d');
    if (const qint64 hours = micros / 3600000000LL; hours > 0)
        return QString::number(hours) + QLatin1Char('h');
    if (const qint64 minutes = micros / 60000000LL; minutes > 0)
        return QString::number(minutes) + QLatin1Char('m');
    return QString::number(micros / 1000000LL) + QLatin1Char('s');
}

namespace {

// Parses on the global thread pool. The outcome carries the failure text instead of an
// exception, so that nothing is thrown across threads.
template <typename T, typename Parse> QFuture<ListingParse<T>> onWorker(Parse parse) {
    return QtConcurrent::run([parse = std::move(parse)] {
        ListingParse<T> outcome;
        try {
            outcome.items = parse();
        } catch (...) {
            outcome.failure = currentExceptionText();
        }
        return outcome;
    });
}

} // namespace

QFuture<ListingParse<Pod>> parsePodsInBackground(QByteArray json, QDateTime now) {
    return onWorker<Pod>(
        [json = std::move(json), now] { return KubectlService::parsePods(json, now); });
}

QFuture<ListingParse<Namespace>> parseNamespacesInBackground(QByteArray json) {
    return onWorker<Namespace>(
        [json = std::move(json)] { return KubectlService::parseNamespaces(json); });
}
