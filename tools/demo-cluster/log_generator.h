#pragma once

#include "cluster_state.h"

#include <QByteArray>
#include <QDateTime>

// The log text of a pod's container (`previous`: of its instance before the last restart), made
// on demand and deterministic: the same request always gets the same bytes. Lines are spread
// between the pod's creation and `now`; an instance that crashed ends with its last words.
[[nodiscard]] QByteArray renderLog(const PodRecord &pod, const ContainerRecord &container,
                                   const QDateTime &now, bool previous = false);

// The last `lines` lines of `log` (a trailing line break does not start a line).
[[nodiscard]] QByteArray tailLines(const QByteArray &log, qint64 lines);
