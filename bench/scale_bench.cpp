// The whole application at scale, in a fresh process, against the demo cluster with the real
// kubectl (the bytes kubectl really prints, not smaller fake objects):
//   --pods N     the demo cluster with N generated pods (default 20,000): the time until the
//                whole list shows, the longest GUI-thread stall during the first listing, RSS
//                once the list shows, peak RSS during the listing beside the size of kubectl's
//                output
//                and the time until its first rows show
//   --live S     with --pods N and --churn RATE (default 200 changes a second): the list kept live
//                for S seconds of churn: the longest GUI-thread stall, RSS after 10 s and at the
//                end, and whether the rows then equal the cluster's own list at the version the
//                watch reached, field by field (ages aside), and how many polls of the pods'
//                usage went into the rows meanwhile (--no-metrics: a cluster without the metrics
//                API, for the same run without them)
//   --soak N     the plain demo cluster refreshed N times (default 1,000; QUILLMAR_SOAK_REFRESHES
//                overrides it): RSS after the 10th refresh and after the last
// Prints figures only; nothing is asserted.
#include "metrics/metrics_poller.h"
#include "app_window.h"
#include "platform/window_controller.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "services/config_service.h"
#include "services/kubectl_service.h"
#include "shell/app_theme.h"
#include "shell/provider_scope.h"

#include <QCoroQml>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

void waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Turns the event loop for a while (lets deferred deletions and frames happen).
void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

// CPU time of the calling thread, in ns.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Longest gap between ticks of a 1 ms timer on the GUI thread while it runs, and the CPU time
// the GUI thread itself used in that gap (on a busy machine a gap can also be time the thread
// waited for a core).
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastCpu = 0;
    qint64 worst = 0;
    qint64 worstCpu = 0;
    QTimer tick;
    StallMeter() {
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (now - last > worst) {
                worst = now - last;
                worstCpu = cpu - lastCpu;
            }
            last = now;
            lastCpu = cpu;
        });
    }
    void start() {
        worst = 0;
        worstCpu = 0;
        clock.start();
        last = 0;
        lastCpu = threadCpuNs();
        tick.start();
    }
    double stopMs() {
        tick.stop();
        return double(worst) / 1e6;
    }
};

