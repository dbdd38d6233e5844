// The application's own costs, measured in this process with the real QML module:
//   --mode start   process start -> first frame of the home screen (kubectl answers at once)
//   --mode rss     peak RSS with the demo cluster's namespaces and pods shown
//   --mode pods N  N pods: longest GUI-thread stall while they load and show, and while the
//                  list scrolls; how many rows exist (only the visible ones are built)
// Prints figures only; nothing is asserted.
#include "app_window.h"
#include "platform/window_controller.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "services/config_service.h"
#include "shell/app_theme.h"
#include "shell/provider_scope.h"

#include <QCoroQml>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/time.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// Milliseconds since this process started (from /proc: start time in clock ticks since boot).
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    // The process name in parentheses may itself hold spaces and brackets, so the split starts
    // after the last ')' and the space behind it. Index 0 is then the state, the third field of
    // the line, which makes index 19 the 22nd, the start time.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Ticks to seconds: at 100 ticks a second, 12345 is 123.45 s, so the result is no finer than
    // 10 ms.
    const double startSeconds = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (upSeconds - startSeconds) * 1000.0;
}

// Pods 0, 7, 14 and so on are Pending. A count of 0 gives an empty list that is still valid JSON.
QByteArray podsJson(int count) {
    QByteArray out = "{\"items\": [";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"metadata": {"name": "pod-%1", "namespace": "default",
            "creationTimestamp": "2026-03-10T11:00:00Z"}, "status": {"phase": "%2",
            "containerStatuses": [{"ready": true, "restartCount": %3}]}})")
                   .arg(i)
                   .arg(i % 7 ? QStringLiteral("Running") : QStringLiteral("Pending"))
                   .arg(i % 5)
                   .toUtf8();
    }
    return out + "]}";
}

// A kubectl that answers at once from prepared files, first on PATH.
void installFakeKubectl(const QString &dir, int pods) {
    QFile ns(dir + QStringLiteral("/namespaces.json"));
    ns.open(QIODevice::WriteOnly);
    ns.write(R"({"items": [{"metadata": {"name": "default"}}, {"metadata": {"name": "dev"}}]})");
    QFile p(dir + QStringLiteral("/pods.json"));
    p.open(QIODevice::WriteOnly);
    p.write(podsJson(pods));
    QFile script(dir + QStringLiteral("/kubectl"));
    script.open(QIODevice::WriteOnly);
    // The first argument that is exactly namespaces or pods picks the file, and exec lets cat
    // replace the shell. Other calls print nothing and succeed.
    script.write(("#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in namespaces) exec cat '" +
                  dir.toUtf8() + "/namespaces.json';; pods) exec cat '" + dir.toUtf8() +
                  "/pods.json';; esac; done\n"));
    // Closed before use: the kernel refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Changes this process's environment, which child processes inherit, so it has to happen
    // before anything runs kubectl.
    qputenv("PATH", dir.toUtf8() + ':' + qgetenv("PATH"));
}

// Depth first, through QObject children and then visual children, since items made by a view's
// delegate can hang in the visual tree under another QObject parent. Returns the first match, or
// null.
QObject *find(QObject *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject *child : root->children())
        if (QObject *found = find(child, name))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = find(child, name))
                return found;
    return nullptr;
}

// Walks the same two trees as find(). An item can be in both, so `seen` keeps it from being
// counted twice; pass an empty set for each count.
int countNamed(QObject *root, const QString &prefix, QSet<QObject *> &seen) {
    if (!root || seen.contains(root))
        return 0;
    seen.insert(root);
    int n = root->objectName().startsWith(prefix) ? 1 : 0;
    for (QObject *child : root->children())
        n += countNamed(child, prefix, seen);
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            n += countNamed(child, prefix, seen);
    return n;
}

// Longest gap between turns of the event loop while `running` holds.
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    StallMeter() {
        // A zero interval fires on each turn of the event loop, so the time between two ticks is
        // how long the thread was busy elsewhere.
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            // Ticks at 10, 12 and 95 ms leave worst at 83. A block counts once the loop turns
            // again after it.
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start() {
        worst = 0;
        clock.start();
        last = 0;
        tick.start();
    }
    qint64 stop() {
        tick.stop();
        return worst;
    }
};

