#include "services/kubectl_service.h"

#include "utils/exception.h"

#include <QProcess>
#include <QTimer>

#include <simdjson.h>

#include <coroutine>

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
