#include "terminal/pod_shell.h"

#include "models/resource_names.h"
#include "terminal/terminal_session.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

using resource_names::Kind;

void check(Kind kind, const QString &name) {
    if (const auto problem = resource_names::problem(kind, name))
        throw Exception(QStringLiteral("Not run: ") + *problem);
}

// Lines kubectl writes itself before any shell runs: its log lines (klog: "E0104 22:00:19.81
// 1178 v3.go:79] EOF"), its error, the remote command's exit, its notes on the container chosen,
// the server's warnings.
bool isKubectlLine(const QString &line) {
    static const QRegularExpression own(QStringLiteral(
        "^(?:[IWEF]\\d{4} \\d{2}:\\d{2}:\\d{2}\\.\\d+\\s+\\d+ \\S+:\\d+\\] "
        "|error: |Error from server |command terminated with exit code \\d+$|Defaulted container "
        "|Warning: |Unable to use a TTY)"));
    return own.match(line).hasMatch();
}

// The runtime could not find the shell. runc: exec: "sh": executable file not found in $PATH
// (older ones escape the quotes inside their own), crun: executable file `sh` not found in
// $PATH, an absolute path: exec: "/bin/sh": stat /bin/sh: no such file or directory.
bool saysShellNotFound(const QString &line) {
    static const QRegularExpression notFound(
        QStringLiteral(
            "\\\\?[\"'`](?:[^\"'`\\s]*/)?(?:ba)?sh\\\\?[\"'`]:?\\s+"
            "(?:executable file not found|(?:stat \\S+:\\s+)?no such file or directory)"
            "|executable file\\s+\\\\?[\"'`](?:[^\"'`\\s]*/)?(?:ba)?sh\\\\?[\"'`]\\s+not found"),
        QRegularExpression::CaseInsensitiveOption);
    return notFound.match(line).hasMatch();
}

QString shellText(const char *text) {
    return QCoreApplication::translate("PodShell", text);
}

} // namespace

std::optional<QString> podShellExitText(const QByteArray &tail, bool complete, int exitCode) {
    // A shell that started wrote more than kubectl's few lines of failure.
    if (exitCode == 0 || !complete)
        return std::nullopt;
    bool notFound = false;
    bool terminated = false;
    for (const QByteArray &raw : tail.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (!isKubectlLine(line))
            return std::nullopt;
        notFound = notFound || saysShellNotFound(line);
        terminated = terminated || line.startsWith(QLatin1String("command terminated"));
    }
    if (notFound || (terminated && exitCode == 127))
        return shellText("This container has no shell (neither bash nor sh was found in its image).");
    if (terminated && exitCode == 126)
        return shellText("The shell of this container could not be started (it is not executable).");
    return std::nullopt;
}

QStringList podShellCommand(const PodShellTarget &target) {
    check(Kind::Pod, target.pod);
    const bool withNamespace = target.ns && !target.ns->isEmpty();
    const bool withContainer = target.container && !target.container->isEmpty();
    if (withNamespace)
        check(Kind::Namespace, *target.ns);
    if (withContainer)
        check(Kind::Container, *target.container);

    QStringList argv{QStringLiteral("kubectl")};
    if (target.kubeconfig)
        argv << QStringLiteral("--kubeconfig") << *target.kubeconfig;
    argv << QStringLiteral("exec") << QStringLiteral("-it") << target.pod;
    if (withNamespace)
        argv << QStringLiteral("-n") << *target.ns;
    if (withContainer)
        argv << QStringLiteral("-c") << *target.container;
    // The shell is chosen in the container: bash when it has one, else sh.
    argv << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
         << QStringLiteral("command -v bash >/dev/null 2>&1 && exec bash || exec sh");
    return argv;
}

TerminalSession *createPodShellSession(const PodShellTarget &target, QObject *parent) {
    auto *session = new TerminalSession(podShellCommand(target), parent);
    session->setExitReader(&podShellExitText);
    return session;
}
