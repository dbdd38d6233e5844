// Pod usage from the metrics API: quantities read exactly, the PodMetricsList read leniently and
// bounded, and the run's outcomes (read, absent API, forbidden, failed) against the fake kubectl.
#include "fake_kubectl_control.h"
#include "models/quantity.h"
#include "services/kubectl_service.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QtTest>

#include <limits>

using quillmar::test::runTask;

namespace {

// The largest figure a reading can give: larger quantities are capped here instead of overflowing
// or being refused.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
using Outcome = PodMetricsResult::Outcome;

QByteArray listOf(const QByteArrayList &items) {
    return R"({"kind":"PodMetricsList","apiVersion":"metrics.k8s.io/v1beta1","metadata":{},"items":[)" +
           items.join(",") + "]}";
}

// The timestamp and the 15.5s window are the same for every pod, and timeAndWindow() compares
// against exactly these values, so change both places together.
QByteArray pod(const QByteArray &ns, const QByteArray &name, const QByteArray &containers) {
    return R"({"metadata":{"name":")" + name + R"(","namespace":")" + ns +
           R"("},"timestamp":"2026-03-10T12:00:00Z","window":"15.5s","containers":[)" + containers +
           "]}";
}

// Both usage figures are written as JSON strings. Rows that need a number, a list or no usage at
// all write their container out by hand.
QByteArray container(const QByteArray &name, const QByteArray &cpu, const QByteArray &memory) {
    return R"({"name":")" + name + R"(","usage":{"cpu":")" + cpu + R"(","memory":")" + memory +
           R"("}})";
}

// An absent figure prints as "-", so it cannot be mistaken for a measured 0.
QString figure(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// "ns/pod cpu mem [container cpu mem, ...]" for compact comparisons, pods sorted.
QStringList rows(const PodUsageMap &map) {
    QStringList out;
    // The map is keyed by namespace and holds that namespace's pods in an inner map. The lines are
    // sorted at the end, so the maps' iteration order does not matter, while containers stay in
    // the order in which they were read.
    for (auto ns = map.cbegin(); ns != map.cend(); ++ns) {
        for (const PodUsage &usage : *ns) {
            QStringList containers;
            for (const ContainerUsage &c : usage.containers)
                containers.append(c.name + QLatin1Char(' ') + figure(c.cpuMillis) +
                                  QLatin1Char(' ') + figure(c.memoryBytes));
            out.append(usage.namespaceName + QLatin1Char('/') + usage.name + QLatin1Char(' ') +
                       figure(usage.cpuMillis) + QLatin1Char(' ') + figure(usage.memoryBytes) +
                       QStringLiteral(" [") + containers.join(QStringLiteral(", ")) +
                       QLatin1Char(']'));
        }
    }
    out.sort();
    return out;
}

} // namespace

