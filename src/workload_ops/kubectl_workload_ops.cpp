// KubectlService's operations on a pod's workload: restart and scale (the rollout's progress
// streams like a followed log, beside followLogs).
#include "models/resource_names.h"
#include "services/kubectl_service.h"

namespace {

// kubectl's resource word for each kind a pod's workload may be.
std::optional<QString> resourceWord(const QString &kind) {
    // The comparison is exact and case-sensitive, so "deployment" or "ReplicaSet" gives nullopt.
    // The caller turns that into a refusal.
    if (kind == QLatin1String("Deployment"))
        return QStringLiteral("deployment");
    if (kind == QLatin1String("StatefulSet"))
        return QStringLiteral("statefulset");
    if (kind == QLatin1String("DaemonSet"))
        return QStringLiteral("daemonset");
    return std::nullopt;
}

} // namespace

// Builds the argument list for one operation, or gives a "Not run: ..." message when an input is
// refused. The two variant types tell the caller which it got, so no command is started from a
// refused input.
std::variant<QStringList, QString>
KubectlService::workloadArguments(WorkloadOp op, const QString &kind, const QString &name,
                                  const QString &ns, int replicas) {
    using resource_names::Kind;
    const auto word = resourceWord(kind);
    // A DaemonSet has a resource word but no replica count to set, so it is refused for Scale and
    // accepted for the other operations. RolloutStatus has no wording of its own: an unknown kind
    // there is also reported as one that cannot be "restarted".
    if (!word || (op == WorkloadOp::Scale && kind == QLatin1String("DaemonSet"))) {
        return QStringLiteral("Not run: %1 is not a workload that can be %2")
            .arg(resource_names::quoted(kind),
                 op == WorkloadOp::Scale ? QStringLiteral("scaled") : QStringLiteral("restarted"));
    }
    // The name came from the cluster (a pod's owner); it joins the kind in one argument.
    if (const auto problem = resource_names::problem(Kind::Owner, name))
        return QStringLiteral("Not run: ") + *problem;
    if (const auto problem = resource_names::problem(Kind::Namespace, ns))
        return QStringLiteral("Not run: ") + *problem;
    // Checked for every operation, not just Scale, so a caller that does not scale must still pass
    // a count of zero or more. Zero itself is accepted and becomes --replicas=0.
    if (replicas < 0)
        return QStringLiteral("Not run: the replica count %1 is negative").arg(replicas);
    QStringList arguments;
    switch (op) {
    case WorkloadOp::Restart:
        arguments << QStringLiteral("rollout") << QStringLiteral("restart") << QStringLiteral("-n")
                  << ns;
        break;
    case WorkloadOp::Scale:
        arguments << QStringLiteral("scale") << QStringLiteral("-n") << ns
                  << QStringLiteral("--replicas=%1").arg(replicas);
        break;
    case WorkloadOp::RolloutStatus:
        arguments << QStringLiteral("rollout") << QStringLiteral("status") << QStringLiteral("-n")
                  << ns << QStringLiteral("-w");
        break;
    }
    // The "--" ends kubectl's options, so what follows is read as a resource and not as a flag. A
    // restart of Deployment web in shop becomes: rollout restart -n shop -- deployment/web.
    arguments << QStringLiteral("--") << *word + QLatin1Char('/') + name;
    return arguments;
}

// The texts are taken by value because a coroutine may outlive its caller's strings. A refused
// input ends as a failed CommandResult, the same shape a failing kubectl gives, so callers handle
// one kind of error.
QCoro::Task<CommandResult> KubectlService::restartWorkload(QString kind, QString name, QString ns) {
    auto arguments = workloadArguments(WorkloadOp::Restart, kind, name, ns);
    if (const auto *refused = std::get_if<QString>(&arguments))
        co_return CommandResult::failure(*refused);
    co_return co_await executeCommand(std::get<QStringList>(std::move(arguments)),
                                      RunKind::Background);
}

QCoro::Task<CommandResult> KubectlService::scaleWorkload(QString kind, QString name, QString ns,
                                                         int replicas) {
    // The replica count is checked together with the names here, so a negative number or a
    // DaemonSet comes back as a failure before any command runs.
    auto arguments = workloadArguments(WorkloadOp::Scale, kind, name, ns, replicas);
    if (const auto *refused = std::get_if<QString>(&arguments))
        co_return CommandResult::failure(*refused);
    co_return co_await executeCommand(std::get<QStringList>(std::move(arguments)),
                                      RunKind::Background);
}
