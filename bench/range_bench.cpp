// The log viewer's history at size, in the whole application (its QML in a window, software
// renderer, drawn on the GUI thread) with the real kubectl against the demo cluster:
//   whole log    monitoring/log-archive-0 (1,000,000 lines over six days) chosen as "Whole log"
//                in the logs header's Range menu: kubectl's start and its first bytes to the
//                first lines of it drawn, to the whole of it loaded and drawn (beside the time
//                `kubectl logs --tail=-1` alone takes to print it to /dev/null, measured here
//                with the same kubeconfig), peak RSS beside the log's size, the longest GUI-thread
//                stall meanwhile, and how many lines ended up loaded and shown
//   over it      a level chip pressed, the order turned (newest first and back), keystrokes
//                in the pattern row (Ctrl+G) and in the find bar (Ctrl+F): key to the result on
//                screen, the longest stall
//   follow       monitoring/log-flood-0, which the demo cluster makes write --rate lines a
//                second (default 2,000), followed for --follow-seconds (default 60): the
//                longest stall, RSS along the way, how far the newest line drawn lags behind
//                the pod's clock
// The application is driven only as a user or a public seam drives it: objects found by their
// objectName, the log session's invokables and properties, mouse clicks and key presses.
// --follow-cap N sets the followed lines kept (the session's seam; today's default otherwise);
// --follow-only and --no-follow run a part alone.
// Prints figures beside their targets; nothing is asserted.
#include "app_window.h"
#include "bench_app.h"
#include "logs/log_lines_model.h"
#include "logs/log_session.h"
#include "platform/window_controller.h"
#include "proc_status.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"
#include "shell/app_theme.h"
#include "shell/provider_scope.h"

#include <QCoroQml>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

constexpr qint64 kArchiveLines = 1'000'000;
const QString kNamespace = QStringLiteral("monitoring");
const QString kArchivePod = QStringLiteral("log-archive-0");
const QString kFloodPod = QStringLiteral("log-flood-0");

qint64 realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

const char *verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Turns the event loop until `done` holds or `timeoutMs` passed; whether it holds.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() >= timeoutMs)
            loop.quit();
    });
    if (done())
        return true;
    poll.start();
    loop.exec();
    return done();
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QObject *findNamed(QObject *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject *child : root->children())
        if (QObject *found = findNamed(child, name))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = findNamed(child, name))
                return found;
    return nullptr;
}

// The texts of the log lines the list shows in its viewport.
QStringList visibleLineTexts(QQuickItem *list) {
    QStringList texts;
    if (!list || !list->isVisible())
        return texts;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    if (!content)
        return texts;
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    for (QQuickItem *row : content->childItems()) {
        if (row->objectName() != QLatin1String("logLine") || !row->isVisible())
            continue;
        if (row->y() + row->height() <= top || row->y() >= bottom)
            continue;
        texts.append(row->property("text").toString());
    }
    return texts;
}

// The smallest and largest "seq=NNNNNNN" among `texts` (-1, -1: none).
std::pair<qint64, qint64> seqRange(const QStringList &texts) {
    static const QRegularExpression seq(QStringLiteral("seq=(\\d{7})"));
    qint64 low = -1, high = -1;
    for (const QString &text : texts) {
        const QRegularExpressionMatch m = seq.match(text);
        if (!m.hasMatch())
            continue;
        const qint64 value = m.captured(1).toLongLong();
        low = low < 0 ? value : std::min(low, value);
        high = std::max(high, value);
    }
    return {low, high};
}

// Resets the peak RSS (VmHWM) to the RSS now.
void resetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// kubectl's own time for `arguments`, its output to `out` (a file, or /dev/null); -1 when it
// failed.
double kubectlSeconds(const QString &kubectl, const QStringList &arguments, const QString &out) {
    QProcess process;
    process.setStandardOutputFile(out);
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer took;
    took.start();
    process.start(kubectl, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "range bench: kubectl %s failed: %s\n",
                     qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return -1;
    }
    return double(took.nsecsElapsed()) / 1e9;
}

