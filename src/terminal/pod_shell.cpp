#include "terminal/pod_shell.h"

#include "models/resource_names.h"
#include "terminal/terminal_session.h"
#include "utils/exception.h"

namespace {

using resource_names::Kind;

void check(Kind kind, const QString &name) {
    if (const auto problem = resource_names::problem(kind, name))
        throw Exception(QStringLiteral("Not run: ") + *problem);
}

} // namespace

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
    return new TerminalSession(podShellCommand(target), parent);
}
