#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class TerminalSession;

// A shell in a pod's container: kubectl exec under the terminal, bash when the image has it,
// else sh.
struct PodShellTarget {
    QString pod;
    std::optional<QString> ns;         // absent or empty: the kubeconfig's own namespace
    std::optional<QString> container;  // absent or empty: the pod's default container
    std::optional<QString> kubeconfig; // absent: kubectl's own choice
};

// kubectl's argv for the shell:
//   kubectl [--kubeconfig PATH] exec -it POD [-n NS] [-c CONTAINER] -- sh -c '…bash or sh'
// Throws Exception ("Not run: the pod name … is not a valid Kubernetes name …") when a name
// breaks its rule: a name from the cluster never becomes an option of kubectl.
[[nodiscard]] QStringList podShellCommand(const PodShellTarget &target);

// A session for that shell, not yet started (its view starts it once it has its size).
// Throws like podShellCommand.
[[nodiscard]] TerminalSession *createPodShellSession(const PodShellTarget &target,
                                                     QObject *parent = nullptr);
