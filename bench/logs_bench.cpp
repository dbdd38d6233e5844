// The log viewer on 1,000 realistic lines: filter + highlight, the lines a chip toggle rebuilds,
// a keystroke of find, and the log area's re-render of them (the real log area over the home
// screen state in an offscreen window, laid out and drawn; an upper bound of one frame's work).
#include "logs/log_filter.h"
#include "logs/log_find_state.h"
#include "logs/log_lines_model.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

QString realisticLogs(int lines) {
    const QStringList templates{
        "2024-01-15T10:{m}:{s}.{ms}Z INFO  [http-nio-8080-exec-{n}] c.e.api.UserController - GET "
        "/api/users/{id} 200 12ms",
        "time=\"2024-01-15T10:{m}:{s}Z\" level=warning msg=\"slow query\" duration=1.{ms}s "
        "table=orders rows={id}",
        "[2024-01-15 10:{m}:{s}] ERROR Failed to connect to database: connection refused "
        "(attempt {n} of 5)",
        "10:{m}:{s} DEBUG cache hit key=user:{id} ttl=300s shard={n}",
        "    at com.example.orders.OrderService.process(OrderService.java:{id})",
        "2024-01-15 10:{m}:{s}.{ms} WARN  Retrying request id={id} after timeout; errors so far: "
        "{n}",
        "level=info ts=2024-01-15T10:{m}:{s}.{ms}Z caller=main.go:{id} msg=\"request handled\" "
        "status=SUCCESS",
        "java.lang.IllegalStateException: order {id} FAILED validation <field=\"total\"> & more",
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += u'\n';
        QString line = templates[i % templates.size()];
        line.replace(QStringLiteral("{m}"),
                     QStringLiteral("%1").arg(i / 60 % 60, 2, 10, QLatin1Char('0')))
            .replace(QStringLiteral("{s}"),
                     QStringLiteral("%1").arg(i % 60, 2, 10, QLatin1Char('0')))
            .replace(QStringLiteral("{ms}"),
                     QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0')))
            .replace(QStringLiteral("{n}"), QString::number(i % 7))
            .replace(QStringLiteral("{id}"), QString::number(1000 + i));
        text += line;
    }
    return text;
}

// The same lines as a program that colours its output writes them: the times dimmed, the level
// words coloured, some values bold, with the resets after each.
QString colouredLogs(int lines) {
    QString text = realisticLogs(lines);
    const std::pair<const char *, const char *> styles[] = {
        {" INFO ", " \x1b[32mINFO\x1b[0m "},
        {" ERROR ", " \x1b[1;31mERROR\x1b[0m "},
        {" DEBUG ", " \x1b[2mDEBUG\x1b[22m "},
        {" WARN ", " \x1b[33mWARN\x1b[39m "},
        {"2024-01-15", "\x1b[2m2024-01-15\x1b[0m"},
        {" 200 ", " \x1b[38;5;34m200\x1b[39m "},
        {"FAILED", "\x1b[1;38;2;255;80;80mFAILED\x1b[0m"}};
    for (const auto &[word, styled] : styles)
        text.replace(QLatin1String(word), QLatin1String(styled));
    return text;
}

QString benchLogs(const benchmark::State &state, int lines) {
    return state.range(0) ? colouredLogs(lines) : realisticLogs(lines);
}

const char *logsLabel(const benchmark::State &state) {
    return state.range(0) ? "coloured lines" : "lines without escapes";
}

const QStringList kStart{"debug", "error", "fail"};
const QStringList kAll{"info", "debug", "error", "fail", "warning"};

void BM_FilterAndHighlight(benchmark::State &state) {
    const QString logs = realisticLogs(1000);
    const QStringList levels = state.range(0) ? kAll : kStart;
    for (auto _ : state) {
        const QString shown = logview::filteredLogs(logs, levels, state.range(0) != 0);
        auto runs = logview::highlightedRuns(shown);
        benchmark::DoNotOptimize(runs);
    }
    state.SetLabel(state.range(0) ? "all five levels, newest first" : "starting levels");
}
BENCHMARK(BM_FilterAndHighlight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a chip press recomputes before layout: the filter and the rows (their runs are built
// when the view asks for them).
void BM_LinesForChipToggle(benchmark::State &state) {
    HomeScreenState home;
    LogLinesModel lines;
    lines.setSession(home.logSession());
    home.logSession()->showLogs(benchLogs(state, 1000));
    for (auto _ : state) {
        home.logView()->toggleLogLevel(QStringLiteral("info"));
        benchmark::DoNotOptimize(lines.rowCount());
    }
    state.SetLabel(logsLabel(state));
}
BENCHMARK(BM_LinesForChipToggle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The styled runs of every one of the 1,000 rows, as the delegates ask for them when they fill
// their documents (highlighter, the line's own styles, symbols).
void BM_RowRuns(benchmark::State &state) {
    HomeScreenState home;
    LogLinesModel lines;
    lines.setSession(home.logSession());
    // All levels on: every row shows, and each new text below rebuilds the rows.
    home.logView()->toggleLogLevel(QStringLiteral("info"));
    home.logView()->toggleLogLevel(QStringLiteral("warning"));
    home.logSession()->showLogs(benchLogs(state, 1000));
    for (auto _ : state) {
        // A new text each round (not timed), so the highlighter's runs are built again.
        state.PauseTiming();
        home.logSession()->showLogs(benchLogs(state, 1000) +
                                    QString(1 + state.iterations() % 2, u' '));
        state.ResumeTiming();
        for (int row = 0; row < lines.rowCount(); ++row) {
            auto runs = lines.rowRuns(row);
            benchmark::DoNotOptimize(runs);
        }
    }
    state.SetLabel(logsLabel(state));
}
BENCHMARK(BM_RowRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The log area as the panel builds it, in a window the size of a desktop's third pane.
const char *kLogAreaQml = R"(
import QtQuick
import Quillmar
Window {
    id: root
    required property HomeScreenState state
    property alias area: area
    width: 1100; height: 800; visible: true
    LogArea {
        id: area
        anchors.fill: parent
        session: root.state.logSession
    }
}
)";

struct LogAreaWindow {
    HomeScreenState home;
    QQmlApplicationEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *area = nullptr;

    LogAreaWindow() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(kLogAreaQml, QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(&home)}})));
        if (window)
            area = window->property("area").value<QQuickItem *>();
    }
};

