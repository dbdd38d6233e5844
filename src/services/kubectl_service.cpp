#include "services/kubectl_service.h"

#include "utils/exception.h"

#include <QDate>
#include <QProcess>
#include <QTimer>

#include <simdjson.h>

#include <coroutine>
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

// Reads kubectl's JSON with simdjson's on-demand API straight from the bytes. Errors name the
// place in the document so that "Failed to parse pods: …" says what was wrong where.
class JsonReader {
public:
    using object = simdjson::ondemand::object;
    using value = simdjson::ondemand::value;

    [[noreturn]] static void fail(const QString &message) { throw Exception(message); }

    [[noreturn]] static void failJson(simdjson::error_code code, const QString &where) {
        fail(QStringLiteral("invalid JSON at %1: %2")
                 .arg(where, QString::fromUtf8(simdjson::error_message(code))));
    }

    // Looks a field up; nullopt when absent or null (both mean "not given" in kubectl output).
    static std::optional<value> field(object &obj, std::string_view key, const QString &where) {
        value v;
        const auto error = obj.find_field_unordered(key).get(v);
        if (error == simdjson::NO_SUCH_FIELD)
            return std::nullopt;
        if (error)
            failJson(error, where);
        simdjson::ondemand::json_type type;
        if (const auto typeError = v.type().get(type))
            failJson(typeError, where);
        if (type == simdjson::ondemand::json_type::null)
            return std::nullopt;
        return v;
    }

    static object requiredObject(object &parent, std::string_view key, const QString &where) {
        auto v = field(parent, key, where);
        if (!v)
            fail(QStringLiteral("%1 must be an object").arg(where));
        return asObject(*v, where);
    }

    static object asObject(value &v, const QString &where) {
        object obj;
        if (const auto error = v.get_object().get(obj)) {
            if (error == simdjson::INCORRECT_TYPE)
                fail(QStringLiteral("%1 must be an object").arg(where));
            failJson(error, where);
        }
        return obj;
    }

    static std::optional<QString> optionalText(object &obj, std::string_view key,
                                               const QString &where) {
        auto v = field(obj, key, where);
        if (!v)
            return std::nullopt;
        std::string_view text;
        if (const auto error = v->get_string().get(text)) {
            if (error == simdjson::INCORRECT_TYPE)
                fail(QStringLiteral("%1 must be a string").arg(where));
            failJson(error, where);
        }
        return fromJson(text);
    }

    // Walks "items", which must be a list of objects, calling `each(object, index)`.
    template <typename Each>
    static void forEachItem(QByteArrayView json, Each &&each) {
        simdjson::padded_string padded(json.data(), size_t(json.size()));
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document doc;
        if (const auto error = parser.iterate(padded).get(doc))
            failJson(error, QStringLiteral("the top level"));
        object root;
        if (const auto error = doc.get_object().get(root)) {
            if (error == simdjson::INCORRECT_TYPE)
                fail(QStringLiteral("the top-level value must be an object"));
            failJson(error, QStringLiteral("the top level"));
        }
        value itemsValue;
        const auto error = root.find_field_unordered("items").get(itemsValue);
        if (error == simdjson::NO_SUCH_FIELD)
            fail(QStringLiteral("missing \"items\" field"));
        if (error)
            failJson(error, QStringLiteral("items"));
        simdjson::ondemand::array items;
        if (const auto arrayError = itemsValue.get_array().get(items)) {
            if (arrayError == simdjson::INCORRECT_TYPE)
                fail(QStringLiteral("\"items\" must be a list"));
            failJson(arrayError, QStringLiteral("items"));
        }
        qsizetype index = 0;
        for (auto element : items) {
            const QString where = QStringLiteral("items[%1]").arg(index);
            value item;
            if (const auto itemError = element.get(item))
                failJson(itemError, where);
            object obj = asObject(item, where);
            each(obj, index, where);
            ++index;
        }
    }

    // Runs `parse`, and when the bytes are not valid UTF-8 parses them again after decoding
    // with replacement characters, as the rest of kubectl's output is treated.
    template <typename Parse>
    static auto withUtf8Fallback(QByteArrayView json, Parse &&parse) {
        if (simdjson::validate_utf8(json.data(), size_t(json.size())))
            return parse(json);
        const QByteArray repaired = QString::fromUtf8(json).toUtf8();
        return parse(QByteArrayView(repaired));
    }
};

