// Pod usage at scale: the demo cluster with 50,000 generated pods (--pods N changes it), the
// real kubectl, the real pod list in a window (software renderer, drawn on the GUI thread) and
// the metrics poller. Prints, each beside its target: the requests per refresh (the demo
// cluster's own request log), the parse of one answer (on a worker) and its merge into the rows
// (on the GUI thread), the longest GUI-thread stall over refreshes in the server's order and
// sorted by CPU, and the growth of the RSS from before the first refresh.
// Prints figures only; nothing is asserted.
#include "bench_app.h"
#include "metrics/metrics_poller.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "providers/list_filter_model.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"
#include "services/kubectl_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

const char *kWindow = R"(
import QtQuick
import Quillmar

Window {
    id: root
    required property HomeScreenState state
    readonly property MetricsPoller poller: podMetrics
    readonly property ListFilterModel filter: pods.filterModel
    width: 600
    height: 900
    visible: true
    MetricsPoller {
        id: podMetrics
        provider: root.state.provider
    }
    PodList {
        id: pods
        anchors.fill: parent
        provider: root.state.provider
        homeState: root.state
        metrics: podMetrics
    }
}
)";

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done> bool waitUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        runFor(5);
    return done();
}

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments();
    int pods = 50000;
    if (const qsizetype at = args.indexOf(QStringLiteral("--pods")); at > 0 && at + 1 < args.size())
        pods = args[at + 1].toInt();
    constexpr int kRefreshes = 6; // in each order

    QTemporaryDir work;
    const QString kubeconfig = work.filePath(QStringLiteral("kubeconfig"));
    qputenv("KUBECACHEDIR", work.filePath(QStringLiteral("cache")).toUtf8());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
               {QStringLiteral("--kubeconfig"), kubeconfig, QStringLiteral("--pods"),
                QString::number(pods), QStringLiteral("--verbose")});
    QByteArray log;
    const auto requests = [&] {
        log += demo.readAll();
        return log.count("GET /apis/metrics.k8s.io/");
    };
    if (!waitUntil(
            [&] {
                requests();
                return log.contains("listening on");
            },
            120000)) {
        std::fprintf(stderr, "metrics bench: the demo cluster did not start\n");
        return 1;
    }
    QFile config(work.filePath(QStringLiteral("config.yaml")));
    config.open(QIODevice::WriteOnly);
    config.write("kube-configs:\n  - name: \"bench\"\n    path: \"" + kubeconfig.toUtf8() + "\"\n");
    config.close();
    const QString dir = work.path();
    AppProvider provider(
        std::make_unique<ConfigService>([dir] { return dir; }, [dir] { return dir; }));
    QCoro::waitFor(provider.initialize());
    HomeScreenState state;
    state.setProvider(&provider);
    if (!waitUntil([&] { return provider.podCount() >= pods && !provider.isLoading(); }, 600000)) {
        std::fprintf(stderr, "metrics bench: %d of %d pods listed\n", provider.podCount(), pods);
        return 1;
    }

    // The answer itself, read once as the poller's run reads it: parse and merge apart.
    QProcess kubectl;
    kubectl.start(QStringLiteral("kubectl"),
                  {QStringLiteral("--kubeconfig"), kubeconfig, QStringLiteral("get"),
                   QStringLiteral("--raw"),
                   KubectlService::metricsPath(QStringLiteral("default"))});
    kubectl.waitForFinished(120000);
    const QByteArray answer = kubectl.readAllStandardOutput();
    QElapsedTimer parseClock;
    parseClock.start();
    const auto parsed =
        std::make_shared<const PodUsageMap>(KubectlService::parsePodMetrics(answer));
    const double parseMs = double(parseClock.nsecsElapsed()) / 1e6;
    qsizetype reported = 0;
    for (const auto &ns : *parsed)
        reported += ns.size();

    QQmlApplicationEngine engine;
    const std::unique_ptr<QObject> window = bench::createWindow(engine, kWindow, state);
    if (!window)
        return 1;
    auto *poller = window->property("poller").value<MetricsPoller *>();
    auto *filter = window->property("filter").value<ListFilterModel *>();
    runFor(1000);
    const double rssBefore = procStatusMb("VmRSS");

    // The merge alone, as the poller's run takes it (the rows had no usage: every row changes):
    // the rows' keys on the GUI thread, the match (a worker's part, timed here), the figures
    // into the rows on the GUI thread; then gone again, so that the poller's refreshes start
    // from nothing.
    QElapsedTimer mergeClock;
    mergeClock.start();
    UsageKeys keys = provider.podModel()->usageKeys();
    const double keysMs = double(mergeClock.nsecsElapsed()) / 1e6;
    mergeClock.restart();
    UsageMatch match = matchUsage(*parsed, keys);
    const double matchMs = double(mergeClock.nsecsElapsed()) / 1e6;
    keys = {};
    mergeClock.restart();
    provider.podModel()->setUsage(std::move(match));
    const double figuresMs = double(mergeClock.nsecsElapsed()) / 1e6;
    provider.podModel()->clearUsage();
    runFor(300);

    int refreshes = 0;
    QObject::connect(poller, &MetricsPoller::polled, [&refreshes] { ++refreshes; });
    poller->setInterval(std::chrono::milliseconds(1500));
    const int requestsBefore = requests();
    bench::StallMeter stalls;
    poller->setActive(true);
    waitUntil([&] { return refreshes >= kRefreshes; }, 600000);
    runFor(300);
    const bench::StallMeter::Stall stallPlain = stalls.takeWorst();
    filter->setSortDescending(true);
    filter->setSortRole(QStringLiteral("cpu"));
    runFor(300);
    stalls.takeWorstMs(); // the user's own sort is not a refresh
    waitUntil([&] { return refreshes >= 2 * kRefreshes; }, 600000);
    runFor(300);
    const bench::StallMeter::Stall stallSorted = stalls.takeWorst();
    poller->setActive(false);
    runFor(500);
    const int asked = requests() - requestsBefore;
    const double rssAfter = procStatusMb("VmRSS");

    std::printf("metrics: %d pods listed, %lld reported by the metrics API (%.1f MB of JSON)\n",
                provider.podCount(), static_cast<long long>(reported), double(answer.size()) / 1e6);
    std::printf("metrics: requests per refresh: %.2f (%d requests, %lld refreshes; target: 1)\n",
                double(asked) / double(refreshes), asked, static_cast<long long>(refreshes));
    std::printf("metrics: parse of one answer: %.1f ms (on a worker, off the GUI thread)\n",
                parseMs);
    std::printf("metrics: merge into the rows: %.1f ms on the GUI thread (the rows' keys %.1f ms, "
                "their figures %.1f ms; the match, %.1f ms, on a worker; target: <= 16 ms)\n",
                keysMs + figuresMs, keysMs, figuresMs, matchMs);
    std::printf("metrics: longest GUI-thread stall over %d refreshes: %.1f ms, %.1f ms of it on "
                "the GUI thread's CPU (target: <= 16 ms)\n",
                kRefreshes, stallPlain.ms, stallPlain.cpuMs);
    std::printf("metrics: longest GUI-thread stall over %d refreshes sorted by CPU: %.1f ms, "
                "%.1f ms of it on the GUI thread's CPU (target: <= 16 ms)\n",
                kRefreshes, stallSorted.ms, stallSorted.cpuMs);
    std::printf("metrics: RSS growth: %.1f MB (%.0f MB before, %.0f MB after; target: <= 20 MB)\n",
                rssAfter - rssBefore, rssBefore, rssAfter);
    demo.terminate();
    demo.waitForFinished(15000);
    return 0;
}
