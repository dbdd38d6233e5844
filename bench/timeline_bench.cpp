// The log timeline over 10,000 shown lines: timestamps read, levels told, buckets counted. Run
// on every change of the shown text (filter, order, checkpoint, arriving lines), so it has to
// fit in a frame with room to spare.
#include "logs/log_timeline.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A service's log over about three hours: the highlighter's timestamp forms mixed, some lines
// without a timestamp (stack frames), every level.
QString logLines(int count, bool newestFirst) {
    // Entries 4 and 7 hold no date or time, so a quarter of the lines, 2,500 of 10,000, are
    // untimed. Entry 3 has a time without a date, and entry 6 an offset instead of Z.
    const QStringList templates{
        "{date}T{time}.{ms}Z INFO  [http-nio-8080-exec-{n}] c.e.api.UserController - GET "
        "/api/users/{id} 200 12ms",
        "time=\"{date}T{time}Z\" level=warning msg=\"slow query\" duration=1.{ms}s table=orders",
        "[{date} {time}] ERROR Failed to connect to database: connection refused (attempt {n})",
        "{time} DEBUG cache hit key=user:{id} ttl=300s shard={n}",
        "    at com.example.orders.OrderService.process(OrderService.java:{id})",
        "{date} {time}.{ms} WARN  Retrying request id={id} after timeout",
        "{date}T{time}.{ms}+01:00 caller=main.go:{id} msg=\"request handled\" status=SUCCESS",
        "java.lang.IllegalStateException: order {id} FAILED validation",
    };
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int second = i; // one line a second: 10,000 s, about 2 h 47 min
        const QString time = QStringLiteral("%1:%2:%3")
                                 .arg(8 + second / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(second % 60, 2, 10, QLatin1Char('0'));
        QString line = templates[i % templates.size()];
        // Named placeholders, since the templates use different subsets and replace() leaves a
        // line without the placeholder as it is. For i = 5 the result is "2024-01-15 08:00:05.005
        // WARN  Retrying request id=1005 after timeout".
        line.replace(QStringLiteral("{date}"), QStringLiteral("2024-01-15"))
            .replace(QStringLiteral("{time}"), time)
            .replace(QStringLiteral("{ms}"),
                     QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0')))
            .replace(QStringLiteral("{n}"), QString::number(i % 7))
            .replace(QStringLiteral("{id}"), QString::number(1000 + i));
        lines << line;
    }
    if (newestFirst)
        std::reverse(lines.begin(), lines.end());
    return lines.join(u'\n');
}

// Structured loggers' records without a timestamp prefix: the time is a key of the record, in
// some libraries' lines the last one, in others a number since the epoch.
QString recordLines(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int second = i;
        const QString iso = QStringLiteral("2024-01-15T%1:%2:%3.%4Z")
                                .arg(8 + second / 3600, 2, 10, QLatin1Char('0'))
                                .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(second % 60, 2, 10, QLatin1Char('0'))
                                .arg(i % 1000, 3, 10, QLatin1Char('0'));
        // Advances in step with iso, one second and i % 1000 ms per record, so i = 1001 lies
        // 1,001,001 ms past the base. The cast makes the product 64-bit; an int would overflow
        // past 2,147,483 seconds.
        const qint64 ms = 1705305600000LL + qint64(second) * 1000 + i % 1000;
        switch (i % 4) {
        case 0: // time last, as bunyan writes it
            // The counter is padded to four hex digits, so i = 256 gives the req_id 9f1c0100.
            lines
                << QStringLiteral(
                       R"({"name":"orders","hostname":"orders-6d8b4f7c95-x7k2p","pid":1,"level":30,"req_id":"9f1c%1","msg":"handled GET /api/v1/orders/%2","time":"%3","v":0})")
                       .arg(i, 4, 16, QLatin1Char('0'))
                       .arg(1000 + i)
                       .arg(iso);
            break;
        case 1: // epoch milliseconds
            lines
                << QStringLiteral(
                       R"({"level":40,"time":%1,"pid":7,"hostname":"web","msg":"slow query","table":"orders"})")
                       .arg(ms);
            break;
        case 2:
            // Seconds with a fraction. The padding matters: i = 2 gives 1705305602.002, where an
            // unpadded 2 would read as two tenths of a second.
            lines
                << QStringLiteral(
                       R"({"level":"error","ts":%1.%2,"caller":"db/pool.go:%3","msg":"connect failed","attempt":%4})")
                       .arg(ms / 1000)
                       .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                       .arg(i % 400)
                       .arg(i % 7);
            break;
        default:
            lines << QStringLiteral(
                         R"(level=debug ts=%1 caller=cache.go:%2 msg="cache hit" key=user:%3)")
                         .arg(iso)
                         .arg(i % 300)
                         .arg(1000 + i);
            break;
        }
    }
    return lines.join(u'\n');
}

void BM_TimelineRecords(benchmark::State &state) {
    // Built before the loop, so that generating the text is not part of the measured time.
    const QString text = recordLines(int(state.range(0)));
    int timed = 0;
    for (auto _ : state) {
        logview::Timeline timeline = logview::computeTimeline(text);
        // Kept for the counter below, which shows the last pass's timed lines beside the speed: a
        // fast result with few of them would mean that the records were not recognised.
        timed = timeline.timedLines;
        benchmark::DoNotOptimize(timeline);
    }
    state.counters["timed"] = timed;
}
BENCHMARK(BM_TimelineRecords)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Timeline(benchmark::State &state) {
    const QString text = logLines(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        logview::Timeline timeline = logview::computeTimeline(text);
        benchmark::DoNotOptimize(timeline);
    }
}
// main() has labels for the two 10,000-line runs; the 1,000-line one shows in the console table
// alone. The unit has to stay milliseconds, as the recorded times are in it and main() compares
// them with 5.0.
BENCHMARK(BM_Timeline)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Leaves out aggregates such as mean and median, and failed runs. With repetitions, a
            // later run overwrites an earlier one with the same key.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                realMs[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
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

    for (const auto &[args, label] :
         {std::pair{"BM_Timeline/10000/0", "10000 lines, oldest first"},
          {"BM_Timeline/10000/1", "10000 lines, newest first"},
          {"BM_TimelineRecords/10000", "10000 JSON and logfmt records"}}) {
        // A filter on the command line can leave a benchmark out, and a failed one is not
        // recorded; either gets no summary line.
        const auto it = reporter.realMs.find(args);
        if (it == reporter.realMs.end())
            continue;
        // The limit is inclusive, and a miss changes the text alone: the exit code stays 0.
        std::printf("timeline of %s: %.3f ms wall%s\n", label, it->second,
                    it->second <= 5.0 ? "  [target <= 5 ms: met]" : "  [target <= 5 ms: MISSED]");
    }
    return 0;
}
