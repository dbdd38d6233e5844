#include "services/kubectl_listing.h"

#include "services/json_scan.h"
#include "services/kubectl_service.h"

#include "utils/exception.h"
#include "utils/rfc3339.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

// kubectl's JSON listings turned into records, and the age rules of those records.

namespace {

QString fromJson(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// How old something made at `createdMSecs` is at `nowMSecs`, in the largest whole unit (d, h, m,
// else s); nothing when its time is not known.
struct AgeFigure {
    qint64 count = 0;
    char unit = 's';

    [[nodiscard]] QString text() const { return QString::number(count) + QLatin1Char(unit); }
};

std::optional<AgeFigure> ageFigure(std::optional<qint64> createdMSecs, qint64 nowMSecs) {
    if (!createdMSecs)
        return std::nullopt;
    const qint64 micros = (nowMSecs - *createdMSecs) * 1000;
    // C++ integer division truncates toward zero, as the age rules require.
    if (const qint64 days = micros / 86400000000LL; days > 0)
        return AgeFigure{days, 'd'};
    if (const qint64 hours = micros / 3600000000LL; hours > 0)
        return AgeFigure{hours, 'h'};
    if (const qint64 minutes = micros / 60000000LL; minutes > 0)
        return AgeFigure{minutes, 'm'};
    return AgeFigure{micros / 1000000LL, 's'};
}

// One listing's repeated texts (namespace, phase, node address, container names, reasons, ready
// and age figures) kept once and shared by every record that has them: 20,000 pods then hold a
// few hundred strings between them instead of a copy each. Lives for one parse only.
class Interner {
public:
    QString text(std::string_view utf8) {
        const auto found =
            m_texts.constFind(QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())));
        if (found != m_texts.cend())
            return *found;
        QString text = fromJson(utf8);
        m_texts.insert(QByteArray(utf8.data(), qsizetype(utf8.size())), text);
        return text;
    }

    QString shared(const QString &built) {
        const auto found = m_built.constFind(built);
        if (found != m_built.cend())
            return *found;
        m_built.insert(built);
        return built;
    }

    // A pod's ready figure ("1/2"), made once for each pair.
    QString ready(qint64 readyCount, qint64 total) {
        QString &text = m_ready[{readyCount, total}];
        if (text.isNull())
            text = QString::number(readyCount) + QLatin1Char('/') + QString::number(total);
        return text;
    }

    // An age as KubectlService::ageOf writes it, made once for each figure.
    QString age(std::optional<qint64> createdMSecs, qint64 nowMSecs) {
        const auto figure = ageFigure(createdMSecs, nowMSecs);
        if (!figure)
            return QStringLiteral("Unknown");
        QString &text = m_ages[{figure->count, figure->unit}];
        if (text.isNull())
            text = figure->text();
        return text;
    }

private:
    QHash<QByteArray, QString> m_texts; // by the UTF-8 bytes, looked up without a copy
    QSet<QString> m_built;
    QHash<std::pair<qint64, qint64>, QString> m_ready;
    QHash<std::pair<qint64, char>, QString> m_ages;
};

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

std::optional<QString> optionalText(const object &obj, std::string_view key, const Where &where,
                                    Interner *shared = nullptr) {
    const auto value = field(obj, key);
    if (!value)
        return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text))
        fail(where() + QStringLiteral(" must be a string"));
    return shared ? shared->text(text) : fromJson(text);
}

// The input and whether SIMDJSON_PADDING readable bytes follow it (then it is parsed in place).
struct Input {
    QByteArrayView bytes;
    bool padded = false;
};

Input inputOf(const QByteArray &bytes) {
    if (bytes.isEmpty()) {
        // A run that printed nothing has no buffer at all; the parser still wants an address.
        static const char nothing[simdjson::SIMDJSON_PADDING] = {};
        return {QByteArrayView(nothing, 0), true};
    }
    return {bytes, bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING)};
}

