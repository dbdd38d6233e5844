// Turning `kubectl get pods -o json` bytes into Pod records and the pod list model.
#include "pod_json_generator.h"
#include "providers/list_models.h"
#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::UTC);

const QByteArray &document(int pods) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(pods);
    if (it == cache.end()) {
        QByteArray json = generatePodListJson(pods, kNow);
        json.reserve(json.size() + 64); // the spare room kubectl output gets when it is read
        it = cache.emplace(pods, std::move(json)).first;
    }
    return it->second;
}

void BM_ParsePods(benchmark::State &state) {
    const QByteArray &json = document(int(state.range(0)));
    for (auto _ : state) {
        QList<Pod> pods = KubectlService::parsePods(json, kNow);
        benchmark::DoNotOptimize(pods);
        if (pods.size() != state.range(0))
            state.SkipWithError("wrong pod count");
    }
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["bytes_per_pod"] = double(json.size()) / double(state.range(0));
}

// A page as the listing has it read: on a worker of the thread pool, records and the list's
// metadata. Its CPU time is the process's (the worker's with the waiting thread's).
void BM_PodPageOnWorker(benchmark::State &state) {
    const QByteArray &json = document(int(state.range(0)));
    for (auto _ : state) {
        WorkerParse<ListPage<Pod>> page = parsePodPageInBackground(json, kNow).result();
        benchmark::DoNotOptimize(page);
        if (page.failure || page.items.items.size() != state.range(0))
            state.SkipWithError("wrong pod count");
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

void BM_BytesToModel(benchmark::State &state) {
    const QByteArray &json = document(int(state.range(0)));
    PodListModel model;
    for (auto _ : state) {
        model.reset(KubectlService::parsePods(json, kNow));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

// Warm-up: the first listing grows the parser's buffers (reported separately below); the
// measured runs are the listings after it. Enough time that no cold run is averaged in.
BENCHMARK(BM_ParsePods)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0);
BENCHMARK(BM_PodPageOnWorker)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0);
BENCHMARK(BM_BytesToModel)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0);

// Keeps the real time per iteration of every run for the summary lines.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name + "/" + run.run_name.args] = {
                    run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
    struct Times {
        double realMs; // wall clock, in the runs' unit (ms)
        double cpuMs;
    };
    std::map<std::string, Times> times;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Wall time is the figure the target is about; CPU time shows what the machine's load
    // (other processes on the same cores) added to it.
    for (int pods : {5000, 20000}) {
        const QByteArray &json = document(pods);
        const auto parse = reporter.times.find("BM_ParsePods/" + std::to_string(pods));
        const auto model = reporter.times.find("BM_BytesToModel/" + std::to_string(pods));
        const auto page = reporter.times.find("BM_PodPageOnWorker/" + std::to_string(pods));
        if (parse == reporter.times.end() || model == reporter.times.end() ||
            page == reporter.times.end())
            continue;
        std::printf("parse %d pods (%.1f MB, %.1f KB/pod): %.2f ms wall, %.2f ms CPU; "
                    "bytes -> model %.2f ms wall, %.2f ms CPU%s\n",
                    pods, json.size() / 1e6, json.size() / 1024.0 / pods, parse->second.realMs,
                    parse->second.cpuMs, model->second.realMs, model->second.cpuMs,
                    pods != 5000                   ? ""
                    : parse->second.realMs <= 20.0 ? "  [target <= 20 ms: met]"
                                                   : "  [target <= 20 ms: MISSED]");
        std::printf("  the same as one page on a worker (records and list metadata): %.2f ms wall, "
                    "%.2f ms CPU\n",
                    page->second.realMs, page->second.cpuMs);
    }
    // The parser keeps its buffers between listings; the first listing of a run (a new thread
    // has a new parser) also pays for touching that memory once.
    for (int pods : {5000, 20000}) {
        const QByteArray &json = document(pods);
        double firstMs = 0;
        std::thread([&] {
            QElapsedTimer timer;
            timer.start();
            const QList<Pod> parsed = KubectlService::parsePods(json, kNow);
            firstMs = double(timer.nsecsElapsed()) / 1e6;
            if (parsed.size() != pods)
                firstMs = -1;
        }).join();
        std::printf("first listing of %d pods on a fresh parser: %.2f ms wall\n", pods, firstMs);
    }
    return 0;
}
