// The log viewer on 1,000 realistic lines: filter + highlight, the text document a chip toggle
// rebuilds, a keystroke of find, and the log area's re-render of them (a TextEdit in an offscreen
// window, laid out and drawn with the software renderer; an upper bound of one frame's work).
#include "screens/log_document.h"
#include "screens/log_filter.h"
#include "screens/log_find.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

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

// What a chip press recomputes before layout: filter, highlight and the document's content.
void BM_DocumentForChipToggle(benchmark::State &state) {
    const QString logs = realisticLogs(1000);
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        logview::fillDocument(document, logview::highlightedRuns(logview::filteredLogs(
                                            logs, on ? kAll : kStart, false)));
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(BM_DocumentForChipToggle)->Unit(benchmark::kMillisecond);

// The log area as the panel builds it, in a window the size of a desktop's third pane.
const char *kLogAreaQml = R"(
import QtQuick
Window {
    width: 1100; height: 800; visible: true
    property alias logText: logText
    Rectangle {
        anchors.fill: parent; color: "#0D1117"
        Flickable {
            anchors.fill: parent; clip: true
            contentHeight: logText.implicitHeight
            TextEdit {
                id: logText
                width: parent.width; padding: 12
                readOnly: true; selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                color: "#F0F6FC"; font.family: "JetBrains Mono"; font.pixelSize: 11
                font.preferShaping: false; font.kerning: false
            }
        }
    }
}
)";

// One chip toggle on a 1,000-line text (current logs or a checkpoint: the same path): the
// TextEdit's document is rebuilt from the runs, laid out and drawn.
void BM_ChipToggleRerender(benchmark::State &state) {
    QQmlApplicationEngine engine;
    engine.loadData(kLogAreaQml);
    if (engine.rootObjects().isEmpty()) {
        state.SkipWithError("log area did not load");
        return;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *edit = window->property("logText").value<QQuickItem *>();
    QTextDocument *document =
        edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    document->setUndoRedoEnabled(false);
    const QString logs = realisticLogs(1000);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        logview::fillDocument(*document, logview::highlightedRuns(logview::filteredLogs(
                                             logs, on ? kAll : kStart, false)));
        const QImage frame = window->grabWindow(); // layout, sync and render one frame
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_ChipToggleRerender)->Unit(benchmark::kMillisecond)->Iterations(40);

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

// One keystroke in the find bar over the log area's 1,000 lines: search, the match backgrounds
// laid on the changed lines near the view, and (with the argument) the frame that shows them.
// Typing alternates "e" / "er": the matches of nearly every line change each time.
void BM_FindKeystroke(benchmark::State &state) {
    QQmlApplicationEngine engine;
    engine.loadData(kLogAreaQml);
    if (engine.rootObjects().isEmpty()) {
        state.SkipWithError("log area did not load");
        return;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *edit = window->property("logText").value<QQuickItem *>();
    auto *quickDocument = edit->property("textDocument").value<QQuickTextDocument *>();
    QTextDocument *document = quickDocument->textDocument();
    document->setUndoRedoEnabled(false);
    const QString shown = realisticLogs(1000);
    logview::fillDocument(*document, logview::highlightedRuns(shown));
    LogFind find;
    find.setDocument(quickDocument);
    find.setText(shown);
    // The view shows the first 60 lines, as the log area of an 800-pixel window does.
    qsizetype end = 0;
    for (int line = 0; line < 60; ++line)
        end = shown.indexOf(u'\n', end) + 1;
    find.setViewport(0, int(end));
    find.setActive(true);
    const bool render = state.range(0) != 0;
    (void)window->grabWindow();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        find.setPattern(longer ? QStringLiteral("er") : QStringLiteral("e"));
        if (render) {
            const QImage frame = window->grabWindow();
            benchmark::DoNotOptimize(frame);
        }
        benchmark::DoNotOptimize(find.count());
    }
    state.SetLabel(render ? "with the frame" : "search and backgrounds");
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
