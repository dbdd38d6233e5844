#pragma once

#include "terminal/terminal_session.h"

#include <QQmlEngine>

// The session lives in the core (QtCore only); QML knows it from here. A view's session is made
// by C++ (kubectl exec) or, for a local program, in QML: TerminalSession { argv: [...] }.
struct TerminalSessionForeign {
    Q_GADGET
    QML_FOREIGN(TerminalSession)
    QML_NAMED_ELEMENT(TerminalSession)
};
