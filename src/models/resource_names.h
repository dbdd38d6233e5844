#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The name rules of Kubernetes objects, checked before a name from the cluster reaches a
// command line: a listing may come from a compromised API server or a proxy in between, and a
// pod named "--all" or "-n" must never become an option of kubectl.
namespace resource_names {

// What a name names; each kind has its rule.
enum class Kind {
    Pod,       // DNS-1123 subdomain
    Namespace, // DNS-1123 label
    Container, // DNS-1123 label
    Owner,     // the controller that owns a pod (ReplicaSet, Job, ...): DNS-1123 subdomain
    Secret,    // DNS-1123 subdomain
};

// At most 63 characters: lower-case letters, digits and '-', starting and ending with a letter
// or a digit.
[[nodiscard]] bool isDnsLabel(QStringView name);
// At most 253 characters: lower-case letters, digits, '-' and '.', starting and ending with a
// letter or a digit, every '.'-separated part non-empty and likewise.
[[nodiscard]] bool isDnsSubdomain(QStringView name);

[[nodiscard]] bool isValid(Kind kind, QStringView name);

// Why the name cannot be used ("the pod name \"--all\" is not a valid Kubernetes name: ..."),
// or nothing when it is valid. The name is quoted with its control characters escaped and cut
// to a readable length, so the message is safe to show.
[[nodiscard]] std::optional<QString> problem(Kind kind, const QString &name);

// The name as the messages quote it: control and format characters as \n, \t or \u{..}, at
// most 80 characters followed by "…".
[[nodiscard]] QString quoted(const QString &name);

} // namespace resource_names
