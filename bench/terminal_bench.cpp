// The terminal in a window (TerminalView, software renderer on the GUI thread, as the other
// window benches draw):
//   --mode flood [--ansi]: a session running `cat` of 20 MB of plain log text (or 5 MB of
//     ANSI-coloured text), generated into a temporary directory. Prints MB/s parsed and drawn
//     (from start until the frame after the program's end), the longest GUI-thread stall and RSS
//     at the end.
//   --mode parse: the same bytes through the screen alone, and through libvterm's own screen
//     (the old path).
//   --mode echo: the demo cluster and a pod shell through the real kubectl; N single characters
//     typed one at a time through the item's key handling, each timed from the key until the
//     screen shows it and until the next frame is rendered. Prints the median and the worst.
// bench_app.h holds the stall meter; its home screen state needs the provider.
#include "providers/app_provider.h"

#include "bench_app.h"
#include "proc_status.h"
#include "shell/app_theme.h"
#include "terminal/pod_shell.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

const char *kWindow = R"(
import QtQuick
import Quillmar

Window {
    id: root
    required property TerminalSession session
    width: 1000
    height: 700
    visible: true
    TerminalView {
        anchors.fill: parent
        session: root.session
    }
}
)";

constexpr double kMB = 1024.0 * 1024.0;

// Runs the event loop until `done` or the timeout; false on the timeout. It sleeps between
// events as the application's own loop does (a timer wakes it to look at the clock).
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Log-like lines of printable ASCII, about 110 bytes each, up to `bytes`.
QByteArray plainText(qsizetype bytes) {
    static const char *levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    static const char *words[] = {"request", "handled", "upstream", "cache", "miss", "user",
                                  "latency", "bytes",   "retry",    "pool",  "open", "closed"};
    QRandomGenerator random(42);
    QByteArray out;
    out.reserve(bytes + 256);
    for (qint64 n = 0; out.size() < bytes; ++n) {
        out += "2024-01-04T22:00:" + QByteArray::number(10 + n % 50) + "." +
               QByteArray::number(100000 + n % 900000) + "Z " + levels[n % 4] + " svc-" +
               QByteArray::number(n % 17) + " ";
        while (out.size() % 110 > 8)
            out += QByteArray(words[random.bounded(12)]) + ' ';
        out += "id=" + QByteArray::number(n) + '\n';
    }
    return out;
}

// The same kind of lines with colours as programs print them: 16 and 256 colours, bold, reset.
QByteArray ansiText(qsizetype bytes) {
    static const char *levels[] = {"\x1b[32mINFO\x1b[0m ", "\x1b[2;37mDEBUG\x1b[0m",
                                   "\x1b[1;33mWARN\x1b[0m ", "\x1b[1;31;47mERROR\x1b[0m"};
    QRandomGenerator random(7);
    QByteArray out;
    out.reserve(bytes + 256);
    for (qint64 n = 0; out.size() < bytes; ++n) {
        out += "\x1b[38;5;" + QByteArray::number(n % 256) +
               "m2024-01-04T22:00:" + QByteArray::number(10 + n % 50) + "\x1b[0m " + levels[n % 4] +
               " \x1b[36msvc-" + QByteArray::number(n % 17) + "\x1b[0m ";
        for (int w = 0; w < 8; ++w) {
            out += "\x1b[" + QByteArray::number(30 + random.bounded(8)) + "m";
            out += QByteArray("word") + char('a' + random.bounded(26)) + "\x1b[0m ";
        }
        out += "\x1b[1mid=" + QByteArray::number(n) + "\x1b[0m\r\n";
    }
    return out;
}

struct Window {
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
    qint64 frames = 0;
    qint64 lastFrameNs = 0;
    QElapsedTimer clock;
};

