#pragma once

#include "portforward/port_forward.h"
#include "portforward/port_forward_list.h"

#include <QQmlEngine>

// The forwards live in the core (QtCore only); QML knows them from here. The list comes from
// AppProvider.portForwards, its forwards from the list.
struct PortForwardListForeign {
    Q_GADGET
    QML_FOREIGN(PortForwardList)
    QML_NAMED_ELEMENT(PortForwardList)
    QML_UNCREATABLE("Owned by AppProvider")
};

struct PortForwardForeign {
    Q_GADGET
    QML_FOREIGN(PortForward)
    QML_NAMED_ELEMENT(PortForward)
    QML_UNCREATABLE("Made by PortForwardList")
};