// The tests go from the inside out: single quantities, then a whole list, then a run of the
// service against the fake kubectl. A failure in an early group usually explains those in the
// later ones.
class TstPodMetrics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each text is read twice, in thousandths and in whole units, and each result is rounded up by
    // itself: "250m" is exactly 250 thousandths but 1 unit. As -1 stands for "no quantity", no row
    // may expect -1 as a real result.
    void quantities_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("millis"); // -1: not a quantity
        QTest::addColumn<qint64>("units");

        // CPU as metrics servers write it, rounded up to whole millicores.
        QTest::newRow("millicores") << QByteArray("250m") << 250LL << 1LL;
        QTest::newRow("cores") << QByteArray("1") << 1000LL << 1LL;
        QTest::newRow("fraction of a core") << QByteArray("1.5") << 1500LL << 2LL;
        // 1500000n is 1.5 millicores and gives 2; in whole cores, 0.0015 gives 1. Rounding up
        // keeps a small usage from showing as none.
        QTest::newRow("nanocores round up") << QByteArray("1500000n") << 2LL << 1LL;
        QTest::newRow("exact nanocores") << QByteArray("250000000n") << 250LL << 1LL;
        QTest::newRow("microcores") << QByteArray("12u") << 1LL << 1LL;
        QTest::newRow("zero") << QByteArray("0") << 0LL << 0LL;
        QTest::newRow("zero nanocores") << QByteArray("0n") << 0LL << 0LL;
        QTest::newRow("0.1m rounds up to 1m") << QByteArray("0.1m") << 1LL << 1LL;
        // Memory: binary and decimal suffixes, exponents.
        QTest::newRow("Ki") << QByteArray("123456Ki") << 126418944000LL << 126418944LL;
        QTest::newRow("Mi") << QByteArray("128Mi") << 134217728000LL << 134217728LL;
        QTest::newRow("Gi") << QByteArray("1Gi") << 1073741824000LL << 1073741824LL;
        QTest::newRow("fraction of Gi") << QByteArray("1.5Gi") << 1610612736000LL << 1610612736LL;
        // 2^60 bytes fit into 63 bits, but a thousand times that does not, so only the reading in
        // thousandths is capped.
        QTest::newRow("Ei") << QByteArray("1Ei") << kMax << 1152921504606846976LL;
        QTest::newRow("M is decimal") << QByteArray("100M") << 100000000000LL << 100000000LL;
        QTest::newRow("k") << QByteArray("2k") << 2000000LL << 2000LL;
        QTest::newRow("exponent") << QByteArray("1e6") << 1000000000LL << 1000000LL;
        QTest::newRow("upper-case exponent") << QByteArray("1E3") << 1000000LL << 1000LL;
        QTest::newRow("signed exponent") << QByteArray("15e-1") << 1500LL << 2LL;
        QTest::newRow("plus exponent") << QByteArray("2e+2") << 200000LL << 200LL;
        // An E with digits after it is an exponent, as in "1E3"; with nothing after it, it is the
        // suffix for 10^18. The lower-case "1e" further down has no such second meaning and is
        // refused.
        QTest::newRow("E alone is exa") << QByteArray("2E") << kMax << 2000000000000000000LL;
        QTest::newRow("leading dot") << QByteArray(".5") << 500LL << 1LL;
        QTest::newRow("trailing dot") << QByteArray("5.") << 5000LL << 5LL;
        QTest::newRow("plus sign") << QByteArray("+3") << 3000LL << 3LL;
        QTest::newRow("negative rounds away from zero") << QByteArray("-1.5") << -1500LL << -2LL;
        QTest::newRow("leading zeros") << QByteArray("000128Mi") << 134217728000LL << 134217728LL;
        // The value is 1e-21 times 1e21, exactly 1. Digits may not be dropped or rounded before
        // the exponent has been applied.
        QTest::newRow("zeros after the point")
            << QByteArray("0.000000000000000000001e21") << 1000LL << 1LL;
        QTest::newRow("tiny rounds up to one unit") << QByteArray("1e-40") << 1LL << 1LL;
        QTest::newRow("capped at 2^63-1") << QByteArray("99999999999999999999") << kMax << kMax;
        // The exponent alone goes far beyond the range, so the result has to be capped without
        // computing the power.
        QTest::newRow("huge exponent capped") << QByteArray("1e99999999") << kMax << kMax;
        // 0.001 x 1024 is 1.024: exactly 1024 thousandths, but 2 whole units after rounding up.
        QTest::newRow("a fraction of Ki rounds up") << QByteArray("0.001Ki") << 1024LL << 2LL;
        // Not quantities.
        QTest::newRow("empty") << QByteArray("") << -1LL << -1LL;
        QTest::newRow("suffix only") << QByteArray("Mi") << -1LL << -1LL;
        QTest::newRow("dot only") << QByteArray(".") << -1LL << -1LL;
        QTest::newRow("sign only") << QByteArray("-") << -1LL << -1LL;
        QTest::newRow("upper-case K") << QByteArray("1K") << -1LL << -1LL;
        QTest::newRow("lower-case mi") << QByteArray("1mi") << -1LL << -1LL;
        QTest::newRow("bare e") << QByteArray("1e") << -1LL << -1LL;
        QTest::newRow("two points") << QByteArray("1.2.3") << -1LL << -1LL;
        QTest::newRow("space") << QByteArray("1 Mi") << -1LL << -1LL;
        QTest::newRow("unit word") << QByteArray("12bytes") << -1LL << -1LL;
        // A number takes either an exponent or a suffix, not both.
        QTest::newRow("exponent and suffix") << QByteArray("1e3Mi") << -1LL << -1LL;
        // Sixty-five digits are refused for their length, whereas the 20-digit number above is
        // read and capped: the length limit and the value limit are separate rules.
        QTest::newRow("too long") << QByteArray(65, '1') << -1LL << -1LL;
    }

    void quantities() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, millis);
        QFETCH(qint64, units);
        // The view carries its length explicitly, so the reader has to stop at that length rather
        // than at a terminating zero.
        const std::string_view view(text.constData(), size_t(text.size()));
        QCOMPARE(quantity::milliValue(view).value_or(-1), millis);
        QCOMPARE(quantity::value(view).value_or(-1), units);
    }

    void parseList_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty list") << listOf({}) << QStringList{};
        // The sidecar's 1500000n reads as 2, so the pod's CPU is 250 + 2 = 252. Its memory is
        // 134217728 + 1000000 = 135217728 bytes, mixing a binary suffix with an exponent.
        QTest::newRow("two pods, sums over containers")
            << listOf({pod("dev", "web-1",
                           container("app", "250m", "128Mi") + "," +
                               container("sidecar", "1500000n", "1e6")),
                       pod("prod", "db-0", container("db", "1", "1Gi"))})
            << QStringList{"dev/web-1 252 135217728 [app 250 134217728, sidecar 2 1000000]",
                           "prod/db-0 1000 1073741824 [db 1000 1073741824]"};
        // "-5Mi" is a well-formed quantity, but a negative usage counts as absent. A pod's sum
        // takes the figures there are, so CPU is 5 from y alone; with no memory figure in any
        // container, the sum is absent too, not 0.
        QTest::newRow("figures that are not quantities are absent")
            << listOf({pod("dev", "a",
                           container("x", "lots", "-5Mi") + "," + container("y", "5m", "") + "," +
                               R"({"name":"z"})" + "," +
                               R"({"name":"w","usage":{"cpu":7,"memory":["1"]}})")})
            << QStringList{"dev/a 5 - [x - -, y 5 -, z - -, w - -]"};
        // A bad pod or namespace name drops the whole item, while a bad container name drops just
        // that container: App's 1m is not in the sum of 2.
        QTest::newRow("bad names are left out")
            << listOf({pod("dev", "--all", container("app", "1m", "1")),
                       pod("Dev", "ok", container("app", "1m", "1")),
                       pod("dev", "ok",
                           container("App", "1m", "1") + "," + container("app", "2m", "2"))})
            << QStringList{"dev/ok 2 2 [app 2 2]"};
        // An item needs both a name and a namespace, so pod "a" goes. Pod "b" has no containers
        // and is still kept, with absent figures.
        QTest::newRow("items without metadata or of other types")
            << listOf({R"({"containers":[]})", "5", "null", R"("pod")",
                       R"({"metadata":{"name":"a"}})", pod("dev", "b", "")})
            << QStringList{"dev/b - - []"};
        // The second entry replaces the first; adding them up would give 10 instead of 9.
        QTest::newRow("a repeated pod counts once, the last wins")
            << listOf({pod("dev", "a", container("c", "1m", "1")),
                       pod("dev", "a", container("c", "9m", "9"))})
            << QStringList{"dev/a 9 9 [c 9 9]"};
    }

    void parseList() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(KubectlService::parsePodMetrics(json)), expected);
        // Read an item at a time (as big lists are) the same.
        QByteArray padded = json;
        // The copy holds the same text in a buffer of its own with at least 64 spare bytes behind
        // it, so the result must not depend on how the array was allocated.
        padded.reserve(json.size() + 64);
        QCOMPARE(rows(KubectlService::parsePodMetrics(padded)), expected);
    }

    void timeAndWindow() {
        const PodUsageMap map =
            KubectlService::parsePodMetrics(listOf({pod("dev", "a", container("c", "1m", "1"))}));
        // findUsage gives a pointer, so the map is kept in a named variable that outlives it; a
        // temporary map would be gone by the next line.
        const PodUsage *usage = findUsage(map, QStringLiteral("dev"), QStringLiteral("a"));
        QVERIFY(usage);
        QCOMPARE(usage->timeMSecs.value_or(-1),
                 QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(usage->windowMSecs.value_or(-1), 15500);
        // A missing pod in a known namespace and a missing namespace both give null.
        QVERIFY(!findUsage(map, QStringLiteral("dev"), QStringLiteral("b")));
        QVERIFY(!findUsage(map, QStringLiteral("prod"), QStringLiteral("a")));
    }

    void containersAreBounded() {
        QByteArrayList many;
        // Goes 20 past the limit with valid, distinct names, so the bound is the only ground for
        // dropping a container.
        for (int i = 0; i < KubectlService::kMaxMetricsContainers + 20; ++i)
            many.append(container("c" + QByteArray::number(i), "1m", "1"));
        const PodUsageMap map =
            KubectlService::parsePodMetrics(listOf({pod("dev", "a", many.join(","))}));
        const PodUsage *usage = findUsage(map, QStringLiteral("dev"), QStringLiteral("a"));
        QVERIFY(usage);
        QCOMPARE(usage->containers.size(), KubectlService::kMaxMetricsContainers);
        // Each container uses 1m, so the sum equals the number of containers counted: those beyond
        // the limit do not enter the total either.
        QCOMPARE(usage->cpuMillis.value_or(-1), qint64(KubectlService::kMaxMetricsContainers));
    }

    // An answer without an "items" list is an error, while an empty list is a valid answer with no
    // pods. The parser reports the former by throwing, which the service turns into an outcome, as
    // the last row of outcomes_data() shows.
    void malformed_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"items\": [");
        QTest::newRow("empty output") << QByteArray();
        QTest::newRow("a list at the top") << QByteArray("[]");
        QTest::newRow("no items") << QByteArray(R"({"kind":"PodMetricsList"})");
        QTest::newRow("items not a list") << QByteArray(R"({"items":{}})");
        QTest::newRow("a Status") << QByteArray(
            R"({"kind":"Status","status":"Failure","code":404})");
    }

    void malformed() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(Exception, KubectlService::parsePodMetrics(json));
    }

    void outcomes_data() {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("pods");

        QTest::newRow("read") << listOf({pod("team-a", "web-1", container("app", "5m", "1Mi"))})
                              << QByteArray() << 0 << int(Outcome::Read) << 1;
        // Absent and Forbidden are told apart by kubectl's error text, since both runs end with
        // exit code 1. The poller stops asking after either, so an ordinary failure must not be
        // taken for one of them.
        QTest::newRow("absent API")
            << QByteArray()
            << QByteArray("Error from server (NotFound): the server could not find the requested "
                          "resource\n")
            << 1 << int(Outcome::Absent) << 0;
        QTest::newRow("absent API, older wording")
            << QByteArray() << QByteArray("Error from server: 404 page not found\n") << 1
            << int(Outcome::Absent) << 0;
        QTest::newRow("forbidden")
            << QByteArray()
            << QByteArray("Error from server (Forbidden): pods.metrics.k8s.io is forbidden: User "
                          "\"u\" cannot list resource \"pods\" in API group \"metrics.k8s.io\"\n")
            << 1 << int(Outcome::Forbidden) << 0;
        // The server has answered, but not that the resource is unknown or denied, so this is a
        // plain failure.
        QTest::newRow("server failure")
            << QByteArray()
            << QByteArray("Error from server (ServiceUnavailable): the server is currently unable "
                          "to handle the request\n")
            << 1 << int(Outcome::Failed) << 0;
        // kubectl succeeds with exit code 0, yet the outcome is Failed: the parser's exception
        // ends up in the result and does not leave the task.
        QTest::newRow("malformed answer")
            << QByteArray("{\"items\": 3}") << QByteArray() << 0 << int(Outcome::Failed) << 0;
    }

    void outcomes() {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        QFETCH(int, outcome);
        QFETCH(int, pods);
        FakeKubectl kubectl;
        // The full path stands here without a star, so this answer belongs to team-a's pods and to
        // no other request.
        kubectl.respond({QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/team-a/pods")},
                        out, err, exitCode);
        KubectlService service;
        service.setKubeconfigPath(QStringLiteral("/k/a.cfg"));
        const PodMetricsResult result = runTask(service.getPodMetrics(QStringLiteral("team-a")));
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.pods, pods);
        // Usage is present exactly when the list was read, and the error text is empty exactly
        // then, so a caller can rely on one or the other being there.
        QCOMPARE(bool(result.usage), outcome == int(Outcome::Read));
        QCOMPARE(result.error.isEmpty(), outcome == int(Outcome::Read));
        const QList<QStringList> calls = kubectl.calls();
        // One call even when the run fails: the service does not retry by itself.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(),
                 (QStringList{"--kubeconfig", "/k/a.cfg", "get", "--raw",
                              "/apis/metrics.k8s.io/v1beta1/namespaces/team-a/pods"}));
    }

    // Without a namespace of its own the pods of kubectl's namespace are asked for; a namespace
    // that is not a name never reaches kubectl.
    void namespaces() {
        FakeKubectl kubectl;
        // With no namespace given, the service first asks "config view" for kubectl's own; the
        // "team-b" answered here then has to turn up in the metrics path.
        kubectl.respond({QStringLiteral("config"), QStringLiteral("view")}, "team-b");
        kubectl.respond({QStringLiteral("--raw")}, listOf({}));
        KubectlService service;
        const PodMetricsResult context = runTask(service.getPodMetrics(std::nullopt));
        QCOMPARE(int(context.outcome), int(Outcome::Read));
        QCOMPARE(kubectl.calls().last().last(),
                 QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/team-b/pods"));
        kubectl.clearCalls();
        // The namespace becomes part of a raw API path, where "../.." could lead to another
        // resource. The name is therefore checked before a process starts, and the refusal comes
        // back as a Failed result with its reason.
        const PodMetricsResult refused =
            runTask(service.getPodMetrics(QStringLiteral("../../api/v1/secrets")));
        QCOMPARE(int(refused.outcome), int(Outcome::Failed));
        QVERIFY(refused.error.startsWith(QStringLiteral("Not run: ")));
        QVERIFY(kubectl.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstPodMetrics)
#include "tst_pod_metrics.moc"
