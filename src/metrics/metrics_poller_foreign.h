#pragma once

#include "metrics/metrics_poller.h"

#include <QQmlEngine>

// The poller lives in the core (QtCore only); the home screen makes one over its provider. A
// subclass rather than QML_FOREIGN, as for the filter model: ids of a foreign creatable type
// resolve to undefined in compiled bindings.
class QmlMetricsPoller : public MetricsPoller {
    Q_OBJECT
    QML_NAMED_ELEMENT(MetricsPoller)

public:
    using MetricsPoller::MetricsPoller;
};
