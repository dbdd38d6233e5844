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

// The exit text of a pod shell that never started, read from kubectl's output (its last bytes,
// `complete` when that is all of it) and exit code: the image has no shell (the runtime's
// "executable file not found" in any of its wordings, or kubectl's "command terminated with exit
// code 127"), or its shell cannot be executed (126). Only when everything written is kubectl's
// own lines: once a shell has written anything (a prompt), its exit is its own. Any other failure
// gives nullopt, and kubectl's own error stays on the screen beside the usual exit text.
[[nodiscard]] std::optional<QString> podShellExitText(const QByteArray &tail, bool complete,
                                                      int exitCode);

// A session for that shell, not yet started (its view starts it once it has its size); its exit
// text says so when the container has no shell. Throws like podShellCommand.
[[nodiscard]] TerminalSession *createPodShellSession(const PodShellTarget &target,
                                                     QObject *parent = nullptr);
