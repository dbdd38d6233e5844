// The lists kept live against the fake kubectl: a listing's version watched, the changes
// applied as row changes, a watch that ends going on from its last version, an expired version
// listing again, a refused watch falling back to timed re-listing with a notice, and no watch
// left running after a namespace change, a cluster change, Off or the provider's end.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "task_runner.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace quillmar::test;

namespace {
const QByteArray kNamespaces =
    R"({"kind":"NamespaceList","metadata":{"resourceVersion":"5"},"items":[)"
    R"({"metadata":{"name":"default"},"status":{"phase":"Active"}},)"
    R"({"metadata":{"name":"dev"},"status":{"phase":"Active"}}]})";

QByteArray pod(const QString &name, const QString &phase = QStringLiteral("Running"),
               const QString &ns = QStringLiteral("default")) {
    return podJson(name, ns, phase);
}

// The watches of `ns`'s pods (the rule's word, matched by prefix).
QString podWatchOf(const QString &ns) {
    return QStringLiteral("/api/v1/namespaces/") + ns + QStringLiteral("/pods?watch=1*");
}
const QString kNamespaceWatch = QStringLiteral("/api/v1/namespaces?watch=1*");

// The listings (pods a, b, c in every namespace, version 7) behind the watch rules of a test.
void scriptListings(FakeKubectl &kubectl) {
    kubectl.respond({QStringLiteral("namespaces")}, kNamespaces);
    kubectl.respond({QStringLiteral("pods")},
                    podPageJson({pod(QStringLiteral("a")), pod(QStringLiteral("b")),
                                 pod(QStringLiteral("c"))}));
}

// Runs whose path contains `part`, in order.
QList<int> runsWith(const FakeKubectl &kubectl, const QString &part) {
    QList<int> runs;
    const QList<QStringList> calls = kubectl.calls();
    for (int i = 0; i < calls.size(); ++i)
        if (calls[i].join(QLatin1Char(' ')).contains(part))
            runs.append(i);
    return runs;
}

QString pathOf(const FakeKubectl &kubectl, int run) {
    return kubectl.calls().at(run).constLast();
}

QStringList rows(const AppProvider &provider) {
    QStringList out;
    for (const Pod &p : provider.pods())
        out.append(p.name + QLatin1Char(':') + p.status);
    return out;
}
} // namespace

class TstLiveLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesReachTheRows() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        // The watch sends its changes and stays open (the numbered lines after them are no
        // events: read past).
        kubectl.respondStreaming(
            {podWatchOf(QStringLiteral("default"))},
            watchLine("MODIFIED", pod(QStringLiteral("b"), QStringLiteral("Failed")), "8") +
                watchLine("DELETED", pod(QStringLiteral("a")), "9") +
                watchLine("ADDED", pod(QStringLiteral("bb"), QStringLiteral("Pending")), "10"),
            "", -1, 200);
        kubectl.respondStreaming(
            {kNamespaceWatch},
            watchLine("ADDED", R"({"metadata":{"name":"apps"},"status":{"phase":"Active"}})",
                      "11") +
                watchLine("DELETED", R"({"metadata":{"name":"dev"},"status":{"phase":"Active"}})",
                          "12"),
            "", -1, 200);
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        QCOMPARE(rows(*provider), (QStringList{"a:Running", "b:Running", "c:Running"}));
        QVERIFY(runsWith(kubectl, QStringLiteral("watch=1")).isEmpty()); // Off: none

        QAbstractItemModelTester tester(provider->podModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy podResets(provider->podModel(), &QAbstractItemModel::modelReset);
        QSignalSpy namespaceResets(provider->namespaceModel(), &QAbstractItemModel::modelReset);
        QSignalSpy live(provider.get(), &AppProvider::liveChanged);
        provider->setLive(true);
        QCOMPARE(live.count(), 1);
        QTRY_COMPARE(rows(*provider),
                     (QStringList{"b:Failed", "bb:Pending", "c:Running"}));
        QTRY_COMPARE(provider->namespaceModel()->names(), (QStringList{"default", "apps"}));
        QCOMPARE(podResets.count(), 0);
        QCOMPARE(namespaceResets.count(), 0);
        QVERIFY(!provider->isLoading());
        QCOMPARE(provider->podWatch().resourceVersion(), QStringLiteral("10"));

        // Each list is watched once, from its listing's version, as the server is asked to.
        const QList<int> podWatches = runsWith(kubectl, QStringLiteral("/pods?watch=1"));
        QCOMPARE(podWatches.size(), 1);
        QCOMPARE(pathOf(kubectl, podWatches[0]),
                 QStringLiteral("/api/v1/namespaces/default/pods?watch=1&resourceVersion=7&"
                                "allowWatchBookmarks=true&timeoutSeconds=300"));
        QCOMPARE(kubectl.calls().at(podWatches[0]).mid(2, 2),
                 (QStringList{"get", "--raw"}));
        const QList<int> namespaceWatches = runsWith(kubectl, QStringLiteral("namespaces?watch"));
        QCOMPARE(namespaceWatches.size(), 1);
        QVERIFY(pathOf(kubectl, namespaceWatches[0]).contains(QStringLiteral("resourceVersion=5")));
        QTRY_VERIFY(provider->podWatch().malformedLines() > 0);

        // Off ends both watches.
        provider->setLive(false);
        QTRY_VERIFY(!processAlive(kubectl.pidOf(podWatches[0])));
        QTRY_VERIFY(!processAlive(kubectl.pidOf(namespaceWatches[0])));
        QVERIFY(!provider->podWatch().isWatching());
    }

    // A backlog goes into the rows a step at a time (here one step a turn), in the server's
    // order; a listing that replaces the rows meanwhile drops what is left of it.
    void aBacklogGoesInAStepATime() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        QByteArray backlog;
        QStringList expected{"a:Running", "b:Running", "c:Running"};
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            backlog += watchLine("ADDED", pod(name), QByteArray::number(8 + i));
            expected.append(name + QStringLiteral(":Running"));
        }
        backlog += watchLine("DELETED", pod(QStringLiteral("b")), "40");
        expected.removeOne(QStringLiteral("b:Running"));
        kubectl.respondStreaming({podWatchOf(QStringLiteral("default"))}, backlog, "", -1, 200);
        kubectl.respondStreaming({podWatchOf(QStringLiteral("dev"))}, {}, "", -1, 200);
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        provider->setPodChangesBudget(std::chrono::milliseconds(0));
        QAbstractItemModelTester tester(provider->podModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<qsizetype> rowsWhenHanded;
        std::optional<QCoro::Task<>> switching;
        bool pendingAfterSwitch = true;
        connect(&provider->podWatch(), &ListWatch::changes, this, [&] {
            rowsWhenHanded.append(provider->pods().size());
            QVERIFY(provider->podChangesPending());
            // The second time: the namespace changes while most of the backlog waits.
            if (rowsWhenHanded.size() == 2) {
                switching = provider->setNamespace(QStringLiteral("dev"));
                pendingAfterSwitch = provider->podChangesPending();
            }
        });
        provider->setLive(true);
        QTRY_VERIFY(!rowsWhenHanded.isEmpty() && !provider->podChangesPending());
        QCOMPARE(rows(*provider), expected);
        // The first step had gone in when the batch was handed on, and no more.
        QCOMPARE(rowsWhenHanded.constFirst(), 3 + AppProvider::kPodChangesStep);

        provider->setLive(false);
        provider->setLive(true);
        QTRY_VERIFY(switching.has_value());
        QVERIFY(!pendingAfterSwitch);
        runTask(std::move(*switching));
        QCOMPARE(provider->currentNamespace(), std::optional<QString>(QStringLiteral("dev")));
        QTest::qWait(100);
        QCOMPARE(rows(*provider), (QStringList{"a:Running", "b:Running", "c:Running"}));
        provider->setLive(false);
    }

    // Time up: the server ends the watch; the next one goes on from the last version seen,
    // a bookmark's included.
    void anEndedWatchGoesOnFromItsVersion() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        kubectl.respond({podWatchOf(QStringLiteral("default"))},
                        watchLine("ADDED", pod(QStringLiteral("d")), "8") +
                            R"({"type":"BOOKMARK","object":{"metadata":{"resourceVersion":"20"}}})"
                            "\n");
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        provider->setLive(true);
        QTRY_VERIFY_WITH_TIMEOUT(runsWith(kubectl, QStringLiteral("/pods?watch=1")).size() >= 2,
                                 10000);
        const QList<int> watches = runsWith(kubectl, QStringLiteral("/pods?watch=1"));
        QVERIFY(pathOf(kubectl, watches[0]).contains(QStringLiteral("resourceVersion=7&")));
        QVERIFY(pathOf(kubectl, watches[1]).contains(QStringLiteral("resourceVersion=20&")));
        QCOMPARE(rows(*provider), (QStringList{"a:Running", "b:Running", "c:Running", "d:Running"}));
        provider->setLive(false);
    }

    // 410: the version left the server's history. Listed again quietly and watched from the new
    // listing; a version that expires again at once waits for the fallback's tick (no loop).
    void anExpiredVersionListsAgain() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        kubectl.respond({podWatchOf(QStringLiteral("default"))}, watchErrorLine(410, "Expired"));
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        kubectl.clearCalls();
        bool everLoading = false;
        connect(provider.get(), &AppProvider::changed, this,
                [&] { everLoading = everLoading || provider->isLoading(); });
        provider->setLive(true);
        // Listed (to watch), watched, expired, listed again, watched, expired again.
        QTRY_COMPARE(runsWith(kubectl, QStringLiteral("/pods?watch=1")).size(), 2);
        QTRY_COMPARE(runsWith(kubectl, QStringLiteral("/pods?limit")).size(), 2);
        QTest::qWait(1500);
        QCOMPARE(runsWith(kubectl, QStringLiteral("/pods?watch=1")).size(), 2);
        QCOMPARE(runsWith(kubectl, QStringLiteral("/pods?limit")).size(), 2);
        QVERIFY(!provider->podWatch().isWatching());
        // The fallback's tick lists again.
        provider->setFallbackInterval(std::chrono::milliseconds(50));
        QTRY_VERIFY(runsWith(kubectl, QStringLiteral("/pods?limit")).size() >= 3);
        QVERIFY(!everLoading);
        QVERIFY(provider->error() == std::nullopt);
        QVERIFY(!provider->liveNotice());
        QCOMPARE(rows(*provider), (QStringList{"a:Running", "b:Running", "c:Running"}));
        provider->setLive(false);
    }

    // A cluster that does not let the user watch: a notice, and the lists read again on a timer.
    void aRefusedWatchFallsBackToReListing() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        kubectl.respond({podWatchOf(QStringLiteral("default"))}, {},
                        "Error from server (Forbidden): pods is forbidden: User \"dev\" cannot "
                        "watch resource \"pods\" in API group \"\" in the namespace \"default\"\n",
                        1);
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        provider->setFallbackInterval(std::chrono::milliseconds(50));
        QSignalSpy live(provider.get(), &AppProvider::liveChanged);
        provider->setLive(true);
        QTRY_VERIFY(provider->liveNotice().has_value());
        QVERIFY2(provider->liveNotice()->contains(QStringLiteral("cannot watch resource")),
                 qPrintable(*provider->liveNotice()));
        QVERIFY(provider->liveNotice()->contains(QStringLiteral("every 15 s")));
        QVERIFY(provider->live());
        kubectl.clearCalls();
        QTRY_VERIFY(runsWith(kubectl, QStringLiteral("/pods?limit")).size() >= 3);
        QVERIFY(runsWith(kubectl, QStringLiteral("watch=1")).isEmpty());
        QVERIFY(provider->quietError() == std::nullopt);

        // Another cluster may allow it: the notice goes with the cluster.
        runTask(provider->setKubeConfig(KubeConfig{QStringLiteral("beta"), QStringLiteral("/k/b")}));
        QVERIFY(!provider->liveNotice());
        provider->setLive(false);
    }

    // A watch belongs to the list it follows: gone with its namespace, its cluster, the
    // provider.
    void noWatchOutlivesItsList() {
        QTemporaryDir dir;
        FakeKubectl kubectl;
        for (const QString &ns : {QStringLiteral("default"), QStringLiteral("dev")})
            kubectl.respondStreaming({podWatchOf(ns)}, {}, "", -1, 500);
        kubectl.respondStreaming({kNamespaceWatch}, {}, "", -1, 500);
        scriptListings(kubectl);
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        provider->setLive(true);
        QTRY_COMPARE(runsWith(kubectl, QStringLiteral("/pods?watch=1")).size(), 1);
        const int first = runsWith(kubectl, QStringLiteral("/pods?watch=1")).constFirst();
        QTRY_VERIFY(processAlive(kubectl.pidOf(first)));

        runTask(provider->setNamespace(QStringLiteral("dev")));
        QTRY_VERIFY(!processAlive(kubectl.pidOf(first)));
        QTRY_COMPARE(runsWith(kubectl, QStringLiteral("/namespaces/dev/pods?watch=1")).size(), 1);
        const int second =
            runsWith(kubectl, QStringLiteral("/namespaces/dev/pods?watch=1")).constFirst();
        QTRY_VERIFY(processAlive(kubectl.pidOf(second)));

        runTask(provider->setKubeConfig(KubeConfig{QStringLiteral("beta"), QStringLiteral("/k/b")}));
        QTRY_VERIFY(!processAlive(kubectl.pidOf(second)));
        QTRY_COMPARE(runsWith(kubectl, QStringLiteral("/pods?watch=1")).size(), 3);
        QList<qint64> alive;
        for (int run : runsWith(kubectl, QStringLiteral("watch=1")))
            alive.append(kubectl.pidOf(run));
        provider.reset();
        for (qint64 pid : alive)
            QVERIFY(!processAlive(pid));
    }
};

QTEST_MAIN(TstLiveLists)
#include "tst_live_lists.moc"