// A kubectl first on PATH that notes when each run starts (ns since the epoch) and its
// arguments, then becomes the real one.
class KubectlStarts {
public:
    KubectlStarts(const QString &dir, const QString &real)
        : m_log(dir + QStringLiteral("/kubectl-starts.log")) {
        QFile script(dir + QStringLiteral("/kubectl"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s %s\\n' \"$(date +%s%N)\" \"$*\" >> '" + m_log.toUtf8() +
                     "'\nexec '" + real.toUtf8() + "' \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.toUtf8() + ':' + qgetenv("PATH"));
    }
    // When the latest run whose arguments hold every one of `words` started; none before.
    [[nodiscard]] std::optional<qint64> lastStart(const QStringList &words) const {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return std::nullopt;
        std::optional<qint64> found;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (std::all_of(words.cbegin(), words.cend(),
                            [&](const QString &w) { return text.contains(w); }))
                found = text.section(u' ', 0, 0).toLongLong();
        }
        return found;
    }

private:
    QString m_log;
};

struct Keystroke {
    double ms = -1; // key to its result on screen; -1: nothing changed on screen
    double stallMs = 0;
    QString shown;
};

} // namespace

int main(int argc, char **argv) {
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int rate = option("--rate", 2000);
    const int followSeconds = option("--follow-seconds", 60);
    const int followCap = option("--follow-cap", 0);
    const bool skipFollow = args.contains(QStringLiteral("--no-follow"));
    const bool followOnly = args.contains(QStringLiteral("--follow-only"));

    const QString kubectl = QStandardPaths::findExecutable(QStringLiteral("kubectl"));
    if (kubectl.isEmpty()) {
        std::printf("range: kubectl not found: skipped\n");
        return 0;
    }
    QTemporaryDir work;
    const QString kubeconfig = work.filePath(QStringLiteral("kubeconfig"));
    qputenv("KUBECACHEDIR", work.filePath(QStringLiteral("cache")).toUtf8());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--kubeconfig"),
                kubeconfig, QStringLiteral("--log-rate"), QString::number(rate)});
    QByteArray seen;
    waitUntil(
        [&] {
            seen += demo.readAll();
            return seen.contains("listening on");
        },
        60000);
    if (!seen.contains("listening on")) {
        std::fprintf(stderr, "range bench: the demo cluster did not start\n%s\n", seen.constData());
        return 1;
    }

    // kubectl alone, before the application starts: the whole log to a file once (its size),
    // then to /dev/null (its time, the better of two), and the same for the part of it that the
    // application's fetch asks for (its byte bound).
    const QStringList whole{QStringLiteral("--kubeconfig"),
                            kubeconfig,
                            QStringLiteral("logs"),
                            QStringLiteral("-n"),
                            kNamespace,
                            QStringLiteral("--tail=-1"),
                            kArchivePod};
    const QString copy = work.filePath(QStringLiteral("whole.log"));
    (void)kubectlSeconds(kubectl, whole, copy);
    const double logMb = double(QFileInfo(copy).size()) / 1048576.0;
    QFile::remove(copy);
    const double kubectlWhole = std::min(kubectlSeconds(kubectl, whole, QProcess::nullDevice()),
                                         kubectlSeconds(kubectl, whole, QProcess::nullDevice()));
    const QStringList bounded =
        whole + QStringList{QStringLiteral("--limit-bytes=%1").arg(kLogFetchBytes + 1)};
    const double kubectlBounded =
        std::min(kubectlSeconds(kubectl, bounded, QProcess::nullDevice()),
                 kubectlSeconds(kubectl, bounded, QProcess::nullDevice()));
    std::printf("range: %s/%s: kubectl logs --tail=-1 alone: %.2f s to print %.1f MB to "
                "/dev/null (with the fetch's bound of %lld MB: %.2f s)\n",
                qPrintable(kNamespace), qPrintable(kArchivePod), kubectlWhole, logMb,
                qlonglong(kLogFetchBytes / 1048576), kubectlBounded);
    std::fflush(stdout);

    QTemporaryDir bin;
    const KubectlStarts starts(bin.path(), kubectl);
    BenchApplication application(work.path(), kubeconfig);
    if (!application.load())
        return 1;
    QQuickWindow *window = application.window;
    QObject *routerState = application.routerState;
    AppProvider *provider = application.provider;
    waitUntil([&] { return routerState->property("page").toString() == QLatin1String("home"); },
              60000);
    QObject *homeScreen = nullptr;
    waitUntil(
        [&] {
            homeScreen = findNamed(window->contentItem(), QStringLiteral("homeScreen"));
            return homeScreen != nullptr;
        },
        60000);
    auto *home =
        homeScreen ? homeScreen->property("homeState").value<HomeScreenState *>() : nullptr;
    if (!home) {
        std::fprintf(stderr, "range bench: no home screen\n");
        return 1;
    }
    LogSession *session = home->logSession();
    QStringList told;
    QObject::connect(home, &HomeScreenState::snackBar,
                     [&told](const QString &text, const QString &) { told.append(text); });

    waitUntil([&] { return provider->podCount() > 0 && !provider->isLoading(); }, 60000);
    home->chooseNamespace(kNamespace);
    const auto podRow = [&](const QString &name) {
        const QList<Pod> pods = provider->pods();
        for (qsizetype i = 0; i < pods.size(); ++i)
            if (pods[i].name == name && pods[i].namespaceName == kNamespace)
                return int(i);
        return -1;
    };
    waitUntil([&] { return !provider->isLoading() && podRow(kArchivePod) >= 0; }, 60000);
    if (podRow(kArchivePod) < 0) {
        std::fprintf(stderr, "range bench: %s is not listed\n", qPrintable(kArchivePod));
        return 1;
    }
    home->selectPod(podRow(kArchivePod));

    // The frames, and what the last one showed.
    qint64 frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const auto nextFrame = [&](int timeoutMs) {
        const qint64 before = frames;
        window->update();
        return waitUntil([&] { return frames > before; }, timeoutMs);
    };
    QQuickItem *list = nullptr;
    waitUntil(
        [&] {
            list = qobject_cast<QQuickItem *>(
                findNamed(window->contentItem(), QStringLiteral("logList")));
            return list && !session->isLoadingLogs() && seqRange(visibleLineTexts(list)).first >= 0;
        },
        60000);
    if (!list) {
        std::fprintf(stderr, "range bench: no log list\n");
        return 1;
    }
    nextFrame(5000);
    runFor(300);
    // The default range's lines, the newest: whatever is drawn below their first is the new
    // fetch's.
    const qint64 tailFirst = kArchiveLines - LogRange::kDefaultTail;

    bench::StallMeter stalls;
    if (!followOnly) {
        // --- 1. the whole log ---
        QElapsedTimer clock;
        clock.start();
        const qint64 clockEpochNs = realtimeNs() - clock.nsecsElapsed();
        std::optional<qint64> firstBytesNs, firstDrawnNs, loadedNs, loadedDrawnNs;
        bool choosing = false;
        const QMetaObject::Connection progressSeen =
            QObject::connect(session, &LogSession::fetchProgressChanged, [&] {
                if (choosing && !firstBytesNs && !session->fetchProgress().isEmpty())
                    firstBytesNs = clock.nsecsElapsed();
            });
        const QMetaObject::Connection loadedSeen =
            QObject::connect(session, &LogSession::isLoadingLogsChanged, [&] {
                if (choosing && !loadedNs && !session->isLoadingLogs())
                    loadedNs = clock.nsecsElapsed();
            });
        const QMetaObject::Connection drawnSeen = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&] {
                if (!choosing)
                    return;
                const qint64 now = clock.nsecsElapsed();
                if (!firstDrawnNs) {
                    const qint64 low = seqRange(visibleLineTexts(list)).first;
                    if (low >= 0 && low < tailFirst)
                        firstDrawnNs = now;
                }
                if (loadedNs && !loadedDrawnNs && *loadedNs <= now)
                    loadedDrawnNs = now;
            },
            Qt::DirectConnection);

        auto *rangeMenu = findNamed(window->contentItem(), QStringLiteral("logRangeMenu"));
        QObject *wholeItem = nullptr;
        if (rangeMenu)
            for (int i = 0; i < rangeMenu->property("count").toInt() && !wholeItem; ++i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(rangeMenu, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                          Q_ARG(int, i));
                if (item && item->objectName() == QLatin1String("range_whole"))
                    wholeItem = item;
            }
        (void)stalls.takeWorstMs();
        resetPeakRss();
        const double rssBefore = procStatusMb("VmRSS");
        const qint64 chosenNs = clock.nsecsElapsed();
        choosing = true;
        if (wholeItem) // the menu's item, as a click on it triggers it
            QMetaObject::invokeMethod(wholeItem, "triggered");
        else
            session->chooseRange(QStringLiteral("whole"));
        const bool loaded = waitUntil([&] { return loadedDrawnNs.has_value(); }, 600000);
        runFor(200);
        const double loadStall = stalls.takeWorstMs();
        choosing = false;
        QObject::disconnect(progressSeen);
        QObject::disconnect(loadedSeen);
        QObject::disconnect(drawnSeen);
        const double peakRss = procStatusMb("VmHWM");
        const double rssLoaded = procStatusMb("VmRSS");
        const int rowsShown = list->property("count").toInt();
        // How far the loaded lines reach: the last row's seq (the view at its end, as the user
        // scrolls there).
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        nextFrame(5000);
        runFor(100);
        const qint64 lastSeq = seqRange(visibleLineTexts(list)).second;
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        nextFrame(5000);
        runFor(300);

        const std::optional<qint64> kubectlStartEpoch =
            starts.lastStart({QStringLiteral("--tail=-1"), kArchivePod});
        const std::optional<qint64> kubectlStartNs =
            kubectlStartEpoch ? std::optional<qint64>(*kubectlStartEpoch - clockEpochNs)
                              : std::nullopt;
        const auto seconds = [](std::optional<qint64> from, std::optional<qint64> to) {
            return from && to ? double(*to - *from) / 1e9 : -1.0;
        };
        std::printf("range: whole log chosen %s\n",
                    wholeItem ? "in the Range menu (its \"Whole log\" item)"
                              : "by the session's chooseRange(\"whole\") (no menu item found)");
        if (!loaded)
            std::printf("range: whole log: not loaded after 600 s\n");
        const double toFirstFromStart = seconds(kubectlStartNs, firstDrawnNs);
        const double toFirstFromBytes = seconds(firstBytesNs, firstDrawnNs);
        std::printf("range: whole log: kubectl started %.3f s after the choice; its first bytes "
                    "told (the fetch's progress, at most every 100 ms) %.3f s after it started\n",
                    seconds(chosenNs, kubectlStartNs), seconds(kubectlStartNs, firstBytesNs));
        std::printf(
            "range: whole log: first lines drawn %.2f s after kubectl started, %.2f s after "
            "its first bytes were told (target <= 1 s from kubectl's start: %s)\n",
            toFirstFromStart, toFirstFromBytes, verdict(firstDrawnNs && toFirstFromStart <= 1.0));
        const qint64 linesLoaded = lastSeq >= 0 ? lastSeq + 1 : -1;
        // The targets of the whole log loaded hold only for the whole log.
        const bool allLoaded = linesLoaded == kArchiveLines;
        const QString notWhole =
            QStringLiteral("not reached: %1% of the log's lines loaded")
                .arg(100.0 * double(linesLoaded) / double(kArchiveLines), 0, 'f', 1);
        const auto wholeVerdict = [&](bool met) {
            return allLoaded ? QString::fromLatin1(verdict(met)) : notWhole;
        };
        const double toLoaded = seconds(kubectlStartNs, loadedDrawnNs);
        std::printf(
            "range: whole log: loaded and drawn %.2f s after kubectl started; kubectl alone "
            "%.2f s for the whole log (target <= 2x: %.2f s: %s), %.2f s for the bounded "
            "fetch's bytes\n",
            toLoaded, kubectlWhole, 2 * kubectlWhole,
            qPrintable(wholeVerdict(loadedDrawnNs && toLoaded <= 2 * kubectlWhole)),
            kubectlBounded);
        std::printf("range: whole log: peak RSS %.0f MB while loading (RSS %.0f MB before, %.0f MB "
                    "loaded) beside the log's %.0f MB (target <= 1.5x: %.0f MB: %s)\n",
                    peakRss, rssBefore, rssLoaded, logMb, 1.5 * logMb,
                    qPrintable(wholeVerdict(peakRss <= 1.5 * logMb)));
        std::printf(
            "range: whole log: longest GUI-thread stall while loading %.1f ms (target <= 50 "
            "ms: %s)\n",
            loadStall, verdict(loadStall <= 50));
        std::printf("range: whole log: lines loaded %lld of %lld (%.1f%%; seq 0 to %lld), %d rows "
                    "shown under the level chips as they stand; told: %s\n",
                    qlonglong(linesLoaded), qlonglong(kArchiveLines),
                    100.0 * double(linesLoaded) / double(kArchiveLines), qlonglong(lastSeq),
                    rowsShown,
                    told.isEmpty() ? "nothing" : qPrintable(told.join(QStringLiteral(" / "))));
        std::fflush(stdout);

        // --- 2. over what is loaded ---
        // The time from a user's action to the first frame after `changed` holds (-1 when it did
        // not within `timeoutMs`), and the longest stall from the action to 100 ms after.
        const auto measure = [&](const std::function<void()> &act,
                                 const std::function<bool()> &changed, int timeoutMs) {
            Keystroke k;
            (void)stalls.takeWorstMs();
            QElapsedTimer took;
            took.start();
            act();
            if (waitUntil(changed, timeoutMs)) {
                nextFrame(5000);
                k.ms = double(took.nsecsElapsed()) / 1e6;
            }
            runFor(100);
            k.stallMs = stalls.takeWorstMs();
            return k;
        };
        const auto rows = [&] { return list->property("count").toInt(); };
        const auto print = [](const char *what, const Keystroke &k, const QString &shown) {
            const bool met = k.ms >= 0 && k.ms <= 100;
            if (k.ms >= 0)
                std::printf("range: %s: %.1f ms to the result on screen (target <= 100 ms: %s), "
                            "longest stall %.1f ms (target <= 16 ms: %s); %s\n",
                            what, k.ms, verdict(met), k.stallMs, verdict(k.stallMs <= 16),
                            qPrintable(shown));
            else
                std::printf("range: %s: nothing changed on screen; longest stall %.1f ms (target "
                            "<= 16 ms: %s); %s\n",
                            what, k.stallMs, verdict(k.stallMs <= 16), qPrintable(shown));
        };

        // A chip pressed as the user presses it (or, hidden, by the filter's own toggle). Each
        // press changes the rows; after the first three, four levels are on, which keeps every
        // line that starts with a date (all of this log's), so that grep and find go over
        // every loaded line.
        const auto pressChip = [&](const QString &level, const char *turn) {
            auto *chip = qobject_cast<QQuickItem *>(
                findNamed(window->contentItem(), QStringLiteral("chip_") + level));
            const int before = rows();
            const Keystroke k = measure(
                [&] {
                    if (chip && chip->isVisible())
                        QTest::mouseClick(
                            window, Qt::LeftButton, {},
                            chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2))
                                .toPoint());
                    else
                        session->logView()->toggleLogLevel(level);
                },
                [&] { return rows() != before; }, 30000);
            print(qPrintable(QStringLiteral("level chip %1 %2").arg(level, QLatin1String(turn))), k,
                  QStringLiteral("%1 -> %2 rows").arg(before).arg(rows()));
        };
        pressChip(QStringLiteral("info"), "on");
        pressChip(QStringLiteral("debug"), "off");
        pressChip(QStringLiteral("warning"), "on");

        // The order button pressed (newest first, then back): the rows stay, their order turns.
        auto *lineModel = window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
        const auto pressOrder = [&](const char *what) {
            auto *button = qobject_cast<QQuickItem *>(
                findNamed(window->contentItem(), QStringLiteral("orderButton")));
            const QString firstBefore = lineModel ? lineModel->lineText(0) : QString();
            const Keystroke k = measure(
                [&] {
                    if (button && button->isVisible())
                        QTest::mouseClick(
                            window, Qt::LeftButton, {},
                            button->mapToScene(QPointF(button->width() / 2, button->height() / 2))
                                .toPoint());
                    else
                        session->logView()->toggleNewestFirst();
                },
                [&] { return lineModel && lineModel->lineText(0) != firstBefore; }, 30000);
            print(what, k, QStringLiteral("%1 rows").arg(rows()));
        };
        pressOrder("order newest first");
        pressOrder("order oldest first");

        const auto typeInto = [&](const char *what, const char *fieldName, const char *countName,
                                  const QString &word) {
            QObject *field = findNamed(window->contentItem(), QLatin1String(fieldName));
            QObject *count = findNamed(window->contentItem(), QLatin1String(countName));
            if (!field || !field->property("activeFocus").toBool()) {
                std::printf("range: %s: its field did not take the keys\n", what);
                return;
            }
            for (qsizetype n = 1; n <= word.size(); ++n) {
                const int rowsBefore = rows();
                const QString countBefore = count ? count->property("text").toString() : QString();
                const Keystroke k =
                    measure([&] { QTest::keyClick(window, word[n - 1].toLatin1()); },
                            [&] {
                                return rows() != rowsBefore ||
                                       (count && count->property("text").toString() != countBefore);
                            },
                            10000);
                print(
                    qPrintable(QStringLiteral("%1 \"%2\"").arg(QLatin1String(what), word.left(n))),
                    k,
                    QStringLiteral("%1 rows, \"%2\"")
                        .arg(rows())
                        .arg(count ? count->property("text").toString() : QString()));
            }
        };
        const QString word = QStringLiteral("42424");
        QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
        runFor(200);
        typeInto("grep keystroke", "grepField", "grepCount", word);
        {
            const int before = rows();
            QTest::keyClick(window, Qt::Key_Escape);
            waitUntil([&] { return rows() != before; }, 30000);
            runFor(300);
        }
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        runFor(200);
        typeInto("find keystroke", "findField", "findCounter", word);
        QTest::keyClick(window, Qt::Key_Escape);
        runFor(300);
        pressChip(QStringLiteral("info"), "off");
        std::fflush(stdout);
    }

    if (skipFollow) {
        demo.terminate();
        demo.waitForFinished(10000);
        return 0;
    }

    // --- 3. following a fast log ---
    if (podRow(kFloodPod) < 0) {
        home->refresh();
        waitUntil([&] { return !provider->isLoading() && podRow(kFloodPod) >= 0; }, 60000);
    }
    if (podRow(kFloodPod) < 0) {
        std::printf("range: follow: %s is not listed\n", qPrintable(kFloodPod));
        return 1;
    }
    home->selectPod(podRow(kFloodPod));
    // Every level shown: every arriving line becomes a row.
    for (const QVariant &chip : LogViewSettings::logLevelChips()) {
        const QString key = chip.toMap().value(QStringLiteral("key")).toString();
        if (!session->logView()->selectedLogLevels().contains(key))
            session->logView()->toggleLogLevel(key);
    }
    if (followCap > 0)
        session->setFollowLineCap(followCap);
    waitUntil([&] { return !session->isLoadingLogs() && !visibleLineTexts(list).isEmpty(); },
              60000);
    runFor(300);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    if (!waitUntil([&] { return session->isFollowing(); }, 2000))
        session->toggleFollow();
    // The newest line drawn: its time ("2026-01-05T08:30:00.123Z …", the pod's own clock).
    const auto newestDrawnMs = [&] {
        qint64 newest = -1;
        for (const QString &text : visibleLineTexts(list)) {
            const QDateTime at = QDateTime::fromString(text.left(24), Qt::ISODateWithMs);
            if (at.isValid())
                newest = std::max(newest, at.toMSecsSinceEpoch());
        }
        return newest;
    };
    runFor(2000); // the stream's tail replaces the text
    (void)stalls.takeWorstMs();
    QElapsedTimer following;
    following.start();
    double worstStall = 0;
    double worstLag = 0;
    QStringList rss;
    QStringList windows;
    double rssFull = -1;
    const qint64 kept = followCap > 0 ? followCap : logview::kFollowLineCap;
    const qint64 fullAfterMs = kept * 1000 / std::max(rate, 1);
    qint64 windowStart = 0;
    double windowStall = 0;
    while (following.elapsed() < qint64(followSeconds) * 1000) {
        runFor(250);
        const qint64 newest = newestDrawnMs();
        if (newest > 0)
            worstLag =
                std::max(worstLag, double(QDateTime::currentMSecsSinceEpoch() - newest) / 1000.0);
        windowStall = std::max(windowStall, stalls.takeWorstMs());
        if (following.elapsed() - windowStart >= 10000) {
            windowStart = following.elapsed();
            worstStall = std::max(worstStall, windowStall);
            windows.append(QString::number(windowStall, 'f', 1));
            windowStall = 0;
            const double now = procStatusMb("VmRSS");
            rss.append(QString::number(now, 'f', 0));
            // From when the kept lines are full (at the pod's rate), and what the first full
            // batches allocate has settled.
            if (rssFull < 0 && following.elapsed() >= fullAfterMs + 5000)
                rssFull = now;
        }
    }
    worstStall = std::max(worstStall, windowStall);
    if (following.elapsed() - windowStart >= 1000) // the last, shorter stretch
        windows.append(QString::number(windowStall, 'f', 1));
    const double rssEnd = procStatusMb("VmRSS");
    const bool stillFollowing = session->isFollowing();
    if (stillFollowing)
        session->toggleFollow();
    std::printf("range: follow %s at %d lines/s for %d s (%s lines kept, every level shown): "
                "longest GUI-thread "
                "stall %.1f ms (target <= 16 ms: %s); per 10 s stretch: %s ms%s\n",
                qPrintable(kFloodPod), rate, followSeconds,
                followCap > 0 ? qPrintable(QString::number(followCap))
                              : qPrintable(QString::number(logview::kFollowLineCap) +
                                           QStringLiteral(", the default")),
                worstStall, verdict(worstStall <= 16), qPrintable(windows.join(u' ')),
                stillFollowing ? "" : " [following ended early]");
    if (rssFull < 0)
        std::printf("range: follow: RSS each 10 s: %s MB; the kept lines are full after %.0f s: "
                    "run longer for the RSS once they are\n",
                    qPrintable(rss.join(u' ')), double(fullAfterMs) / 1000.0);
    else
        std::printf("range: follow: RSS each 10 s: %s MB; once the kept lines are full (%.0f s) "
                    "%.0f MB, at the end %.0f MB: %+.1f MB (target flat, within +-5 MB: %s)\n",
                    qPrintable(rss.join(u' ')), double(fullAfterMs) / 1000.0, rssFull, rssEnd,
                    rssEnd - rssFull, verdict(std::abs(rssEnd - rssFull) <= 5));
    std::printf("range: follow: the newest line drawn lagged the pod's clock by up to %.1f s\n",
                worstLag);
    if (!told.isEmpty())
        std::printf("range: told along the way: %s\n",
                    qPrintable(told.join(QStringLiteral(" / "))));
    demo.terminate();
    demo.waitForFinished(10000);
    return 0;
}
