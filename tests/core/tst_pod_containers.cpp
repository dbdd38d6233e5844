// The containers a listing gives each pod: order, states with reasons, restarts, init
// containers and the default container, beside unchanged Ready/Restarts figures.
#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"

#include <QtTest>

namespace {

// A fixed time keeps the records independent of the day of the run, and both ways of reading
// receive the same one, so whole pods can be compared.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);

// The pod is pasted in as raw JSON text, so a row can hold shapes that a typed builder would not
// allow.
QByteArray listing(const QByteArray &pod) {
    return R"({"kind":"PodList","items":[)" + pod + "]}";
}

// "name/ready/restarts/stateText/init" per container, joined by ", ".
QString describe(const Pod &pod) {
    QStringList parts;
    // Ready prints as 1 or 0, and "/init" is appended for init containers alone. The expected
    // texts therefore show the kind of a container as well as its place in the order.
    for (const ContainerInfo &c : pod.containers)
        parts << QStringLiteral("%1/%2/%3/%4%5")
                     .arg(c.name)
                     .arg(c.ready ? 1 : 0)
                     .arg(c.restarts)
                     .arg(c.stateText(), c.init ? QStringLiteral("/init") : QString());
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The rows go through parsePods and again through the item-by-item reader, which must agree on the
// whole record. The second test covers wrongly typed fields, which must not spoil the listing.
class TestPodContainers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void containers_data();
    void containers();
    void oddValuesDoNotFailTheListing();
};

void TestPodContainers::containers_data() {
    QTest::addColumn<QByteArray>("pod");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("defaultContainer");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<qint64>("restarts");

    QTest::newRow("one running container")
        << QByteArray(R"({"metadata":{"name":"a"},"spec":{"containers":[{"name":"web"}]},
            "status":{"phase":"Running","containerStatuses":[
              {"name":"web","ready":true,"restartCount":0,"state":{"running":{"startedAt":"x"}}}]}})")
        << "web/1/0/Running"
        << "web"
        << "1/1" << qint64(0);

    // The status lists envoy first, but the spec declares api first and decides the order;
    // statuses are matched by name. Restarts add up to 42 + 1 = 43, and one of two is ready.
    QTest::newRow("declared order wins over status order; reasons kept")
        << QByteArray(
               R"({"metadata":{"name":"b"},"spec":{"containers":[{"name":"api"},{"name":"envoy"}]},
            "status":{"phase":"Running","containerStatuses":[
              {"name":"envoy","ready":true,"restartCount":1,"state":{"running":{}}},
              {"name":"api","ready":false,"restartCount":42,
               "state":{"waiting":{"reason":"CrashLoopBackOff","message":"back-off"}}}]}})")
        << "api/0/42/Waiting: CrashLoopBackOff, envoy/1/1/Running"
        << "api"
        << "1/2" << qint64(43);

    // Without the annotation the default would be proxy, the first declared. The terminated state
    // shows its reason, and the exit code does not appear in the text.
    QTest::newRow("annotation names the default; terminated reason")
        << QByteArray(
               R"({"metadata":{"name":"c","annotations":{"kubectl.kubernetes.io/default-container":"main"}},
            "spec":{"containers":[{"name":"proxy"},{"name":"main"}]},
            "status":{"containerStatuses":[
              {"name":"proxy","ready":true,"restartCount":0,"state":{"running":{}}},
              {"name":"main","ready":false,"restartCount":3,"state":{"terminated":{"reason":"OOMKilled","exitCode":137}}}]}})")
        << "proxy/1/0/Running, main/0/3/Terminated: OOMKilled"
        << "main"
        << "1/2" << qint64(3);

    // An init container cannot be the default, so the annotation is passed over in favour of app.
    // Init containers are listed first, yet 1/1 and the restart total leave them out.
    QTest::newRow("annotation naming no app container falls back to the first")
        << QByteArray(
               R"({"metadata":{"name":"d","annotations":{"kubectl.kubernetes.io/default-container":"setup"}},
            "spec":{"initContainers":[{"name":"setup"}],"containers":[{"name":"app"}]},
            "status":{"initContainerStatuses":[
              {"name":"setup","ready":true,"restartCount":0,"state":{"terminated":{"reason":"Completed"}}}],
              "containerStatuses":[{"name":"app","ready":true,"restartCount":0,"state":{"running":{}}}]}})")
        << "setup/1/0/Terminated: Completed/init, app/1/0/Running"
        << "app"
        << "1/1" << qint64(0);

    // Ready is counted from the statuses, not from the declarations: two containers are declared,
    // but the figure is 0/0. Their state is Unknown until a status arrives.
    QTest::newRow("pending: declared containers only, no statuses")
        << QByteArray(R"({"metadata":{"name":"e"},"spec":{"containers":[{"name":"x"},{"name":"y"}]},
            "status":{"phase":"Pending"}})")
        << "x/0/0/Unknown, y/0/0/Unknown"
        << "x"
        << "0/0" << qint64(0);

    // A waiting state without a reason prints as plain "Waiting". Ready follows its own flag and
    // is not derived from the state, so 1 beside Waiting is expected.
    QTest::newRow("nothing declared: statuses give the containers")
        << QByteArray(R"({"metadata":{"name":"f"},"status":{"containerStatuses":[
              {"name":"only","ready":true,"restartCount":2,"state":{"waiting":{}}}]}})")
        << "only/1/2/Waiting"
        << "only"
        << "1/1" << qint64(2);

    // With no containers there is no default, and its name stays empty.
    QTest::newRow("nothing at all") << QByteArray(R"({"metadata":{"name":"g"},"status":{}})") << ""
                                    << ""
                                    << "0/0" << qint64(0);
}