// A DOM parser keeps its buffers for good, sized to the largest document it has seen (several
// times that document). One parser is kept between listings, since touching fresh memory for
// every document costs more than the parse itself, but it gives its buffers back after a document
// above this size; big listings are read an item at a time and never grow it.
constexpr size_t kKeptParserCapacity = 4 * 1024 * 1024;

// The parser a parse may use. Parses run on worker threads; one at a time may use the kept
// parser, others get one of their own, freed with the lease.
class ParserLease {
public:
    ParserLease() : m_lock(keptMutex(), std::try_to_lock) {
        m_parser = m_lock.owns_lock() ? &kept() : &m_own.emplace();
    }
    ~ParserLease() {
        if (m_lock.owns_lock() && kept().capacity() > kKeptParserCapacity)
            kept() = simdjson::dom::parser{};
    }
    ParserLease(const ParserLease &) = delete;
    ParserLease &operator=(const ParserLease &) = delete;

    simdjson::dom::parser &parser() { return *m_parser; }

private:
    static std::mutex &keptMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static simdjson::dom::parser &kept() {
        static simdjson::dom::parser parser;
        return parser;
    }

    std::unique_lock<std::mutex> m_lock;
    std::optional<simdjson::dom::parser> m_own;
    simdjson::dom::parser *m_parser = nullptr;
};

// The list's own metadata in its top-level object, read leniently: a field of another type, or
// a "metadata" that is not an object, is left out.
ListMeta listMetaOf(const object &top) {
    ListMeta meta;
    object metadata;
    if (const auto value = field(top, "metadata"); !value || value->get_object().get(metadata))
        return meta;
    for (const simdjson::dom::key_value_pair entry : metadata) {
        std::string_view text;
        int64_t count = 0;
        if (entry.key == "continue" && !entry.value.get_string().get(text))
            meta.continueToken = fromJson(text);
        else if (entry.key == "resourceVersion" && !entry.value.get_string().get(text))
            meta.resourceVersion = fromJson(text);
        else if (entry.key == "remainingItemCount" && !entry.value.get_int64().get(count) &&
                 count >= 0)
            meta.remainingItemCount = count;
    }
    return meta;
}

// Parses the whole document and calls `each(object, index)` for every element of "items",
// which must be a list of objects; the list's metadata goes to `meta` when asked for.
template <typename Each> void forEachItemWhole(Input input, Each &&each, ListMeta *meta = nullptr) {
    ParserLease lease;
    simdjson::dom::parser &parser = lease.parser();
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
    if (meta)
        *meta = listMetaOf(top);
    qsizetype index = 0;
    for (const element item : list) {
        const object obj =
            asObject(item, [index] { return QStringLiteral("items[%1]").arg(index); });
        each(obj, index);
        ++index;
    }
}

