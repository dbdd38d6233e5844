#include "platform/pointer_activity.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

PointerActivity::PointerActivity(QObject *parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool PointerActivity::eventFilter(QObject *watched, QEvent *event) {
    // Only what the window system reports: the hover Qt Quick makes up after a layout change
    // reaches items directly and never passes here as a mouse move.
    if (!event->spontaneous() || !qobject_cast<QWindow *>(watched))
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
        if (global != m_lastGlobal) {
            m_lastGlobal = global;
            setPointed(true);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        setPointed(true);
        break;
    case QEvent::Resize:
    case QEvent::Move:
        setPointed(false);
        break;
    default:
        break;
    }
    return false;
}

void PointerActivity::setPointed(bool pointed) {
    if (m_pointed == pointed)
        return;
    m_pointed = pointed;
    Q_EMIT pointedChanged();
}
