// Logs that are hostile by size, in the real log area (software renderer, drawn on the GUI
// thread) over the real home screen state, each case in a fresh process:
//   --line-mb N     a fetch whose log holds one line of N MB (its fourth line, in view; words,
//                   escape sequences and control characters in it) among 1,000 ordinary lines:
//                   time until the lines are drawn, the longest GUI-thread stall on the way, then
//                   the stall of a chip press and of a find keystroke over that text, and RSS
//   --stream-mb N   following a stream that writes one line of N MB between ordinary lines
//   --no-newline S  following a stream that writes bytes and never a line break, for S seconds:
//                   RSS along the way, whether following ended and what the user was told
//   --no-wrap       any of these with wrap off (each line one row, scrolled sideways)
// A stand-in kubectl prints the text; it ignores --limit-bytes, as a server or a kubectl that does
// not honour it would. A watchdog gives up after --deadline seconds (default 30) and says the GUI
// thread was still busy. Prints figures only; nothing is asserted.
#include "bench_app.h"
#include "logs/log_find_state.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// BENCH_LINE_MB: the fetch holds a line of that many MB as its fourth line;
// BENCH_STREAM: "line:N" follows with a line of N MB after the tail, "noline" follows with bytes
// and no line break, forever.
// clang-format off
const char *kKubectl = R"PY(#!/usr/bin/env python3
import os, sys, time

def line(n):
    k = n % 4
    if k == 0: return f"2024-01-15T10:00:00.{n}Z INFO  [exec-{n % 7}] c.e.api.UserController - GET /api/users/{n} 200 12ms"
    if k == 1: return f"[2024-01-15 10:00:00] ERROR Failed to connect to database: connection refused (attempt {n})"
    if k == 2: return f"10:00:00 DEBUG cache hit key=user:{n} ttl=300s"
    return f"2024-01-15 10:00:00.123 WARN  Retrying request id={n} after timeout"

def long_line(mb):
    piece = "payload k=v \x1b[31mERROR\x1b[0m segment\r\x07 \u202e" + "x" * 60 + " "
    body = piece * (mb * 1048576 // len(piece.encode()) + 1)
    return "2024-01-15T10:00:01Z WARN huge " + body[: mb * 1048576]

args = sys.argv[1:]
if "get" in args:
    print('{"apiVersion":"v1","kind":"List","items":[]}')
    sys.exit(0)
out = sys.stdout
mb = int(os.environ.get("BENCH_LINE_MB", "0"))
stream = os.environ.get("BENCH_STREAM", "")
text = [line(i) for i in range(1, 1001)]
if mb and "-f" not in args:
    text.insert(3, long_line(mb))
out.write("".join(t + "\n" for t in text))
out.flush()
if "-f" not in args:
    sys.exit(0)
try:
    if stream == "noline":
        chunk = "a" * 65536
        while True:
            out.write(chunk)
            out.flush()
    if stream.startswith("line:"):
        time.sleep(0.3)
        out.write(long_line(int(stream[5:])) + "\n")
        out.flush()
    n = 1000
    while True:
        out.write("".join(line(n + k) + "\n" for k in range(1, 11)))
        out.flush()
        n += 10
        time.sleep(0.05)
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
    property alias area: area
    width: 1100
    height: 800
    visible: true
    LogArea {
        id: area
        anchors.fill: parent
        session: root.state.logSession
    }
}
)";

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gives up on a GUI thread that does not come back: says what was under way, and ends the
// process (the GUI thread cannot be asked to).
class Watchdog {
public:
    explicit Watchdog(int seconds) : m_seconds(seconds) {
        m_thread = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
            while (std::chrono::steady_clock::now() < end) {
                if (m_done.load())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            std::printf("%s: GUI thread still busy after %d s (gave up)%s\n", m_step.load(),
                        m_seconds, m_note.load());
            std::printf("%s: RSS %.0f MB, peak RSS %.0f MB\n", m_step.load(), procStatusMb("VmRSS"),
                        procStatusMb("VmHWM"));
            std::fflush(stdout);
            _exit(0);
        });
    }
    ~Watchdog() {
        m_done = true;
        m_thread.join();
    }
    void step(const char *what, const char *note = "") {
        m_step = what;
        m_note = note;
    }