// Reads the document an item at a time: the items are cut out of the bytes and parsed one by
// one with the kept parser, and the rest of the document (with "items" emptied) is parsed on
// its own, so every byte is still validated. Returns false, having perhaps called `each` for
// some items, when the document does not have the plain shape this needs.
template <typename Each>
bool forEachItemInPieces(Input input, Each &&each, ListMeta *meta = nullptr) {
    const char *const begin = input.bytes.data();
    const char *const end = begin + input.bytes.size();
    // The first top-level "items" key, as simdjson finds it; a key with an escape before it
    // could spell "items" too, so such a document is left to the whole reading.
    const char *at = jsonscan::whitespace(begin, end);
    if (at == end || *at != '{')
        return false;
    at = jsonscan::whitespace(at + 1, end);
    const char *itemsOpen = nullptr;
    while (!itemsOpen) {
        if (at == end || *at != '"')
            return false;
        const char *keyEnd = jsonscan::string(at, end);
        if (!keyEnd)
            return false;
        const std::string_view key(at + 1, size_t(keyEnd - at - 2));
        if (key.find('\\') != std::string_view::npos)
            return false;
        at = jsonscan::whitespace(keyEnd, end);
        if (at == end || *at != ':')
            return false;
        at = jsonscan::whitespace(at + 1, end);
        if (key == "items") {
            if (at == end || *at != '[')
                return false;
            itemsOpen = at;
            break;
        }
        at = jsonscan::value(at, end);
        if (!at)
            return false;
        at = jsonscan::whitespace(at, end);
        if (at == end || *at != ',')
            return false;
        at = jsonscan::whitespace(at + 1, end);
    }

    ParserLease lease;
    simdjson::dom::parser &parser = lease.parser();
    at = jsonscan::whitespace(itemsOpen + 1, end);
    qsizetype index = 0;
    while (at < end && *at != ']') {
        if (*at != '{')
            return false;
        const char *itemEnd = jsonscan::composite(at, end);
        if (!itemEnd)
            return false;
        // Bytes follow the item inside the document; only near its end are they too few.
        const bool padded = input.padded || end - itemEnd >= qsizetype(simdjson::SIMDJSON_PADDING);
        element root;
        object obj;
        if (parser.parse(at, size_t(itemEnd - at), !padded).get(root) || root.get_object().get(obj))
            return false;
        each(obj, index);
        ++index;
        at = jsonscan::whitespace(itemEnd, end);
        if (at < end && *at == ',') {
            at = jsonscan::whitespace(at + 1, end);
            if (at < end && *at == ']')
                return false; // a trailing comma
        } else if (at < end && *at != ']')
            return false;
    }
    if (at == end)
        return false;

    QByteArray rest;
    rest.reserve(qsizetype(itemsOpen + 1 - begin) + qsizetype(end - at) +
                 qsizetype(simdjson::SIMDJSON_PADDING));
    rest.append(begin, qsizetype(itemsOpen + 1 - begin)).append(at, qsizetype(end - at));
    element root;
    object top;
    element items;
    simdjson::dom::array list;
    if (parser.parse(rest.constData(), size_t(rest.size()), false).get(root) ||
        root.get_object().get(top) || top.at_key("items").get(items) ||
        items.get_array().get(list) || list.size() != 0)
        return false;
    if (meta)
        *meta = listMetaOf(top);
    return true;
}

// Documents from this size on are read an item at a time.
constexpr qsizetype kItemByItemFrom = 1024 * 1024;

template <typename T, typename Make>
std::optional<QList<T>> readItemByItem(Input input, Make &make, ListMeta *meta = nullptr) {
    QList<T> records;
    try {
        if (!forEachItemInPieces(
                input,
                [&](const object &item, qsizetype index) { records.append(make(item, index)); },
                meta))
            return std::nullopt;
    } catch (const Exception &) {
        return std::nullopt; // the whole reading reports it, with what the rest of the bytes say
    }
    return records;
}

// The records of a listing, and its metadata when asked for, in one reading.
template <typename T, typename Make>
QList<T> read(Input input, Make &&make, ListMeta *meta = nullptr) {
    if (input.bytes.size() >= kItemByItemFrom) {
        if (auto records = readItemByItem<T>(input, make, meta))
            return std::move(*records);
    }
    QList<T> records;
    forEachItemWhole(
        input, [&](const object &item, qsizetype index) { records.append(make(item, index)); },
        meta);
    return records;
}

QString place(qsizetype item, const char *path) {
    return QStringLiteral("items[%1].%2").arg(item).arg(QLatin1String(path));
}

} // namespace json

// The container fields that only the details and the log viewer read are taken leniently: a
// value of an unexpected type is left out rather than failing the whole listing.
QString lenientText(const json::object &obj, std::string_view key, Interner &shared) {
    std::string_view text;
    if (const auto value = json::field(obj, key); value && !value->get_string().get(text))
        return shared.text(text);
    return {};
}

// name, ready, restarts and state of one status entry. An app container's restartCount is
// also checked strictly by the caller, since the pod's Restarts figure adds them up.
ContainerInfo containerStatus(const json::object &entry, Interner &shared) {
    ContainerInfo info;
    info.name = lenientText(entry, "name", shared);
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
            info.reason = lenientText(detail, "reason", shared);
        } else if (const auto terminated = json::field(state, "terminated");
                   terminated && !terminated->get_object().get(detail)) {
            info.state = QStringLiteral("Terminated");
            info.reason = lenientText(detail, "reason", shared);
        }
    }
    return info;
}

