// Structured log lines: 1,000 JSON lines read into fields (the fields view and the level filter
// read every shown line), 1,000 logfmt lines beside them, and the merge of a workload's logs
// (50 pods of 1,000 timed lines).
#include "logs/log_merge.h"
#include "logs/log_structured.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QStringList kUsers{"ada", "grace", "linus", "margaret", "ken"};
// Three of the six entries are "info", so half the lines carry that level. The five users and six
// levels cycle independently, so a user and level pair repeats only after 30 lines.
const QStringList kLevels{"info", "debug", "warn", "error", "info", "info"};

// A service's JSON log: nested objects and arrays, numbers, booleans, escapes, now and then a
// long message.
QStringList jsonLines(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString user = kUsers[i % kUsers.size()];
        // The C++ escapes leave a backslash before each quote in the text, which is what JSON
        // needs inside a string. For i = 50 the message is eight copies of a phrase with the
        // escaped "50".
        QString message = i % 50 == 0
                              ? QStringLiteral("Request failed: \\\"%1\\\" ").arg(i).repeated(8)
                              : QStringLiteral("Handled GET /api/v1/orders/%1").arg(i);
        // Each arg() call fills the lowest-numbered marker still left, so the calls must stay in
        // marker order. For i = 61 the line has 08:01:01.061, level debug, id 1061, name grace,
        // request_id 9f1c003d, latency 20.3 and cached false.
        lines
            << QStringLiteral(
                   R"({"ts":"2026-12-16T08:%1:%2.%3Z","level":"%4","msg":"%5","user":{"id":%6,"name":"%7","roles":["dev","oncall"]},"request_id":"9f1c%8","latency_ms":%9,"cached":%10,"trace":null})")
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 1000, 3, 10, QLatin1Char('0'))
                   .arg(kLevels[i % kLevels.size()], message)
                   .arg(1000 + i)
                   .arg(user)
                   .arg(i, 4, 16, QLatin1Char('0'))
                   .arg(double(i % 997) / 3.0, 0, 'f', 1)
                   .arg(i % 3 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return lines;
}

QStringList logfmtLines(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines
            << QStringLiteral(
                   R"(time=2026-12-16T08:53:%1.243Z level=%2 msg="Resolved payments-svc to 10.96.14.%3" request_id=5e7a%4 user=%5 path=/api/v1/checkout latency=%6ms status=200)")
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(kLevels[i % kLevels.size()])
                   .arg(i % 255)
                   .arg(i, 4, 16, QLatin1Char('0'))
                   .arg(kUsers[i % kUsers.size()])
                   .arg(i % 2000);
    return lines;
}

void parseAll(benchmark::State &state, const QStringList &lines) {
    // One parser serves every line and every pass. It is built before the timed loop, as are the
    // lines, so neither cost is in the figure.
    logview::StructuredLineParser parser;
    qsizetype structured = 0;
    for (auto _ : state) {
        // Reset on each pass, so that the check after the loop compares a single pass with the
        // number of lines and not a running total.
        structured = 0;
        for (const QString &line : lines) {
            const auto fields = parser.parse(line);
            structured += fields ? 1 : 0;
            benchmark::DoNotOptimize(fields);
        }
    }
    // One unread line is enough to mark the whole run as failed. SummaryReporter then leaves it
    // out, and no summary figure is printed for it.
    if (structured != lines.size())
        state.SkipWithError("a line was not read as structured");
}

void BM_JsonLines(benchmark::State &state) {
    parseAll(state, jsonLines(int(state.range(0))));
}
BENCHMARK(BM_JsonLines)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LogfmtLines(benchmark::State &state) {
    parseAll(state, logfmtLines(int(state.range(0))));
}
BENCHMARK(BM_LogfmtLines)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 50 pods of 1,000 lines each, every pod's times a little apart from the others'.
void BM_MergeWorkload(benchmark::State &state) {
    QList<PodLogFetch> pods;
    for (int p = 0; p < 50; ++p) {
        PodLogFetch pod{QStringLiteral("web-%1").arg(p), {}, std::nullopt};
        for (int i = 0; i < 1000; ++i) {
            const qint64 micros = qint64(i) * 3'000'000 + qint64(p) * 7919 % 3'000'000;
            pod.lines << QStringLiteral("2026-12-16T%1:%2:%3.%4Z line %5 of pod %6")
                             .arg(8 + micros / 3'600'000'000, 2, 10, QLatin1Char('0'))
                             .arg(micros / 60'000'000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(micros / 1'000'000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'))
                             .arg(i)
                             .arg(p);
        }
        pods << pod;
    }
    for (auto _ : state) {
        QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(pods);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_MergeWorkload)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Aggregates such as means and failed runs are left out. The key is the bare function
            // name without arguments, as main looks it up; a repeated run overwrites the earlier
            // one. The time is in the unit set at registration, which is milliseconds for all
            // three.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                realMs[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> realMs; // per iteration, in ms
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A benchmark that was filtered out or failed has no entry and prints nothing. A target of 0
    // means none is set. A missed target changes the text only, not the exit code.
    const auto print = [&](const char *name, const char *label, double target) {
        const auto it = reporter.realMs.find(name);
        if (it == reporter.realMs.end())
            return;
        if (target > 0)
            std::printf("%s: %.3f ms wall  [target <= %.0f ms: %s]\n", label, it->second, target,
                        it->second <= target ? "met" : "MISSED");
        else
            std::printf("%s: %.3f ms wall  (no target)\n", label, it->second);
    };
    print("BM_JsonLines", "1000 JSON lines read into fields", 5);
    print("BM_LogfmtLines", "1000 logfmt lines read into fields", 5);
    print("BM_MergeWorkload", "merge of 50 pods x 1000 lines by time", 0);
    return 0;
}
