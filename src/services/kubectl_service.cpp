#include "services/kubectl_service.h"

#include "utils/exception.h"

#include <QDate>
#include <QProcess>
#include <QTimer>

#include <simdjson.h>

#include <coroutine>
#include <functional>
#include <string_view>

namespace {

const QString kCommandFailure = QStringLiteral("Failed to execute kubectl command: ");

// Waits until a started QProcess has ended: finished, or failed to start (which never emits
// finished). Resumes from the event loop, never from inside QProcess's own signal emission,
// because the awaiting coroutine destroys the QProcess right after it resumes.
class ProcessEnd {
public:
    explicit ProcessEnd(QProcess &process) : m_process(process) {}
    // QCoro's await_transform takes a copy; copies are made before anything is connected.
    ProcessEnd(const ProcessEnd &other) : m_process(other.m_process) {}
    ProcessEnd &operator=(const ProcessEnd &) = delete;
    ~ProcessEnd() { disconnectAll(); }

    bool await_ready() const noexcept { return m_process.state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        const auto resumeLater = [this, awaiting] {
            disconnectAll();
            QTimer::singleShot(0, &m_process, [awaiting] { awaiting.resume(); });
        };
        m_finished = QObject::connect(&m_process, &QProcess::finished, &m_process, resumeLater);
        m_error = QObject::connect(&m_process, &QProcess::errorOccurred, &m_process,
                                   [resumeLater](QProcess::ProcessError error) {
                                       if (error == QProcess::FailedToStart)
                                           resumeLater();
                                   });
    }

    void await_resume() const noexcept {}

private:
    void disconnectAll() {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_error);
    }

    QProcess &m_process;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_error;
};

QString decode(const QByteArray &bytes) {
    // Replacement characters instead of refusing the run: one stray byte in a log must not
    // hide the whole log.
    return QString::fromUtf8(bytes);
}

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
    // The parser's buffers are kept for the next listing: touching fresh memory for every
    // document costs more than the parse itself. Documents beyond the limit get a parser of
    // their own, so that one huge listing does not hold its memory for the rest of the run.
    // Everything runs on the GUI thread; thread_local only keeps other threads apart.
    constexpr qsizetype kKeptParserLimit = 256 * 1024 * 1024;
    static thread_local simdjson::dom::parser kept;
    simdjson::dom::parser oneOff;
    simdjson::dom::parser &parser = input.bytes.size() <= kKeptParserLimit ? kept : oneOff;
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
            // Only the JSON value true counts; a text "true" or a number does not.
            if (const auto ready = json::field(entry, "ready");
                ready && ready->is_bool() && bool(ready->get_bool()))
                ++readyCount;
            if (const auto count = json::field(entry, "restartCount")) {
                int64_t value = 0;
                if (count->type() != json::element_type::INT64 || count->get_int64().get(value))
                    json::fail(entryAt(".restartCount")() + QStringLiteral(" must be an integer"));
                restarts += quint64(value);
            }
            ++total;
        }
    }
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

struct KubectlService::RawRun {
    std::optional<QString> failure; // the run did not happen: the failure form's message
    bool crashed = false;
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
    QString crashText;

    [[nodiscard]] bool succeeded() const { return !failure && !crashed && exitCode == 0; }

    [[nodiscard]] CommandResult result(bool withOutput) const {
        if (failure)
            return CommandResult::failure(*failure);
        CommandResult result;
        result.success = succeeded();
        if (withOutput)
            result.output = decode(out);
        result.error = decode(err);
        if (crashed) {
            // A crashed kubectl has no exit status; report it as a failure, never as success.
            result.exitCode = -1;
            if (result.error.isEmpty())
                result.error = kCommandFailure + crashText;
        } else {
            result.exitCode = exitCode;
        }
        return result;
    }
};

KubectlService::KubectlService() : m_now([] { return QDateTime::currentDateTimeUtc(); }) {}

QStringList KubectlService::commandLine(const QStringList &arguments) const {
    QStringList line{QStringLiteral("kubectl")};
    if (m_kubeconfigPath)
        line << QStringLiteral("--kubeconfig") << *m_kubeconfigPath;
    // Whole elements only: "--namespace=dev" or "-ndev" do not count as the operation's own.
    if (m_namespace && !arguments.contains(QStringLiteral("-n")) &&
        !arguments.contains(QStringLiteral("--namespace")))
        line << QStringLiteral("-n") << *m_namespace;
    line += arguments;
    return line;
}