// The ports one container declares, read leniently: an entry whose number is not a port
// (1-65535) or whose protocol is none of Kubernetes' three is left out, and a container keeps at
// most ContainerPort::kMaxPerContainer of them. A name past the longest Kubernetes allows is
// dropped.
void readDeclaredPorts(const json::object &container, const QString &containerName,
                       QList<ContainerPort> &ports, Interner &shared) {
    simdjson::dom::array list;
    if (const auto value = json::field(container, "ports"); !value || value->get_array().get(list))
        return;
    qsizetype kept = 0;
    for (const json::element entry : list) {
        if (kept == ContainerPort::kMaxPerContainer)
            break;
        json::object obj;
        int64_t number = 0;
        if (entry.get_object().get(obj))
            continue;
        if (const auto value = json::field(obj, "containerPort");
            !value || value->get_int64().get(number) || number < 1 || number > 65535)
            continue;
        ContainerPort port;
        port.container = containerName;
        port.containerPort = int(number);
        port.protocol = lenientText(obj, "protocol", shared);
        if (port.protocol.isEmpty())
            port.protocol = shared.shared(QStringLiteral("TCP"));
        else if (port.protocol != QLatin1String("TCP") && port.protocol != QLatin1String("UDP") &&
                 port.protocol != QLatin1String("SCTP"))
            continue;
        port.name = lenientText(obj, "name", shared);
        if (port.name.size() > 63)
            port.name.clear();
        ports.append(std::move(port));
        ++kept;
    }
}

// Names the pod declares under `key` (its desired state), in order; their ports go to `ports`.
QStringList declaredContainerNames(const json::object &item, std::string_view key,
                                   QList<ContainerPort> &ports, Interner &shared) {
    QStringList names;
    json::object podSpec;
    simdjson::dom::array list;
    if (const auto value = json::field(item, "spec"); !value || value->get_object().get(podSpec))
        return names;
    if (const auto value = json::field(podSpec, key); !value || value->get_array().get(list))
        return names;
    for (const json::element entry : list) {
        json::object obj;
        if (entry.get_object().get(obj))
            continue;
        names.append(lenientText(obj, "name", shared));
        readDeclaredPorts(obj, names.last(), ports, shared);
    }
    return names;
}

