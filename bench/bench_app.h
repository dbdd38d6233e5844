#pragma once

#include "screens/home_screen_state.h"
#include "stand_in_kubectl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

// What the benches of the application in a window share: a stand-in kubectl, a QML window over a
// home screen state, and the GUI-thread stall meter.
namespace bench {

// Before the application starts: offscreen unless a display is asked for, and rendering on the
// GUI thread, so that a stall includes drawing.
inline void renderOnGuiThread() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RENDER_LOOP", "basic");
}

// The window `qml` describes, with its required property `state` set; null (the error printed)
// when it cannot be made.
inline std::unique_ptr<QObject> createWindow(QQmlEngine &engine, const char *qml,
                                             HomeScreenState &state) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> window(component.createWithInitialProperties(
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(&state)}}));
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return window;
}

// The longest gap between ticks of a 1 ms timer on the GUI thread, while it measures.
class StallMeter {
public:
    explicit StallMeter(bool measuring = true) : m_measuring(measuring) {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_measuring)
                m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_tick.start();
    }

    void setMeasuring(bool measuring) { m_measuring = measuring; }
    void stop() { m_tick.stop(); }
    [[nodiscard]] double worstMs() const { return double(m_worst) / 1e6; }
    // The longest stall so far (the one still open counts), and a fresh start.
    double takeWorstMs() {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_measuring)
            m_worst = std::max(m_worst, now - m_last);
        m_last = now;
        const double worst = worstMs();
        m_worst = 0;
        return worst;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    bool m_measuring;
};

} // namespace bench
