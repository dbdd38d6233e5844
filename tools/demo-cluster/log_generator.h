#pragma once

#include "cluster_state.h"

#include <QByteArray>
#include <QDateTime>

// The log text of a pod's container, made on demand and deterministic for a given pod: the same
// request always gets the same bytes. Lines are spread between the pod's creation and `now`.
[[nodiscard]] QByteArray renderLog(const PodRecord &pod, const QString &container,
                                   const QDateTime &now);

// The last `lines` lines of `log` (a trailing line break does not start a line).
[[nodiscard]] QByteArray tailLines(const QByteArray &log, qint64 lines);