// The pod's containers: init containers, then app containers, each in the order the pod
// declares them, with its status when the status reports one. A pod that declares none takes
// the order of its statuses. The ports they declare go to `ports`, init containers' first.
QList<ContainerInfo> podContainers(const json::object &item, const json::object &status,
                                   const json::object &metadata, QList<ContainerInfo> statuses,
                                   QString &defaultContainer, QList<ContainerPort> &ports,
                                   Interner &shared) {
    QList<ContainerInfo> initStatuses;
    if (const auto value = json::field(status, "initContainerStatuses")) {
        simdjson::dom::array list;
        if (!value->get_array().get(list)) {
            for (const json::element entry : list) {
                json::object obj;
                if (entry.get_object().get(obj))
                    continue;
                initStatuses.append(containerStatus(obj, shared));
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
        merge(declaredContainerNames(item, "initContainers", ports, shared), initStatuses, true);
    const QList<ContainerInfo> app =
        merge(declaredContainerNames(item, "containers", ports, shared), statuses, false);
    defaultContainer.clear();
    json::object annotations;
    if (const auto value = json::field(metadata, "annotations");
        value && !value->get_object().get(annotations)) {
        const QString named =
            lenientText(annotations, "kubectl.kubernetes.io/default-container", shared);
        if (std::any_of(app.cbegin(), app.cend(),
                        [&](const ContainerInfo &c) { return c.name == named; }))
            defaultContainer = named;
    }
    if (defaultContainer.isEmpty() && !app.isEmpty())
        defaultContainer = app.first().name;
    containers += app;
    return containers;
}

// The owner reference marked as controller: the object that made the pod. Read leniently: a
// list, entry or field of an unexpected type leaves the owner out.
void readControllerOwner(const json::object &metadata, Pod &pod, Interner &shared) {
    simdjson::dom::array owners;
    if (const auto value = json::field(metadata, "ownerReferences");
        !value || value->get_array().get(owners))
        return;
    for (const json::element entry : owners) {
        json::object owner;
        if (entry.get_object().get(owner))
            continue;
        const auto controller = json::field(owner, "controller");
        if (!controller || !controller->is_bool() || !bool(controller->get_bool()))
            continue;
        pod.ownerKind = lenientText(owner, "kind", shared);
        pod.ownerName = lenientText(owner, "name", shared);
        if (pod.ownerKind.isEmpty() || pod.ownerName.isEmpty())
            pod.ownerKind = pod.ownerName = QString();
        return;
    }
}

std::optional<qint64> parseIsoMSecs(const QString &text);
std::optional<qint64> parseIsoMSecs(std::string_view utf8);

Pod parsePod(const json::object &item, qsizetype index, qint64 nowMSecs, Interner &shared) {
    const auto at = [index](const char *path) {
        return [index, path] { return json::place(index, path); };
    };
    Pod pod;
    const json::object metadata = json::requiredObject(item, "metadata", at("metadata"));
    const json::object status = json::requiredObject(item, "status", at("status"));
    pod.name = json::optionalText(metadata, "name", at("metadata.name")).value_or(QString());
    pod.namespaceName = json::optionalText(metadata, "namespace", at("metadata.namespace"), &shared)
                            .value_or(QString());
    pod.status =
        json::optionalText(status, "phase", at("status.phase"), &shared).value_or(QString());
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
            ContainerInfo info = containerStatus(entry, shared);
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
    pod.containers = podContainers(item, status, metadata, std::move(statuses),
                                   pod.defaultContainer, pod.ports, shared);
    pod.ready = shared.ready(readyCount, total);
    pod.restarts = qint64(restarts);
    if (const auto created = json::field(metadata, "creationTimestamp")) {
        std::string_view text;
        if (created->get_string().get(text))
            json::fail(json::place(index, "metadata.creationTimestamp") +
                       QStringLiteral(" must be a string"));
        pod.createdMSecs = parseIsoMSecs(text);
    }
    pod.age = shared.age(pod.createdMSecs, nowMSecs);
    pod.hostIP = json::optionalText(status, "hostIP", at("status.hostIP"), &shared);
    readControllerOwner(metadata, pod, shared);
    return pod;
}

// RFC 3339 as the API server writes it; anything else goes to Qt's ISO 8601 reader (a time
// without zone designator is local time there).
std::optional<qint64> parseIsoMSecs(const QString &text) {
    if (const auto time = rfc3339::read(text); time && time->length == text.size())
        return time->utcSeconds() * 1000 + time->nanos / 1'000'000;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

// The same from the JSON's bytes: a time as the API server writes it (ASCII, short) is widened
// on the stack instead of becoming a string of its own.
std::optional<qint64> parseIsoMSecs(std::string_view utf8) {
    char16_t wide[64];
    if (utf8.size() > std::size(wide) ||
        std::any_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) >= 0x80; }))
        return parseIsoMSecs(fromJson(utf8));
    std::copy(utf8.begin(), utf8.end(), wide);
    const QStringView text(wide, qsizetype(utf8.size()));
    if (const auto time = rfc3339::read(text); time && time->length == text.size())
        return time->utcSeconds() * 1000 + time->nanos / 1'000'000;
    return parseIsoMSecs(text.toString());
}

} // namespace

namespace {

// Makes the records of one listing, sharing their repeated texts.
struct PodMaker {
    explicit PodMaker(const QDateTime &now) : nowMSecs(now.toMSecsSinceEpoch()) {}

