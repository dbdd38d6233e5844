// One keystroke in the pod filter over 20,000 pods: the filter model's pass over the names and
// its reset, with and without a phase chosen, and the re-read of a new pod list.
#include "pod_json_generator.h"
#include "providers/list_filter_model.h"
#include "providers/list_models.h"
#include "services/kubectl_service.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::UTC);

const QList<Pod> &pods() {
    static const QList<Pod> list =
        KubectlService::parsePods(generatePodListJson(20000, kNow), kNow);
    return list;
}

// Typing "service-17-" one character at a time, then deleting it back to empty: each step is
// one keystroke, narrowing on the way in and widening on the way out.
const QStringList &keystrokes() {
    static const QStringList steps = [] {
        const QString word = QStringLiteral("service-17-");
        QStringList list;
        for (int n = 1; n <= word.size(); ++n)
            list.append(word.left(n));
        for (int n = int(word.size()) - 1; n >= 0; --n)
            list.append(word.left(n));
        return list;
    }();
    return steps;
}

void BM_FilterKeystroke(benchmark::State &state) {
    PodListModel source;
    source.reset(pods());
    ListFilterModel filter;
    filter.setSourceModel(&source);
    if (state.range(0) != 0)
        filter.setPhase(QStringLiteral("Running"));
    qsizetype shown = 0;
    for (auto _ : state) {
        for (const QString &text : keystrokes()) {
            filter.setFilterText(text);
            shown += filter.rowCount();
        }
    }
    benchmark::DoNotOptimize(shown);
    state.SetItemsProcessed(state.iterations() * keystrokes().size());
    // Per keystroke, not per sequence.
    state.counters["ms_per_keystroke"] =
        benchmark::Counter(double(state.iterations() * keystrokes().size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NewPodList(benchmark::State &state) {
    PodListModel source;
    ListFilterModel filter;
    filter.setSourceModel(&source);
    filter.setFilterText(QStringLiteral("service-1"));
    for (auto _ : state) {
        source.reset(pods());
        benchmark::DoNotOptimize(filter.rowCount());
    }
}

BENCHMARK(BM_FilterKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NewPodList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                realMs[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> realMs; // per iteration, in the runs' unit (ms)
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double steps = double(keystrokes().size());
    for (const auto &[args, label] : {std::pair{"0", "name only"}, {"1", "name + phase"}}) {
        const auto it = reporter.realMs.find(std::string("BM_FilterKeystroke/") + args);
        if (it == reporter.realMs.end())
            continue;
        const double perKey = it->second / steps;
        std::printf("filter 20000 pods, %s: %.3f ms per keystroke wall%s\n", label, perKey,
                    perKey <= 10.0 ? "  [target <= 10 ms: met]" : "  [target <= 10 ms: MISSED]");
    }
    if (const auto it = reporter.realMs.find("BM_NewPodList/"); it != reporter.realMs.end())
        std::printf("new list of 20000 pods under a filter (model reset + filter re-read): "
                    "%.2f ms wall\n",
                    it->second);
    return 0;
}