void TestPodContainers::containers() {
    QFETCH(QByteArray, pod);
    QFETCH(QString, expected);
    QFETCH(QString, defaultContainer);
    QFETCH(QString, ready);
    QFETCH(qint64, restarts);
    const QList<Pod> pods = KubectlService::parsePods(listing(pod), kNow);
    QCOMPARE(pods.size(), 1);
    QCOMPARE(describe(pods.first()), expected);
    QCOMPARE(pods.first().defaultContainer, defaultContainer);
    // The list row's figures count app containers only, as before.
    QCOMPARE(pods.first().ready, ready);
    QCOMPARE(pods.first().restarts, restarts);
    // A big listing's reading, item by item, makes the same record.
    const std::optional<QList<Pod>> pieces = parsePodsItemByItem(listing(pod), kNow);
    // The item-by-item reader may give no result, so the optional is tested before it is
    // dereferenced.
    QVERIFY(pieces && *pieces == pods);
}

void TestPodContainers::oddValuesDoNotFailTheListing() {
    // Fields only the details read are taken leniently: wrong types are left out.
    const QByteArray pod = R"({"metadata":{"name":"h","annotations":[1]},
        "spec":{"containers":"nope","initContainers":[1,{"name":2}]},
        "status":{"initContainerStatuses":{"a":1},"containerStatuses":[
          {"name":7,"ready":"true","restartCount":1,"state":{"waiting":"x"}}]}})";
    const QList<Pod> pods = KubectlService::parsePods(listing(pod), kNow);
    QCOMPARE(pods.size(), 1);
    // The first entry is the init container whose name is a number: its name is left empty and the
    // bare 1 before it is skipped. The second comes from the status, as the declared containers
    // are unusable. Its "true" is text and not a boolean, so ready is 0, while the restart count
    // of 1 is valid and kept.
    QCOMPARE(describe(pods.first()), QStringLiteral("/0/0/Unknown/init, /0/1/Unknown"));
    // The status still counts as one container, so the figure is 0/1 and not 0/0.
    QCOMPARE(pods.first().ready, QStringLiteral("0/1"));
}

// Parsing needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestPodContainers)
#include "tst_pod_containers.moc"