    qint64 nowMSecs;
    Interner shared;
    Pod operator()(const json::object &item, qsizetype index) {
        return parsePod(item, index, nowMSecs, shared);
    }
};

Namespace makeNamespace(const json::object &item, qsizetype index) {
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
    return ns;
}

} // namespace

QList<Pod> KubectlService::parsePods(QByteArrayView bytes, const QDateTime &now) {
    return parsePods(QByteArray(bytes.data(), bytes.size()), now);
}

QList<Pod> KubectlService::parsePods(const QByteArray &bytes, const QDateTime &now) {
    return json::read<Pod>(json::inputOf(bytes), PodMaker(now));
}

QList<Namespace> KubectlService::parseNamespaces(QByteArrayView bytes) {
    return parseNamespaces(QByteArray(bytes.data(), bytes.size()));
}

QList<Namespace> KubectlService::parseNamespaces(const QByteArray &bytes) {
    return json::read<Namespace>(json::inputOf(bytes), makeNamespace);
}

Pod podFromObject(const simdjson::dom::object &item, const QDateTime &now) {
    Interner shared;
    return parsePod(item, 0, now.toMSecsSinceEpoch(), shared);
}

Namespace namespaceFromObject(const simdjson::dom::object &item) {
    return makeNamespace(item, 0);
}

std::optional<QList<Pod>> parsePodsItemByItem(const QByteArray &json, const QDateTime &now,
                                              ListMeta *meta) {
    PodMaker make(now);
    return json::readItemByItem<Pod>(json::inputOf(json), make, meta);
}

std::optional<QList<Namespace>> parseNamespacesItemByItem(const QByteArray &json) {
    return json::readItemByItem<Namespace>(json::inputOf(json), makeNamespace);
}

bool forEachListingObject(const QByteArray &json,
                          const std::function<void(const simdjson::dom::object &)> &each) {
    return json::forEachItemInPieces(json::inputOf(json),
                                     [&each](const json::object &item, qsizetype) { each(item); });
}

bool forEachObjectOfWholeListing(const QByteArray &json,
                                 const std::function<void(const simdjson::dom::object &)> &each) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    auto error = parser.parse(json.constData(), size_t(json.size())).get(root);
    if (error == simdjson::UTF8_ERROR) {
        const QByteArray repaired = QString::fromUtf8(json).toUtf8();
        error = parser.parse(repaired.constData(), size_t(repaired.size())).get(root);
    }
    if (error)
        throw Exception(QStringLiteral("invalid JSON: ") +
                        QString::fromUtf8(simdjson::error_message(error)));
    simdjson::dom::object top;
    if (root.get_object().get(top))
        throw Exception(QStringLiteral("the top-level value must be an object"));
    simdjson::dom::element items;
    if (top.at_key("items").get(items) || items.is_null())
        return false;
    simdjson::dom::array list;
    if (items.get_array().get(list))
        throw Exception(QStringLiteral("\"items\" must be a list"));
    for (const simdjson::dom::element entry : list) {
        simdjson::dom::object item;
        if (!entry.get_object().get(item))
            each(item);
    }
    return true;
}

std::optional<qint64> isoTimeMSecs(const QString &text) {
    return parseIsoMSecs(text);
}

QString KubectlService::ageAt(const std::optional<QString> &creationTimestamp,
                              const QDateTime &now) {
    if (!creationTimestamp)
        return QStringLiteral("Unknown");
    return ageOf(parseIsoMSecs(*creationTimestamp), now);
}

QString KubectlService::ageOf(std::optional<qint64> createdMSecs, const QDateTime &now) {
    if (!createdMSecs)
        return QStringLiteral("Unknown");
    return ageFigure(createdMSecs, now.toMSecsSinceEpoch())->text();
}