QCoro::Task<KubectlService::RawRun> KubectlService::run(QStringList arguments) {
    RawRun raw;
    try {
        // The common options are read now, before the child starts; later changes of the
        // fields do not touch this run.
        const QStringList line = commandLine(arguments);
        QProcess process;
        process.setProgram(line.first());
        process.setArguments(line.mid(1));
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QIODevice::ReadOnly);
        // No time limit: a long log or a slow cluster is waited for.
        co_await ProcessEnd(process);
        if (process.error() == QProcess::FailedToStart) {
            raw.failure = kCommandFailure + process.errorString();
            co_return raw;
        }
        raw.out = process.readAllStandardOutput();
        // Room for the JSON parser's padding, so that listings are parsed without a copy.
        raw.out.reserve(raw.out.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        raw.err = process.readAllStandardError();
        raw.crashed = process.exitStatus() == QProcess::CrashExit;
        raw.crashText = process.errorString();
        raw.exitCode = process.exitCode();
    } catch (...) {
        raw = RawRun{};
        raw.failure = kCommandFailure + currentExceptionText();
    }
    co_return raw;
}

QCoro::Task<CommandResult> KubectlService::executeCommand(QStringList arguments) {
    const RawRun raw = co_await run(std::move(arguments));
    co_return raw.result(true);
}

QCoro::Task<QList<Pod>> KubectlService::getPodsList(std::optional<QString> ns) {
    QStringList arguments{QStringLiteral("get"), QStringLiteral("pods"), QStringLiteral("-o"),
                          QStringLiteral("json")};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    const RawRun raw = co_await run(std::move(arguments));
    if (!raw.succeeded())
        throw Exception(QStringLiteral("Failed to get pods: ") + raw.result(false).error);
    try {
        co_return parsePods(raw.out, m_now());
    } catch (...) {
        throw Exception(QStringLiteral("Failed to parse pods: ") + currentExceptionText());
    }
}

QCoro::Task<QList<Namespace>> KubectlService::getNamespacesList() {
    QStringList arguments{QStringLiteral("get"), QStringLiteral("namespaces"), QStringLiteral("-o"),
                          QStringLiteral("json")};
    const RawRun raw = co_await run(std::move(arguments));
    if (!raw.succeeded())
        throw Exception(QStringLiteral("Failed to get namespaces: ") + raw.result(false).error);
    try {
        co_return parseNamespaces(raw.out);
    } catch (...) {
        throw Exception(QStringLiteral("Failed to parse namespaces: ") + currentExceptionText());
    }
}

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

QString KubectlService::calculateAge(const std::optional<QString> &creationTimestamp) const {
    return ageAt(creationTimestamp, m_now());
}

QCoro::Task<CommandResult> KubectlService::deletePod(QString podName, QString ns) {
    QStringList arguments{QStringLiteral("delete"), QStringLiteral("pod"), podName,
                          QStringLiteral("-n"), ns};
    co_return co_await executeCommand(std::move(arguments));
}

QCoro::Task<CommandResult> KubectlService::getLogs(QString podName, std::optional<QString> ns,
                                                   LogOptions options) {
    QStringList arguments{QStringLiteral("logs"), podName};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    if (options.container)
        arguments << QStringLiteral("-c") << *options.container;
    arguments << QStringLiteral("--tail") << QStringLiteral("1000");
    if (options.previous)
        arguments << QStringLiteral("--previous");
    co_return co_await executeCommand(std::move(arguments));
}

QStringList KubectlService::customCommandArguments(const QString &command) {
    QString text = command;
    // Only the lower-case word with its space is the tool's name; "Kubectl" or a bare
    // "kubectl" stay words of the command.
    if (text.startsWith(QStringLiteral("kubectl ")))
        text = text.mid(8).trimmed();
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QCoro::Task<CommandResult> KubectlService::executeCustomCommand(QString command) {
    co_return co_await executeCommand(customCommandArguments(command));
}

QCoro::Task<CommandResult> KubectlService::createDockerRegistrySecret(QString name, QString server,
                                                                      QString username,
                                                                      QString password,
                                                                      QString email,
                                                                      std::optional<QString> ns) {
    QStringList arguments{QStringLiteral("create"),
                          QStringLiteral("secret"),
                          QStringLiteral("docker-registry"),
                          name,
                          QStringLiteral("--docker-server=") + server,
                          QStringLiteral("--docker-username=") + username,
                          QStringLiteral("--docker-password=") + password,
                          QStringLiteral("--docker-email=") + email};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    co_return co_await executeCommand(std::move(arguments));
}

QCoro::Task<CommandResult> KubectlService::createNamespace(QString name) {
    QStringList arguments{QStringLiteral("create"), QStringLiteral("namespace"), name};
    co_return co_await executeCommand(std::move(arguments));
}
