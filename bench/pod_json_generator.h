#pragma once

#include <QByteArray>
#include <QDateTime>

// `kubectl get pods -o json` output as a real cluster prints it: 4-space indent, sorted keys,
// full pod objects ("metadata", "spec" and "status" keys) of about 5 KB each, in a "List".
[[nodiscard]] QByteArray generatePodListJson(int podCount, const QDateTime &now);