bool showWindow(Window &w, TerminalSession *session) {
    w.engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&w.engine);
    component.setData(kWindow, QUrl());
    w.object.reset(component.createWithInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue<QObject *>(session)}}));
    w.window = qobject_cast<QQuickWindow *>(w.object.get());
    if (!w.window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    w.clock.start();
    QObject::connect(w.window, &QQuickWindow::frameSwapped, w.window, [&w] {
        ++w.frames;
        w.lastFrameNs = w.clock.nsecsElapsed();
    });
    return waitUntil([&w] { return w.frames > 0; }, 10000);
}

// The last line with text on the screen.
QString lastLineShown(const TerminalScreen &screen) {
    for (int i = screen.lineCount() - 1; i >= 0; --i) {
        const QString text = screen.line(i).text();
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

// The old path, for the figure beside ours: libvterm's own screen, its scrolled-off lines read
// cell by cell into a bounded scrollback as the screen did before it kept its own cells.
double libvtermScreenMBps(const QByteArray &bytes, int cols, int rows) {
    struct Sink {
        VTermScreen *screen = nullptr;
        std::deque<std::vector<VTermScreenCell>> lines;
    } sink;
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    sink.screen = vterm_obtain_screen(vt);
    static const VTermScreenCallbacks callbacks = {
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        [](int n, const VTermScreenCell *cells, void *user) {
            auto *s = static_cast<Sink *>(user);
            s->lines.emplace_back(cells, cells + n);
            if (s->lines.size() > size_t(TerminalScreen::defaultScrollbackLines))
                s->lines.pop_front();
            return 1;
        },
        nullptr,
    };
    vterm_screen_set_callbacks(sink.screen, &callbacks, &sink);
    vterm_screen_set_damage_merge(sink.screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(sink.screen, 1);
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < bytes.size(); at += 64 * 1024) {
        const qsizetype n = std::min<qsizetype>(64 * 1024, bytes.size() - at);
        vterm_input_write(vt, bytes.constData() + at, size_t(n));
        vterm_screen_flush_damage(sink.screen);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    vterm_free(vt);
    return double(bytes.size()) / kMB / seconds;
}

// Parsing alone, through our screen, in the same chunks as the terminal reads them.
double screenMBps(const QByteArray &bytes, int cols, int rows) {
    TerminalScreen screen(cols, rows);
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < bytes.size(); at += 64 * 1024)
        screen.feed(QByteArray::fromRawData(bytes.constData() + at,
                                            std::min<qsizetype>(64 * 1024, bytes.size() - at)));
    return double(bytes.size()) / kMB / (double(clock.nsecsElapsed()) / 1e9);
}

struct Case {
    const char *name;
    QByteArray bytes;
};

Case floodCase(bool ansi) {
    return ansi ? Case{"5 MB ANSI-coloured text", ansiText(5 * 1024 * 1024)}
                : Case{"20 MB plain text", plainText(20 * 1024 * 1024)};
}

// The window's size in cells (1000 x 700 in the theme's font), as the flood's view gives it.
constexpr int kCols = 127;
constexpr int kRows = 36;

// Parsing alone, through our screen and through the old path, in a process of its own so that
// the floods' RSS holds only the terminal.
int parse() {
    for (const bool ansi : {false, true}) {
        const Case c = floodCase(ansi);
        const double parsed = screenMBps(c.bytes, kCols, kRows);
        const double old = libvtermScreenMBps(c.bytes, kCols, kRows);
        std::printf("terminal: parsing %s alone (%dx%d cells): %.1f MB/s (libvterm's own screen, "
                    "the old path: %.1f MB/s)\n",
                    c.name, kCols, kRows, parsed, old);
    }
    return 0;
}

int flood(const QString &dir, bool ansi) {
    const double rssBefore = procStatusMb("VmRSS");
    Case c = floodCase(ansi);
    const QString path = QDir(dir).filePath(QStringLiteral("flood.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(c.bytes) != c.bytes.size())
        return 1;
    file.close();
    const double mb = double(c.bytes.size()) / kMB;
    // Every line ends with its number: the last one shows once all was parsed.
    const qsizetype id = c.bytes.lastIndexOf("id=");
    qsizetype idEnd = id + 3;
    while (idEnd < c.bytes.size() && std::isdigit(uchar(c.bytes[idEnd])))
        ++idEnd;
    const QString lastId = QString::fromLatin1(c.bytes.mid(id, idEnd - id));
    c.bytes = QByteArray(); // only the session holds what it reads

    auto session = std::make_unique<TerminalSession>(QStringList{QStringLiteral("cat"), path});
    Window w;
    if (!showWindow(w, session.get()))
        return 1;
    bench::StallMeter stalls;
    stalls.takeWorstMs();
    const qint64 framesBefore = w.frames;
    const qint64 startNs = w.clock.nsecsElapsed();
    if (!session->start())
        return 1;
    if (!waitUntil([&] { return session->hasEnded(); }, 600000))
        return 1;
    const qint64 endedNs = w.clock.nsecsElapsed();
    // Drawn: the first frame after the program's last output was parsed.
    waitUntil([&] { return w.lastFrameNs > endedNs; }, 5000);
    const double seconds = double(w.lastFrameNs - startNs) / 1e9;
    const double worst = stalls.takeWorstMs();
    stalls.stop();
    const TerminalScreen &screen = *session->screen();
    const bool complete = lastLineShown(screen).endsWith(lastId);
    std::printf("terminal: flood of %s (%dx%d cells): %.1f MB/s parsed and drawn "
                "(target: >= 20 MB/s), %lld frames in %.2f s%s\n",
                c.name, screen.cols(), screen.rows(), mb / seconds,
                static_cast<long long>(w.frames - framesBefore), seconds,
                complete ? "" : " [LAST LINE NOT SHOWN]");
    std::printf("terminal: flood of %s: longest GUI-thread stall %.1f ms (target: <= 16 ms)\n",
                c.name, worst);
    std::printf(
        "terminal: flood of %s: RSS at the end %.1f MB (%.1f MB at the start), peak %.1f MB, "
        "with %d lines of scrollback (bounded by its %d lines)\n",
        c.name, procStatusMb("VmRSS"), rssBefore, procStatusMb("VmHWM"), screen.scrollbackCount(),
        TerminalScreen::defaultScrollbackLines);
    std::fflush(stdout);
    session.reset();
    QFile::remove(path);
    return 0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1) + 0.5)];
}

int echo(const QString &dir, int count) {
    const QString kubeconfig = QDir(dir).filePath(QStringLiteral("kubeconfig"));
    qputenv("KUBECACHEDIR", QDir(dir).filePath(QStringLiteral("cache")).toLocal8Bit());
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--kubeconfig"),
                  kubeconfig});
    QByteArray said;
    if (!waitUntil(
            [&] {
                said += server.readAll();
                return said.contains("listening on") || server.state() == QProcess::NotRunning;
            },
            60000) ||
        !said.contains("listening on")) {
        std::fprintf(stderr, "the demo cluster did not start: %s\n", said.constData());
        return 1;
    }

    std::unique_ptr<TerminalSession> session(
        createPodShellSession({QStringLiteral("web-frontend-7d9f8b6c4-x2k9p"),
                               QStringLiteral("default"), std::nullopt, kubeconfig}));
    Window w;
    if (!showWindow(w, session.get()))
        return 1;
    auto *item = w.window->findChild<QQuickItem *>(QStringLiteral("terminalItem"));
    if (!item) {
        std::fprintf(stderr, "no terminal item in the window\n");
        return 1;
    }
    TerminalScreen *screen = session->screen();
    if (!session->start())
        return 1;

    const auto cursorLine = [screen] { return screen->screenLine(screen->cursorRow()).text(); };
    const auto key = [item](Qt::Key k, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(item, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(item, &release);
    };
    const auto typeLine = [&](const QString &line) {
        for (const QChar c : line)
            key(Qt::Key_unknown, QString(c));
        key(Qt::Key_Return, QStringLiteral("\r"));
    };
    // A prompt has come once a marker printed by the shell shows.
    typeLine(QStringLiteral("PS1='$ '; echo ready"));
    if (!waitUntil([&] { return lastLineShown(*screen) == QLatin1String("$"); }, 60000)) {
        std::fprintf(stderr, "no prompt: %s\n", qPrintable(lastLineShown(*screen)));
        return 1;
    }

    // Each line: ": " and 40 timed letters, then Enter (a no-op command) and the next prompt.
    std::vector<double> echoMs, frameMs;
    const QElapsedTimer &clock = w.clock;
    qint64 seenNs = -1;
    QString expected;
    QObject::connect(screen, &TerminalScreen::changed, screen, [&] {
        if (seenNs < 0 && !expected.isEmpty() && cursorLine().endsWith(expected))
            seenNs = clock.nsecsElapsed();
    });
    QString line;
    for (int i = 0; i < count; ++i) {
        if (i % 40 == 0) {
            expected.clear();
            if (i > 0)
                key(Qt::Key_Return, QStringLiteral("\r"));
            if (!waitUntil([&] { return cursorLine() == QLatin1String("$"); }, 30000)) {
                std::fprintf(stderr, "no prompt after a line: %s\n", qPrintable(cursorLine()));
                return 1;
            }
            key(Qt::Key_Colon, QStringLiteral(":"));
            key(Qt::Key_Space, QStringLiteral(" "));
            line = QStringLiteral(": ");
            if (!waitUntil([&] { return cursorLine() == QLatin1String("$ :"); }, 30000)) {
                std::fprintf(stderr, "no echo of ': ': %s\n", qPrintable(cursorLine()));
                return 1;
            }
        }
        const QChar c = QChar(u'a' + (i % 26));
        line += c;
        expected = line;
        seenNs = -1;
        const qint64 sentNs = clock.nsecsElapsed();
        key(Qt::Key(Qt::Key_A + (i % 26)), QString(c));
        if (!waitUntil([&] { return seenNs >= 0; }, 30000)) {
            std::fprintf(stderr, "key %d not echoed: %s\n", i, qPrintable(cursorLine()));
            return 1;
        }
        // The frame that shows it: the first one rendered after the echo was parsed.
        if (!waitUntil([&] { return w.lastFrameNs > seenNs; }, 5000))
            return 1;
        const qint64 drawnNs = w.lastFrameNs;
        echoMs.push_back(double(seenNs - sentNs) / 1e6);
        frameMs.push_back(double(drawnNs - sentNs) / 1e6);
    }
    key(Qt::Key_Return, QStringLiteral("\r"));
    typeLine(QStringLiteral("exit"));
    waitUntil([&] { return session->hasEnded(); }, 30000);
    session.reset();
    server.terminate();
    server.waitForFinished(15000);

    std::printf("terminal: keystroke to echo on the screen, %d keys through kubectl exec and the "
                "demo cluster: median %.2f ms, worst %.2f ms\n",
                count, percentile(echoMs, 0.5), percentile(echoMs, 1.0));
    std::printf("terminal: keystroke to the frame that shows it: median %.2f ms, worst %.2f ms "
                "(no fixed target; a frame is 16.7 ms)\n",
                percentile(frameMs, 0.5), percentile(frameMs, 1.0));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(AppThemeSingleton::fontFamily()));
    const QStringList args = app.arguments();
    const QString mode =
        args.value(args.indexOf(QStringLiteral("--mode")) + 1, QStringLiteral("flood"));
    const int count = args.contains(QStringLiteral("--keys"))
                          ? args.value(args.indexOf(QStringLiteral("--keys")) + 1).toInt()
                          : 200;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (mode == QLatin1String("echo"))
        return echo(dir.path(), std::max(1, count));
    if (mode == QLatin1String("parse"))
        return parse();
    return flood(dir.path(), args.contains(QStringLiteral("--ansi")));
}