Pod parsePod(JsonReader::object &item, const QString &where, const QDateTime &now) {
    Pod pod;
    {
        const QString at = where + QStringLiteral(".metadata");
        auto metadata = JsonReader::requiredObject(item, "metadata", at);
        // Looked up in kubectl's (sorted) key order, so the on-demand scan never wraps around.
        const auto created = JsonReader::optionalText(metadata, "creationTimestamp",
                                                      at + QStringLiteral(".creationTimestamp"));
        pod.name = JsonReader::optionalText(metadata, "name", at + QStringLiteral(".name"))
                       .value_or(QString());
        pod.namespaceName =
            JsonReader::optionalText(metadata, "namespace", at + QStringLiteral(".namespace"))
                .value_or(QString());
        pod.age = KubectlService::ageAt(created, now);
    }
    const QString at = where + QStringLiteral(".status");
    auto status = JsonReader::requiredObject(item, "status", at);
    qint64 readyCount = 0;
    qint64 total = 0;
    quint64 restarts = 0; // unsigned: a absurd sum wraps instead of being undefined
    if (auto containers = JsonReader::field(status, "containerStatuses",
                                            at + QStringLiteral(".containerStatuses"))) {
        const QString listAt = at + QStringLiteral(".containerStatuses");
        simdjson::ondemand::array list;
        if (const auto error = containers->get_array().get(list)) {
            if (error == simdjson::INCORRECT_TYPE)
                JsonReader::fail(QStringLiteral("%1 must be a list").arg(listAt));
            JsonReader::failJson(error, listAt);
        }
        for (auto element : list) {
            const QString entryAt = QStringLiteral("%1[%2]").arg(listAt).arg(total);
            JsonReader::value entryValue;
            if (const auto error = element.get(entryValue))
                JsonReader::failJson(error, entryAt);
            auto entry = JsonReader::asObject(entryValue, entryAt);
            if (auto ready = JsonReader::field(entry, "ready", entryAt + QStringLiteral(".ready"))) {
                bool flag = false;
                // Only the JSON value true counts; a text "true" or a number does not.
                if (!ready->get_bool().get(flag) && flag)
                    ++readyCount;
            }
            if (auto count = JsonReader::field(entry, "restartCount",
                                               entryAt + QStringLiteral(".restartCount"))) {
                int64_t value = 0;
                if (const auto error = count->get_int64().get(value)) {
                    if (error == simdjson::INCORRECT_TYPE || error == simdjson::NUMBER_OUT_OF_RANGE)
                        JsonReader::fail(
                            QStringLiteral("%1.restartCount must be an integer").arg(entryAt));
                    JsonReader::failJson(error, entryAt + QStringLiteral(".restartCount"));
                }
                restarts += quint64(value);
            }
            ++total;
        }
    }
    pod.status = JsonReader::optionalText(status, "phase", at + QStringLiteral(".phase"))
                     .value_or(QString());
    pod.hostIP = JsonReader::optionalText(status, "hostIP", at + QStringLiteral(".hostIP"));
    pod.ready = QString::number(readyCount) + QLatin1Char('/') + QString::number(total);
    pod.restarts = qint64(restarts);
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
    if (text.size() == 20 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')
        && text[10] == QLatin1Char('T') && text[13] == QLatin1Char(':')
        && text[16] == QLatin1Char(':') && text[19] == QLatin1Char('Z')) {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
        const QDate date(year, month, day);
        if (year >= 0 && date.isValid() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60
            && second >= 0 && second < 60) {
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
    if (m_namespace && !arguments.contains(QStringLiteral("-n"))
        && !arguments.contains(QStringLiteral("--namespace")))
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
    QStringList arguments{QStringLiteral("get"), QStringLiteral("namespaces"),
                          QStringLiteral("-o"), QStringLiteral("json")};
    const RawRun raw = co_await run(std::move(arguments));
    if (!raw.succeeded())
        throw Exception(QStringLiteral("Failed to get namespaces: ") + raw.result(false).error);
    try {
        co_return parseNamespaces(raw.out);
    } catch (...) {
        throw Exception(QStringLiteral("Failed to parse namespaces: ") + currentExceptionText());
    }
}

QList<Pod> KubectlService::parsePods(QByteArrayView json, const QDateTime &now) {
    return JsonReader::withUtf8Fallback(json, [&](QByteArrayView bytes) {
        QList<Pod> pods;
        JsonReader::forEachItem(bytes, [&](JsonReader::object &item, qsizetype, const QString &where) {
            pods.append(parsePod(item, where, now));
        });
        return pods;
    });
}

QList<Namespace> KubectlService::parseNamespaces(QByteArrayView json) {
    return JsonReader::withUtf8Fallback(json, [&](QByteArrayView bytes) {
        QList<Namespace> namespaces;
        JsonReader::forEachItem(bytes, [&](JsonReader::object &item, qsizetype, const QString &where) {
            Namespace ns;
            {
                const QString at = where + QStringLiteral(".metadata");
                auto metadata = JsonReader::requiredObject(item, "metadata", at);
                // Checked for its type only; the age of a namespace is not kept.
                (void)JsonReader::optionalText(metadata, "creationTimestamp",
                                               at + QStringLiteral(".creationTimestamp"));
                ns.name = JsonReader::optionalText(metadata, "name", at + QStringLiteral(".name"))
                              .value_or(QString());
                ns.namespaceName = ns.name;
            }
            const QString at = where + QStringLiteral(".status");
            auto status = JsonReader::requiredObject(item, "status", at);
            (void)JsonReader::optionalText(status, "phase", at + QStringLiteral(".phase"));
            namespaces.append(ns);
        });
        return namespaces;
    });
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

QCoro::Task<CommandResult> KubectlService::getLogs(QString podName, std::optional<QString> ns) {
    QStringList arguments{QStringLiteral("logs"), podName};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    arguments << QStringLiteral("--tail") << QStringLiteral("1000");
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

QCoro::Task<CommandResult> KubectlService::createDockerRegistrySecret(
    QString name, QString server, QString username, QString password, QString email,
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