// Polls without sleeping, so zero-interval timers keep turning. It does not report a timeout:
// callers look at the values afterwards, and a condition that is never true makes a plain pause.
void waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv) {
    const double startMs = msSinceProcessStart();
    QElapsedTimer sinceMain;
    sinceMain.start();
    // Has to be set before QGuiApplication, which picks its platform plugin when constructed. A
    // value from outside wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode =
        args.value(args.indexOf(QStringLiteral("--mode")) + 1, QStringLiteral("start"));
    const int pods =
        mode == QLatin1String("pods")
            ? args.value(args.indexOf(QStringLiteral("--mode")) + 2, QStringLiteral("20000"))
                  .toInt()
            : 20;

    QTemporaryDir work, bin;
    QString kubeconfig = QStringLiteral("/dev/null");
    QProcess demo;
    if (mode == QLatin1String("rss")) {
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--kubeconfig"),
                    work.filePath(QStringLiteral("kubeconfig"))});
        QByteArray seen;
        waitUntil(
            [&] {
                seen += demo.readAll();
                return seen.contains("listening on");
            },
            30000);
        kubeconfig = work.filePath(QStringLiteral("kubeconfig"));
        qputenv("KUBECACHEDIR", work.filePath(QStringLiteral("cache")).toUtf8());
    } else {
        installFakeKubectl(bin.path(), pods);
    }
    BenchApplication application(work.path(), kubeconfig);
    StallMeter stalls;
    // Running before load(), so a long load() shows up as the gap before the first tick.
    stalls.start();
    if (!application.load())
        return 1;
    QQuickWindow *window = application.window;
    QObject *routerState = application.routerState;
    AppProvider *provider = application.provider;

    double firstHomeFrameMs = -1;
    // Frames drawn before the router reaches home are passed over, and the first one on home fixes
    // the value. The direct connection runs this at once in the emitting thread, without a queue's
    // delay.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (firstHomeFrameMs < 0 &&
                routerState->property("page").toString() == QLatin1String("home"))
                firstHomeFrameMs = startMs + double(sinceMain.nsecsElapsed()) / 1e6;
        },
        Qt::DirectConnection);

    if (mode == QLatin1String("start")) {
        // After 20 s without a home frame the figure printed is -1.0.
        waitUntil([&] { return firstHomeFrameMs >= 0; }, 20000);
        std::printf("ui: process start -> first home frame: %.1f ms (target <= 250 ms)\n",
                    firstHomeFrameMs);
    } else {
        // Settled: the pods are listed and nothing is loading any more.
        waitUntil([&] { return provider->podCount() > 0 && !provider->isLoading(); }, 120000);
        QElapsedTimer quiet;
        quiet.start();
        // Half a second more with the meter running, so stalls from building and drawing the rows
        // count as well.
        waitUntil([&] { return false; }, 500);
        const qint64 loadStall = stalls.stop();
        if (mode == QLatin1String("rss")) {
            // VmHWM is this process's peak; the demo cluster is a process of its own and not in
            // it.
            std::printf("ui: peak RSS, demo cluster shown (%d namespaces, %d pods): %.1f MB "
                        "(target <= 90 MB)\n",
                        provider->namespaceCount(), provider->podCount(), procStatusMb("VmHWM"));
            demo.terminate();
            demo.waitForFinished(10000);
        } else {
            auto *list =
                qobject_cast<QQuickItem *>(find(window->contentItem(), QStringLiteral("podList")));
            QSet<QObject *> seen;
            const int rowsBuilt =
                countNamed(window->contentItem(), QStringLiteral("podRow_"), seen);
            stalls.start();
            // About two seconds: 40 flicks with 50 ms of event handling after each. The negative
            // velocity moves towards the end of the list. Without a list the loop is skipped.
            for (int step = 0; step < 40 && list; ++step) {
                QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -8000));
                waitUntil([&] { return false; }, 50);
            }
            const qint64 scrollStall = stalls.stop();
            // A fresh set, since with the first one each row already counted would be skipped.
            QSet<QObject *> seenAfter;
            const int rowsAfter =
                countNamed(window->contentItem(), QStringLiteral("podRow_"), seenAfter);
            std::printf("ui: %d pods: longest GUI stall while loading and showing: %lld ms (target "
                        "<= 150 ms)\n",
                        provider->podCount(), static_cast<long long>(loadStall));
            std::printf("ui: %d pods: longest GUI stall while scrolling: %lld ms; rows built: %d "
                        "before, %d after scrolling\n",
                        provider->podCount(), static_cast<long long>(scrollStall), rowsBuilt,
                        rowsAfter);
        }
    }
    // The start mode can get here while the lists are still loading; this gives them up to 10 s to
    // finish before everything is destroyed.
    waitUntil([&] { return !provider->isLoading(); }, 10000);
    return 0;
}