// One chip press on a 1,000-line text (current logs or a checkpoint: the same path): the rows
// are rebuilt, and the lines in view laid out and drawn.
void BM_ChipToggleRerender(benchmark::State &state) {
    LogAreaWindow view;
    if (!view.area) {
        state.SkipWithError("log area did not load");
        return;
    }
    view.home.logSession()->showLogs(benchLogs(state, 1000));
    (void)view.window->grabWindow();
    for (auto _ : state) {
        view.home.logView()->toggleLogLevel(QStringLiteral("info"));
        const QImage frame = view.window->grabWindow(); // layout, sync and render one frame
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(logsLabel(state));
}
BENCHMARK(BM_ChipToggleRerender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

// Find, the matching alone: one keystroke's search of the 1,000 shown lines.
void BM_FindMatches(benchmark::State &state) {
    const QString shown = realisticLogs(1000);
    const bool regex = state.range(0) != 0;
    const QString pattern = regex ? QStringLiteral("id=\\d+|fail\\w*") : QStringLiteral("order");
    for (auto _ : state) {
        auto result = logview::findMatches(shown, pattern, false, regex);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(regex ? "expression" : "plain");
}
BENCHMARK(BM_FindMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One keystroke in the find bar over the log area's 1,000 lines: search, the looks of the
// lines in view, and (with the argument) the frame that shows them. Typing alternates "e" /
// "er": the matches of nearly every line change each time.
void BM_FindKeystroke(benchmark::State &state) {
    LogAreaWindow view;
    if (!view.area) {
        state.SkipWithError("log area did not load");
        return;
    }
    view.home.logView()->toggleLogLevel(QStringLiteral("info"));
    view.home.logView()->toggleLogLevel(QStringLiteral("warning"));
    view.home.logSession()->showLogs(realisticLogs(1000));
    auto *find = view.area->property("find").value<LogFind *>();
    find->setActive(true);
    const bool render = state.range(0) != 0;
    (void)view.window->grabWindow();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        find->setPattern(longer ? QStringLiteral("er") : QStringLiteral("e"));
        if (render) {
            const QImage frame = view.window->grabWindow();
            benchmark::DoNotOptimize(frame);
        }
        benchmark::DoNotOptimize(find->count());
    }
    state.SetLabel(render ? "with the frame" : "search and looks");
}
BENCHMARK(BM_FindKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