namespace {

// Frees a listing's bytes. A big buffer goes back to the system at once (glibc maps it on its
// own), but the parse leaves freed memory scattered in the heaps of the thread that ran it;
// malloc_trim hands that back too, so nothing keeps the peak of a big listing once it shows.
void release(QByteArray &bytes) {
    const bool big = bytes.capacity() >= qsizetype(json::kKeptParserCapacity);
#if defined(Q_OS_UNIX)
    // Unmapping hundreds of megabytes at once holds the process's memory map for as long, and the
    // GUI thread's page faults wait behind it (300 ms for 700 MB of events). Its pages go back a
    // slice at a time first, which lets the other threads in between; the unmap is then cheap.
    if (big && bytes.isDetached()) { // a shared buffer's other owner still reads its pages
        constexpr quintptr kSlice = 16 * 1024 * 1024;
        const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        const auto start = quintptr(bytes.constData());
        const quintptr begin = (start + page - 1) & ~(page - 1);
        const quintptr end = (start + quintptr(bytes.capacity())) & ~(page - 1);
        for (quintptr at = begin; at < end; at += kSlice)
            ::madvise(reinterpret_cast<void *>(at), std::min<quintptr>(kSlice, end - at),
                      MADV_DONTNEED);
    }
#endif
    bytes = QByteArray();
#if defined(__GLIBC__)
    if (big)
        malloc_trim(0);
#else
    Q_UNUSED(big);
#endif
}

// Parses on the global thread pool and frees the bytes there. The outcome carries the failure
// text instead of an exception, so that nothing is thrown across threads.
template <typename Items, typename Parse>
QFuture<WorkerParse<Items>> onWorker(QByteArray bytes, Parse parse) {
    return QtConcurrent::run([bytes = std::move(bytes), parse = std::move(parse)]() mutable {
        WorkerParse<Items> outcome;
        try {
            outcome.items = parse(bytes);
        } catch (...) {
            outcome.failure = currentExceptionText();
        }
        release(bytes);
        return outcome;
    });
}

} // namespace

QFuture<WorkerParse<PodEvents>> parsePodEventsInBackground(QByteArray json, QDateTime now) {
    return onWorker<PodEvents>(std::move(json), [now](const QByteArray &bytes) {
        return KubectlService::parsePodEvents(bytes, now);
    });
}

QFuture<WorkerParse<SharedPodUsage>> parsePodMetricsInBackground(QByteArray json) {
    return onWorker<SharedPodUsage>(std::move(json), [](const QByteArray &bytes) {
        return std::make_shared<const PodUsageMap>(KubectlService::parsePodMetrics(bytes));
    });
}

ListPage<Pod> parsePodPage(const QByteArray &bytes, const QDateTime &now) {
    ListPage<Pod> page;
    page.items = json::read<Pod>(json::inputOf(bytes), PodMaker(now), &page.meta);
    return page;
}

ListPage<Namespace> parseNamespacePage(const QByteArray &bytes) {
    ListPage<Namespace> page;
    page.items = json::read<Namespace>(json::inputOf(bytes), makeNamespace, &page.meta);
    return page;
}

QFuture<WorkerParse<ListPage<Pod>>> parsePodPageInBackground(QByteArray json, QDateTime now) {
    return onWorker<ListPage<Pod>>(
        std::move(json), [now](const QByteArray &bytes) { return parsePodPage(bytes, now); });
}

QFuture<WorkerParse<ListPage<Namespace>>> parseNamespacePageInBackground(QByteArray json) {
    return onWorker<ListPage<Namespace>>(
        std::move(json), [](const QByteArray &bytes) { return parseNamespacePage(bytes); });
}

void appendAvailableOutput(QIODevice &device, QByteArray &into) {
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype size = into.size();
    const qsizetype needed = size + qsizetype(available) + qsizetype(simdjson::SIMDJSON_PADDING);
    // Doubling keeps the copies few; a big buffer grows in place (realloc remaps its pages), and
    // the capacity not written yet is never touched.
    if (into.capacity() < needed)
        into.reserve(std::max(needed, 2 * into.capacity()));
    into.resize(size + qsizetype(available));
    const qint64 got = device.read(into.data() + size, available);
    into.resize(size + qsizetype(std::max<qint64>(got, 0)));
}
