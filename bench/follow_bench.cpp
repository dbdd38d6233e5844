// Following a pod's log in the log area: a stand-in kubectl prints the 1,000-line tail, then a
// steady 200 lines per second of realistic log lines. The real home screen state, log lines,
// find and log area (software renderer, drawn on the GUI thread) follow it. Prints the longest
// GUI-thread stall while lines stream in, and RSS once the 10,000-line buffer is full against
// RSS at the end.
#include "bench_app.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"
#include "stand_in_kubectl.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// The log for the bench: a plain fetch prints the tail; a follow prints the tail and then 10
// lines every 50 ms (paced by the clock, not by the sleeps) until it is ended.
// clang-format off
const QByteArray kKubectl = QByteArray(kPythonLogPrinter) + R"PY(
out.write("".join(line(i) + "\n" for i in range(1, 1001)))
out.flush()
if "-f" not in args:
    sys.exit(0)
n = 1000
start = time.monotonic()
batches = 0
try:
    while True:
        out.write("".join(line(n + k) + "\n" for k in range(1, 11)))
        out.flush()
        n += 10
        batches += 1
        time.sleep(max(0.0, start + batches * 0.05 - time.monotonic()))
except (BrokenPipeError, KeyboardInterrupt):
    pass
)PY";
// clang-format on

const char *kWindow = R"(
import QtQuick
import Quillmar

Window {
    id: root
    required property HomeScreenState state
    width: 900
    height: 700
    visible: true
    LogArea {
        anchors.fill: parent
        session: root.state.logSession
    }
}
)";

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
        at > 0 && at + 1 < args.size())
        seconds = args[at + 1].toInt();
    // --fields: the same in the fields view (records shown as their fields as they arrive).
    const bool fields = args.contains(QStringLiteral("--fields"));

    const StandInKubectl kubectl(kKubectl);
    const QString dir = kubectl.dir();
    AppProvider provider(
        std::make_unique<ConfigService>([dir] { return dir; }, [dir] { return dir; }));
    QCoro::waitFor(provider.initialize());
    HomeScreenState state;
    state.setProvider(&provider);
    if (fields)
        state.logView()->toggleFieldsView();

    QQmlApplicationEngine engine;
    const std::unique_ptr<QObject> window = bench::createWindow(engine, kWindow, state);
    if (!window)
        return 1;

    Pod pod;
    pod.name = QStringLiteral("bench-1");
    pod.status = QStringLiteral("Running");
    state.selectPod(pod);
    QEventLoop loop;
    const auto runFor = [&loop](int ms) {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    while (state.isLoadingLogs())
        runFor(20);

    QElapsedTimer clock;
    clock.start();
    bench::StallMeter stalls(false);

    state.logSession()->toggleFollow();
    // The tail replaces the fetched text first (a whole rebuild, as a chip press does); the
    // stall is measured from then on, while lines stream in.
    const quint64 tailRevision = state.logSession()->logsRevision();
    while (state.logSession()->logsRevision() == tailRevision)
        runFor(5);
    runFor(100);
    stalls.setMeasuring(true);
    const qint64 streamStart = clock.elapsed();
    const qsizetype linesAtStart = state.logs()->count(u'\n');
    qint64 fullAt = -1;
    double rssFull = 0;
    qsizetype arrived = 0;
    qsizetype previousCount = linesAtStart;
    qint64 windowStart = clock.elapsed();
    double overall = 0;
    while (clock.elapsed() - streamStart < qint64(seconds) * 1000) {
        runFor(250);
        // The longest stall of each 5 s, to see whether it grows with the text.
        if (clock.elapsed() - windowStart >= 5000) {
            const double worst = stalls.takeWorstMs();
            std::fprintf(stderr, "follow: %5.0f s, %6lld lines: longest stall %.1f ms\n",
                         double(clock.elapsed() - streamStart) / 1000.0,
                         static_cast<long long>(state.logs()->count(u'\n')), worst);
            overall = std::max(overall, worst);
            windowStart = clock.elapsed();
        }
        const qsizetype count = state.logs()->count(u'\n');
        arrived += count >= previousCount ? count - previousCount : 0;
        if (count >= logview::kFollowLineCap && fullAt < 0) {
            fullAt = clock.elapsed() - streamStart;
            runFor(2000); // what the first full batches allocate settles
            rssFull = procStatusMb("VmRSS");
        }
        previousCount = count;
    }
    const double worst = std::max(overall, stalls.worstMs());
    const double elapsed = double(clock.elapsed() - streamStart) / 1000.0;
    const double rssEnd = procStatusMb("VmRSS");
    stalls.stop();
    const bool following = state.logSession()->isFollowing();
    state.logSession()->toggleFollow();

    // The rate until the buffer is full (the count stays at the cap after that).
    const double growing = fullAt > 0 ? double(fullAt) / 1000.0 : elapsed;
    std::printf(
        "follow: streamed %.0f s at %.0f lines/s (buffer %lld lines, full after %.0f s)%s\n",
        elapsed, double(arrived) / growing, static_cast<long long>(logview::kFollowLineCap),
        double(fullAt) / 1000.0, following ? "" : " [stream ended early]");
    std::printf("follow: longest GUI-thread stall while following: %.1f ms (target: <= 16 ms)\n",
                worst);
    if (fullAt < 0) {
        std::printf("follow: RSS once the buffer is full: not reached in %d s (run longer)\n",
                    seconds);
    } else {
        std::printf("follow: RSS once the buffer is full %.1f MB, after %.0f s more %.1f MB: "
                    "%+.1f MB (target: flat, within +-5 MB)\n",
                    rssFull, elapsed - double(fullAt) / 1000.0 - 2.0, rssEnd, rssEnd - rssFull);
    }
    return 0;
}
