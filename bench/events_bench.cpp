// A flood of events for one pod: a stand-in kubectl prints N events (1,000,000 by default) as
// `kubectl get events -o json` prints them, and the real home screen state and events section
// (software renderer, drawn on the GUI thread) load them for the selected pod. Prints the longest
// GUI-thread stall from the selection until the events show, how long that took, and the peak
// RSS of the process. The JSON is written to a file first, an event at a time, so that making it
// adds nothing to the peak.
#include "bench_app.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// Event listings for `get events`, empty lists for everything else; logs print one line.
const char *kKubectl = R"SH(#!/bin/sh
case " $* " in
*" events "*) exec cat "$QUILLMAR_BENCH_EVENTS" ;;
*" get "*) echo '{"apiVersion":"v1","kind":"List","items":[]}' ;;
*) echo "INFO ready" ;;
esac
)SH";

const char *kWindow = R"(
import QtQuick
import Quillmar

Window {
    id: root
    required property HomeScreenState state
    readonly property var events: section.eventsState
    width: 900
    height: 400
    visible: true
    EventsSection {
        id: section
        anchors.left: parent.left
        anchors.right: parent.right
        homeState: root.state
    }
}
)";

// One event as kubectl prints it (indented by four, the fields kubectl orders alphabetically);
// times spread over a year so that the order matters.
QByteArray eventJson(qint64 n) {
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QString at = base.addSecs((n * 7919) % (365 * 86400)).toString(Qt::ISODate);
    const bool warning = n % 3 == 0;
    return QStringLiteral(R"(        {
            "apiVersion": "v1",
            "count": %1,
            "firstTimestamp": "%2",
            "involvedObject": {
                "kind": "Pod",
                "name": "web-1",
                "namespace": "default"
            },
            "kind": "Event",
            "lastTimestamp": "%2",
            "message": "%3",
            "metadata": {
                "creationTimestamp": "%2",
                "name": "web-1.%4",
                "namespace": "default"
            },
            "reason": "%5",
            "type": "%6"
        })")
        .arg(n % 50 + 1)
        .arg(at)
        .arg(warning ? QStringLiteral("Back-off restarting failed container web in pod web-1")
                     : QStringLiteral("Container image \\\"web:1.%1\\\" already present").arg(n))
        .arg(n, 16, 16, QLatin1Char('0'))
        .arg(warning ? QStringLiteral("BackOff") : QStringLiteral("Pulled"))
        .arg(warning ? QStringLiteral("Warning") : QStringLiteral("Normal"))
        .toUtf8();
}

bool writeEvents(const QString &path, qint64 count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("{\n    \"apiVersion\": \"v1\",\n    \"items\": [\n");
    for (qint64 n = 0; n < count; ++n) {
        file.write(eventJson(n));
        file.write(n + 1 < count ? ",\n" : "\n");
    }
    file.write("    ],\n    \"kind\": \"List\",\n    \"metadata\": {\n        \"resourceVersion\": "
               "\"\"\n    }\n}\n");
    return file.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    qint64 count = 1'000'000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--events"));
        at > 0 && at + 1 < args.size())
        count = args[at + 1].toLongLong();

    const StandInKubectl kubectl(kKubectl);
    const QString dir = kubectl.dir();
    const QString eventsFile = dir + QStringLiteral("/events.json");
    if (!writeEvents(eventsFile, count)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(eventsFile));
        return 1;
    }
    qputenv("QUILLMAR_BENCH_EVENTS", eventsFile.toUtf8());

    AppProvider provider(
        std::make_unique<ConfigService>([dir] { return dir; }, [dir] { return dir; }));
    QCoro::waitFor(provider.initialize());
    HomeScreenState state;
    state.setProvider(&provider);

    QQmlApplicationEngine engine;
    const std::unique_ptr<QObject> window = bench::createWindow(engine, kWindow, state);
    if (!window)
        return 1;
    QObject *events = window->property("events").value<QObject *>();
    QEventLoop loop;
    const auto runFor = [&loop](int ms) {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(200);
    const double rssBefore = procStatusMb("VmRSS");

    QElapsedTimer clock;
    clock.start();
    bench::StallMeter stalls;

    Pod pod;
    pod.name = QStringLiteral("web-1");
    pod.namespaceName = QStringLiteral("default");
    pod.status = QStringLiteral("Running");
    state.selectPod(pod);
    // Loading starts on the next turn of the event loop; done once it has ended with events.
    const auto shown = [events] {
        return !events->property("isLoading").toBool() && events->property("count").toInt() > 0;
    };
    const auto failed = [events] { return !events->property("error").isNull(); };
    while (!shown() && !failed() && clock.elapsed() < 600'000)
        runFor(5);
    const qint64 loaded = clock.elapsed();
    runFor(500); // a frame or two of the shown list
    stalls.stop();

    std::printf("events: %lld events (%.0f MB of JSON) shown in %.1f s%s\n",
                static_cast<long long>(count), double(QFileInfo(eventsFile).size()) / 1e6,
                double(loaded) / 1000.0,
                failed() ? qPrintable(QStringLiteral(" [failed: %1]")
                                          .arg(events->property("error").toString().left(200)))
                         : "");
    std::printf("events: rows kept %d, more %s\n", events->property("count").toInt(),
                events->property("moreCount").isValid()
                    ? qPrintable(events->property("moreCount").toString())
                    : "(not reported)");
    std::printf("events: longest GUI-thread stall while they load: %.1f ms (target: <= 50 ms)\n",
                stalls.worstMs());
    std::printf("events: peak RSS %.0f MB (RSS before %.0f MB, after %.0f MB)\n",
                procStatusMb("VmHWM"), rssBefore, procStatusMb("VmRSS"));
    return 0;
}
