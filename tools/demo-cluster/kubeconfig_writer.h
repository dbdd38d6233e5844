#pragma once

#include <QString>

// Writes a complete kubeconfig (cluster, user, context, current-context) pointing at `serverUrl`.
// Written atomically so a reader never sees half a file. Returns an error text, empty on success.
[[nodiscard]] QString writeKubeconfig(const QString &path, const QString &serverUrl);
