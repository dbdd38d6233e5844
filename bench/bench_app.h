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
#include <ctime>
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

// The longest gap between ticks of a 1 ms timer on the GUI thread, while it measures, and the
// CPU time the GUI thread itself used in that gap (on a busy machine a gap can also be time the
// thread waited for a core).
class StallMeter {
public:
    struct Stall {
        double ms = 0;
        double cpuMs = 0;
    };

    explicit StallMeter(bool measuring = true) : m_measuring(measuring) {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_lastCpu = threadCpuNs();
        m_tick.start();
    }

    void setMeasuring(bool measuring) { m_measuring = measuring; }
    void stop() { m_tick.stop(); }
    [[nodiscard]] double worstMs() const { return double(m_worst) / 1e6; }
    // The longest stall so far (the one still open counts), and a fresh start.
    Stall takeWorst() {
        note();
        const Stall worst{worstMs(), double(m_worstCpu) / 1e6};
        m_worst = 0;
        m_worstCpu = 0;
        return worst;
    }
    double takeWorstMs() { return takeWorst().ms; }

private:
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void note() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (m_measuring && now - m_last > m_worst) {
            m_worst = now - m_last;
            m_worstCpu = cpu - m_lastCpu;
        }
        m_last = now;
        m_lastCpu = cpu;
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_worst = 0;
    qint64 m_worstCpu = 0;
    bool m_measuring;
};

} // namespace bench
