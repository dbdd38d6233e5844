#pragma once

#include "terminal/shell_tabs.h"

#include <QQmlEngine>

// The tabs live in the core (QtCore only); QML knows them from here. They are made by the
// screen's state, never in QML.
struct ShellTabsForeign {
    Q_GADGET
    QML_FOREIGN(ShellTabs)
    QML_NAMED_ELEMENT(ShellTabs)
    QML_UNCREATABLE("made by the screen's state")
};