QCoro::Task<> refreshOnce(AppProvider *provider, int &done) {
    // As the refresh button does: both lists at once.
    auto namespaces = provider->loadNamespaces();
    auto pods = provider->loadPods();
    co_await namespaces;
    co_await pods;
    ++done;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char *name) -> std::optional<int> {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0)
            return std::nullopt;
        return args.value(at + 1).toInt();
    };
    const bool soak = args.contains(QStringLiteral("--soak"));
    int refreshes = qEnvironmentVariableIsSet("QUILLMAR_SOAK_REFRESHES")
                        ? qEnvironmentVariableIntValue("QUILLMAR_SOAK_REFRESHES")
                        : option("--soak").value_or(1000);
    refreshes = std::max(refreshes, 11);
    const int pods = soak ? 0 : option("--pods").value_or(20000);
    const int liveSeconds = option("--live").value_or(0);
    const int churn = liveSeconds > 0 ? option("--churn").value_or(200) : 0;

    QTemporaryDir work;
    const QString kubeconfig = work.filePath(QStringLiteral("kubeconfig"));
    qputenv("KUBECACHEDIR", work.filePath(QStringLiteral("cache")).toUtf8());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    QStringList demoArgs{QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--kubeconfig"), kubeconfig};
    if (pods > 0)
        demoArgs << QStringLiteral("--pods") << QString::number(pods);
    // The demo cluster churns from its start: the first listing already reads a changing list.
    if (churn > 0)
        demoArgs << QStringLiteral("--churn") << QString::number(churn) << QStringLiteral("--seed")
                 << QStringLiteral("7");
    const bool noMetrics = args.contains(QStringLiteral("--no-metrics"));
    if (noMetrics)
        demoArgs << QStringLiteral("--no-metrics");
    demo.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE), demoArgs);
    QByteArray seen;
    waitUntil(
        [&] {
            seen += demo.readAll();
            return seen.contains("listening on");
        },
        120000);
    if (!seen.contains("listening on")) {
        std::fprintf(stderr, "scale bench: the demo cluster did not start\n");
        return 1;
    }
    BenchApplication application(work.path(), kubeconfig);
    if (!application.load())
        return 1;
    QQuickWindow *window = application.window;
    QObject *routerState = application.routerState;
    AppProvider *provider = application.provider;

    // The stall meter runs from the first frame of the home screen (start-up itself is measured
    // elsewhere) until the list shows; the first listing of a big cluster is still under way then.
    StallMeter stalls;
    QElapsedTimer sinceHome;
    bool homeShown = false;
    double firstRowsAfter = -1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!homeShown && routerState->property("page").toString() == QLatin1String("home")) {
                homeShown = true;
                sinceHome.start();
                QTimer::singleShot(0, window, [&stalls] { stalls.start(); });
            }
            if (homeShown && firstRowsAfter < 0 && provider->podCount() > 0)
                firstRowsAfter = double(sinceHome.elapsed()) / 1000.0;
        },
        Qt::DirectConnection);
    const auto listed = [&](int count) {
        return provider->podCount() >= count && !provider->isLoading();
    };

    if (liveSeconds > 0) {
        // Listed (the churn may have taken a few pods away meanwhile), then live.
        waitUntil([&] { return listed(pods * 9 / 10); }, 600000);
        stalls.stopMs();
        settle(300);
        provider->setLive(true);
        waitUntil([&] { return provider->podWatch().isWatching(); }, 60000);
        // A poll whose answer went into the rows leaves them another usage table.
        int polls = 0;
        const void *table = provider->podModel()->usageTable().get();
        if (auto *poller = window->findChild<MetricsPoller *>(QStringLiteral("podMetrics")))
            QObject::connect(poller, &MetricsPoller::polled, poller, [&] {
                const void *now = provider->podModel()->usageTable().get();
                polls += now && now != table ? 1 : 0;
                table = now;
            });
        stalls.start();
        QElapsedTimer churning;
        churning.start();
        double afterTen = -1;
        const QString from = provider->podWatch().resourceVersion();
        while (churning.elapsed() < qint64(liveSeconds) * 1000) {
            settle(200);
            if (afterTen < 0 && churning.elapsed() >= 10000)
                afterTen = procStatusMb("VmRSS");
        }
        const double stall = stalls.stopMs();
        const double atEnd = procStatusMb("VmRSS");
        // The rows and the version they stand for, at one instant (no change waiting to go into
        // the rows), beside the cluster's own list at that version.
        waitUntil([&] { return !provider->podChangesPending(); }, 60000);
        const QString version = provider->podWatch().resourceVersion();
        QList<Pod> shown = provider->pods();
        QProcess kubectl;
        kubectl.setStandardOutputFile(work.filePath(QStringLiteral("truth.json")));
        kubectl.start(QStringLiteral("kubectl"),
                      {QStringLiteral("--kubeconfig"), kubeconfig, QStringLiteral("get"),
                       QStringLiteral("--raw"),
                       QStringLiteral("/api/v1/namespaces/default/pods?resourceVersion=") +
                           version + QStringLiteral("&resourceVersionMatch=Exact")});
        kubectl.waitForFinished(600000);
        QFile truthFile(work.filePath(QStringLiteral("truth.json")));
        truthFile.open(QIODevice::ReadOnly);
        QList<Pod> truth;
        try {
            truth = KubectlService::parsePods(truthFile.readAll(), QDateTime::currentDateTimeUtc());
        } catch (...) {
        }
        for (Pod &pod : shown)
            pod.age.clear();
        for (Pod &pod : truth)
            pod.age.clear();
        qsizetype differing = std::abs(shown.size() - truth.size());
        for (qsizetype i = 0; i < std::min(shown.size(), truth.size()); ++i)
            differing += shown[i] == truth[i] ? 0 : 1;
        std::printf("scale: live, %d pods, churn %d changes/s for %d s: versions %s -> %s, "
                    "%lld pod watch lines not events\n",
                    pods, churn, liveSeconds, qPrintable(from), qPrintable(version),
                    qlonglong(provider->podWatch().malformedLines()));
        std::printf("scale: live: longest GUI-thread stall %.1f ms, %.1f ms of it on the GUI "
                    "thread's CPU, %d polls of the pods' usage merged%s (target <= 16 ms)\n",
                    stall, double(stalls.worstCpu) / 1e6, polls,
                    noMetrics ? " (the cluster has no metrics API)" : "");
        std::printf("scale: live: RSS after 10 s %.1f MB, at the end %.1f MB: %+.1f MB (target "
                    "within +-5 MB)\n",
                    afterTen, atEnd, atEnd - afterTen);
        std::printf("scale: live: %lld rows shown, the cluster lists %lld at version %s: %s\n",
                    qlonglong(shown.size()), qlonglong(truth.size()), qPrintable(version),
                    differing == 0 ? "equal field by field"
                                   : qPrintable(QStringLiteral("%1 rows differ").arg(differing)));
    } else if (!soak) {
        waitUntil([&] { return listed(pods); }, 600000);
        const double stall = stalls.stopMs();
        const double listedAfter = double(sinceHome.elapsed()) / 1000.0;
        settle(300); // the frame that shows the rows
        const double rss = procStatusMb("VmRSS");
        const double peak = procStatusMb("VmHWM");
        // The size of what kubectl prints, written to a file so that it never enters this process.
        QProcess kubectl;
        kubectl.setStandardOutputFile(work.filePath(QStringLiteral("pods.json")));
        kubectl.start(QStringLiteral("kubectl"),
                      {QStringLiteral("--kubeconfig"), kubeconfig, QStringLiteral("get"),
                       QStringLiteral("pods"), QStringLiteral("-o"), QStringLiteral("json")});
        kubectl.waitForFinished(600000);
        const double outputMb =
            double(QFileInfo(work.filePath(QStringLiteral("pods.json"))).size()) / 1048576.0;
        std::printf("scale: %d pods shown (kubectl printed %.1f MB)\n", provider->podCount(),
                    outputMb);
        std::printf("scale: the first rows shown %.2f s after the home screen's first frame "
                    "(target <= 1.0 s)\n",
                    firstRowsAfter);
        std::printf("scale: the whole list shown %.2f s after the home screen's first frame "
                    "(target <= 5 s for 50,000 pods)\n",
                    listedAfter);
        std::printf("scale: longest GUI-thread stall during the first listing: %.1f ms, %.1f ms of "
                    "it on the GUI thread's CPU (target <= 50 ms)\n",
                    stall, double(stalls.worstCpu) / 1e6);
        std::printf("scale: RSS once the list shows: %.1f MB (target <= 150 MB)\n", rss);
        std::printf("scale: peak RSS during the listing: %.1f MB (target <= %.1f MB: kubectl's "
                    "output + 150 MB)\n",
                    peak, outputMb + 150.0);
    } else {
        waitUntil([&] { return homeShown && listed(1); }, 120000);
        stalls.stopMs();
        double afterTenth = -1;
        QElapsedTimer took;
        took.start();
        for (int i = 1; i <= refreshes; ++i) {
            int done = 0;
            refreshOnce(provider, done);
            waitUntil([&] { return done == 1; }, 120000);
            if (i == 10) {
                settle(200);
                afterTenth = procStatusMb("VmRSS");
            }
        }
        settle(200);
        const double afterLast = procStatusMb("VmRSS");
        std::printf("scale: RSS after the 10th refresh %.1f MB, after the %dth %.1f MB: %+.1f MB "
                    "(target within +-5 MB; %.0f s)\n",
                    afterTenth, refreshes, afterLast, afterLast - afterTenth,
                    double(took.elapsed()) / 1000.0);
    }
    demo.terminate();
    demo.waitForFinished(10000);
    return 0;
}