private:
    int m_seconds;
    std::atomic<bool> m_done{false};
    std::atomic<const char *> m_step{"start"};
    std::atomic<const char *> m_note{""};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : -1;
    };
    const int lineMb = option("--line-mb");
    const int streamMb = option("--stream-mb");
    const int noNewlineSeconds = option("--no-newline");
    const int deadline = option("--deadline") > 0 ? option("--deadline") : 30;
    const bool noWrap = args.contains(QStringLiteral("--no-wrap"));

    if (lineMb > 0)
        qputenv("BENCH_LINE_MB", QByteArray::number(lineMb));
    if (streamMb > 0)
        qputenv("BENCH_STREAM", "line:" + QByteArray::number(streamMb));
    if (noNewlineSeconds > 0)
        qputenv("BENCH_STREAM", "noline");
    const StandInKubectl kubectl(kKubectl);
    const QString dir = kubectl.dir();
    AppProvider provider(
        std::make_unique<ConfigService>([dir] { return dir; }, [dir] { return dir; }));
    QCoro::waitFor(provider.initialize());
    HomeScreenState state;
    state.setProvider(&provider);
    if (noWrap)
        state.logView()->toggleWrap();
    const char *wrapping = noWrap ? "wrap off" : "wrap on";
    QStringList told;
    QObject::connect(&state, &HomeScreenState::snackBar,
                     [&told](const QString &text, const QString &) { told.append(text); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(&state)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *find =
        window->property("area").value<QQuickItem *>()->property("find").value<LogFind *>();
    (void)window->grabWindow();

    Watchdog watchdog(deadline);
    bench::StallMeter stalls;
    QElapsedTimer clock;
    Pod pod;
    pod.name = QStringLiteral("bench-1");
    pod.status = QStringLiteral("Running");

    if (lineMb > 0) {
        watchdog.step("fetch", " while the log with the long line was shown");
        (void)stalls.takeWorstMs();
        clock.start();
        state.selectPod(pod);
        while (state.isLoadingLogs() || !state.logs())
            runFor(5);
        (void)window->grabWindow(); // the frame that draws the lines in view
        const double shownMs = double(clock.elapsed());
        runFor(200);
        const double fetchStall = stalls.takeWorstMs();
        std::printf(
            "fetch (%s): %d MB line: lines drawn after %.0f ms, longest GUI-thread stall %.1f "
            "ms (target <= 50 ms)\n",
            wrapping, lineMb, shownMs, fetchStall);

        watchdog.step("chip", " after a chip press");
        (void)stalls.takeWorstMs();
        state.logView()->toggleLogLevel(QStringLiteral("warning")); // the long line is WARN
        (void)window->grabWindow();
        runFor(100);
        std::printf(
            "fetch (%s): %d MB line: chip press, longest GUI-thread stall %.1f ms (target <= "
            "50 ms)\n",
            wrapping, lineMb, stalls.takeWorstMs());

        watchdog.step("find", " after a find keystroke");
        (void)stalls.takeWorstMs();
        find->setActive(true);
        find->setPattern(QStringLiteral("segment"));
        (void)window->grabWindow();
        runFor(100);
        std::printf(
            "fetch (%s): %d MB line: find keystroke (%d matches%s), longest GUI-thread stall "
            "%.1f ms (target <= 50 ms)\n",
            wrapping, lineMb, find->count(), find->capped() ? "+" : "", stalls.takeWorstMs());
        std::printf("fetch (%s): %d MB line: RSS %.0f MB, peak RSS %.0f MB%s%s\n", wrapping, lineMb,
                    procStatusMb("VmRSS"), procStatusMb("VmHWM"),
                    told.isEmpty() ? "" : "; told: ", qPrintable(told.join(QStringLiteral(" / "))));
        return 0;
    }

    // Following: the plain fetch first, then the stream.
    state.selectPod(pod);
    while (state.isLoadingLogs() || !state.logs())
        runFor(5);
    (void)window->grabWindow();
    if (streamMb > 0) {
        watchdog.step("stream", " while the followed long line was shown");
        (void)stalls.takeWorstMs();
        clock.start();
        state.logSession()->toggleFollow();
        const qsizetype before = state.logs()->size();
        // The tail replaces the text, then the long line arrives.
        while (clock.elapsed() < 3000 &&
               (state.logs()->size() < before + qsizetype(streamMb) * 1048576 / 2) &&
               state.logSession()->isFollowing())
            runFor(5);
        (void)window->grabWindow();
        const double arrivedMs = double(clock.elapsed());
        runFor(1000); // lines keep coming after it
        std::printf(
            "follow (%s): %d MB line: arrived and drawn after %.0f ms, longest GUI-thread stall "
            "%.1f ms (target <= 50 ms), still following: %s\n",
            wrapping, streamMb, arrivedMs, stalls.takeWorstMs(),
            state.logSession()->isFollowing() ? "yes" : "no");
        std::printf("follow (%s): %d MB line: RSS %.0f MB, peak RSS %.0f MB%s%s\n", wrapping,
                    streamMb, procStatusMb("VmRSS"), procStatusMb("VmHWM"),
                    told.isEmpty() ? "" : "; told: ", qPrintable(told.join(QStringLiteral(" / "))));
        state.logSession()->toggleFollow();
        return 0;
    }
    if (noNewlineSeconds > 0) {
        watchdog.step("no-newline", " while following a stream without line breaks");
        (void)stalls.takeWorstMs();
        clock.start();
        state.logSession()->toggleFollow();
        QStringList samples;
        qint64 endedAt = -1;
        for (int second = 1; second <= noNewlineSeconds; ++second) {
            runFor(1000);
            samples.append(QString::number(procStatusMb("VmRSS"), 'f', 0));
            if (!state.logSession()->isFollowing() && endedAt < 0)
                endedAt = clock.elapsed();
        }
        std::printf("no-newline (%s): RSS each second (MB): %s (target: bounded)\n", wrapping,
                    qPrintable(samples.join(u' ')));
        std::printf("no-newline (%s): longest GUI-thread stall %.1f ms (target <= 50 ms), peak RSS "
                    "%.0f MB\n",
                    wrapping, stalls.takeWorstMs(), procStatusMb("VmHWM"));
        if (endedAt >= 0)
            std::printf("no-newline (%s): following stopped after %.1f s; told: %s\n", wrapping,
                        double(endedAt) / 1000.0, qPrintable(told.join(QStringLiteral(" / "))));
        else
            std::printf("no-newline (%s): still following after %d s\n", wrapping,
                        noNewlineSeconds);
        if (state.logSession()->isFollowing())
            state.logSession()->toggleFollow();
        return 0;
    }
    std::fprintf(stderr, "usage: --line-mb N | --stream-mb N | --no-newline SECONDS\n");
    return 2;
}
