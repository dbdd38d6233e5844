// The containers a listing gives each pod: order, states with reasons, restarts, init
// containers and the default container, beside unchanged Ready/Restarts figures.
#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"
#include "services/kubectl_watch.h"

#include <QtTest>

namespace {

// A fixed "now" handed to the readers keeps the records independent of the clock, and lets records
// from two separate readings be compared as equal.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);

QByteArray listing(const QByteArray &pod) {
    return R"({"kind":"PodList","items":[)" + pod + "]}";
}

// "name/ready/restarts/stateText/init" per container, joined by ", ".
QString describe(const Pod &pod) {
    // Containers are printed in the order the record holds them, so comparing the text also checks
    // the order. Ready is written as 1 or 0, and init containers get a trailing "/init".
    QStringList parts;
    for (const ContainerInfo &c : pod.containers)
        parts << QStringLiteral("%1/%2/%3/%4%5")
                     .arg(c.name)
                     .arg(c.ready ? 1 : 0)
                     .arg(c.restarts)
                     .arg(c.stateText(), c.init ? QStringLiteral("/init") : QString());
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Every test feeds JSON text straight to the readers, so no kubectl process is involved. The two
// table-driven tests also read the same text item by item and demand an equal result, so a new
// rule must hold in both ways of reading.
class TestPodContainers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void containers_data();
    void containers();
    void oddValuesDoNotFailTheListing();
    void declaredPorts_data();
    void declaredPorts();
    void portsAreBoundedPerContainer();
    void watchEventCarriesPorts();
};

// "expected" covers init and app containers alike, while "ready" and "restarts" are the list row's
// figures, which leave init containers out. A row with an init container therefore shows more
// containers than its ready figure counts.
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

    // The spec names api before envoy and the status reverses them; the spec's order wins, and
    // each status is matched by name. The row's figures add up over both: 42 + 1 = 43 restarts,
    // and one of two ready.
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

    // The first app container is proxy, so "main" as the default can come only from the
    // annotation. The exit code is not part of the state text; the reason is.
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

    // The annotation names "setup", which exists but is an init container, so the first app
    // container, "app", is taken. Setup is marked ready too, yet the ready figure stays 1/1
    // because it counts app alone.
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

    // The ready total is counted from the statuses, not from the spec: two containers are
    // declared, but without statuses the figure is 0/0. Both are still listed, with the state
    // Unknown.
    QTest::newRow("pending: declared containers only, no statuses")
        << QByteArray(R"({"metadata":{"name":"e"},"spec":{"containers":[{"name":"x"},{"name":"y"}]},
            "status":{"phase":"Pending"}})")
        << "x/0/0/Unknown, y/0/0/Unknown"
        << "x"
        << "0/0" << qint64(0);

    // Without a spec, the statuses supply the containers and the default. An empty "waiting"
    // object still sets the state, but with no reason the text is "Waiting" without a colon.
    QTest::newRow("nothing declared: statuses give the containers")
        << QByteArray(R"({"metadata":{"name":"f"},"status":{"containerStatuses":[
              {"name":"only","ready":true,"restartCount":2,"state":{"waiting":{}}}]}})")
        << "only/1/2/Waiting"
        << "only"
        << "1/1" << qint64(2);

    // No container at all is a valid pod: it yields a record with an empty default name rather
    // than a failed listing.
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
    // The comparison takes in whole records, including fields that describe() does not print. An
    // empty optional, meaning no result from that reader, fails here instead of being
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
    // The init list loses its entry 1 but keeps the object, whose numeric name becomes empty.
    // "containers" is no list, so the app container comes from the status: name 7 becomes empty,
    // the string "true" does not count as ready, and the restart count 1 survives. A "waiting"
    // that is no object leaves the state Unknown.
    QCOMPARE(describe(pods.first()), QStringLiteral("/0/0/Unknown/init, /0/1/Unknown"));
    QCOMPARE(pods.first().ready, QStringLiteral("0/1"));
}

namespace {

// "container:port/name/protocol" per declared port, joined by ", ".
QString describePorts(const Pod &pod) {
    // A pod holds its ports in one flat list, each entry carrying its container's name. A port
    // without a name leaves nothing between the slashes, as in "dns:53//UDP".
    QStringList parts;
    for (const ContainerPort &port : pod.ports)
        parts << QStringLiteral("%1:%2/%3/%4")
                     .arg(port.container)
                     .arg(port.containerPort)
                     .arg(port.name, port.protocol);
    return parts.join(QStringLiteral(", "));
}

} // namespace

void TestPodContainers::declaredPorts_data() {
    QTest::addColumn<QByteArray>("spec");
    QTest::addColumn<QString>("expected");

    QTest::newRow("named ports of two containers, protocol defaults to TCP")
        << QByteArray(R"({"containers":[
             {"name":"web","ports":[{"containerPort":8080,"name":"http"},
                                    {"containerPort":9090,"name":"metrics","protocol":"TCP"}]},
             {"name":"dns","ports":[{"containerPort":53,"protocol":"UDP"}]}]})")
        << "web:8080/http/TCP, web:9090/metrics/TCP, dns:53//UDP";
    // 1 and 65535 are the two ends of the valid range, and both are kept; the next row has 0 and
    // 65536, which are not.
    QTest::newRow("init containers' ports come first")
        << QByteArray(R"({"initContainers":[{"name":"setup","ports":[{"containerPort":1}]}],
             "containers":[{"name":"app","ports":[{"containerPort":65535,"protocol":"SCTP"}]}]})")
        << "setup:1//TCP, app:65535//SCTP";
    // A listing may come from a server that is not Kubernetes: what is no port is left out, the
    // rest of the container stays.
    QTest::newRow("numbers out of range, of another type, or missing are left out")
        << QByteArray(R"({"containers":[{"name":"a","ports":[
             {"containerPort":0},{"containerPort":65536},{"containerPort":-80},
             {"containerPort":"8080"},{"containerPort":80.5},{"containerPort":true},
             {"name":"none"},{"containerPort":18446744073709551615},{"containerPort":443}]}]})")
        << "a:443//TCP";
    // Protocols are matched case-sensitively, so "tcp" drops the whole port just as "HTTP" does. A
    // protocol of the wrong type counts as missing instead: port 82 stays with TCP, and its
    // list-valued name becomes empty.
    QTest::newRow("unknown protocol and odd entries are left out")
        << QByteArray(R"({"containers":[{"name":"a","ports":[
             {"containerPort":80,"protocol":"tcp"},{"containerPort":81,"protocol":"HTTP"},
             1,"x",null,[],{"containerPort":82,"protocol":7,"name":["n"]}]}]})")
        << "a:82//TCP";
    QTest::newRow("a name longer than any port name is dropped, the port kept")
        << QByteArray(R"({"containers":[{"name":"a","ports":[{"containerPort":80,"name":")" +
                      QByteArray(64, 'n') + R"("}]}]})")
        << "a:80//TCP";
    // An object or a string in place of the list yields no ports, even though the object itself
    // looks like a valid port.
    QTest::newRow("ports that are not a list")
        << QByteArray(
               R"({"containers":[{"name":"a","ports":{"containerPort":80}},{"name":"b","ports":"80"}]})")
        << "";
}

void TestPodContainers::declaredPorts() {
    QFETCH(QByteArray, spec);
    QFETCH(QString, expected);
    // The wrapping pod has an empty status, so the ports are read from the spec alone.
    const QByteArray pod = R"({"metadata":{"name":"p"},"spec":)" + spec + R"(,"status":{}})";
    const QList<Pod> pods = KubectlService::parsePods(listing(pod), kNow);
    QCOMPARE(pods.size(), 1);
    QCOMPARE(describePorts(pods.first()), expected);
    const std::optional<QList<Pod>> pieces = parsePodsItemByItem(listing(pod), kNow);
    QVERIFY(pieces && *pieces == pods);
}

void TestPodContainers::portsAreBoundedPerContainer() {
    QByteArrayList ports;
    // Ports are numbered from 1, so the entry at index i is port i + 1. This lets the last kept
    // entry, at index kMaxPerContainer - 1, be checked against the bound itself. The 250 entries
    // must stay above that bound for the test to cut anything off.
    for (int port = 1; port <= 250; ++port)
        ports << "{\"containerPort\":" + QByteArray::number(port) + "}";
    const QByteArray pod = R"({"metadata":{"name":"p"},"spec":{"containers":[
        {"name":"a","ports":[)" +
                           ports.join(',') +
                           R"(]},{"name":"b","ports":[{"containerPort":7}]}]},"status":{}})";
    const QList<Pod> pods = KubectlService::parsePods(listing(pod), kNow);
    QCOMPARE(pods.size(), 1);
    const QList<ContainerPort> &kept = pods.first().ports;
    // The bound's worth of ports from container a, plus the single one from b. A limit on the
    // whole pod would have lost b's port.
    QCOMPARE(kept.size(), ContainerPort::kMaxPerContainer + 1);
    QCOMPARE(kept.first().containerPort, 1);
    QCOMPARE(kept[ContainerPort::kMaxPerContainer - 1].container, QStringLiteral("a"));
    QCOMPARE(kept[ContainerPort::kMaxPerContainer - 1].containerPort,
             int(ContainerPort::kMaxPerContainer));
    // The bound is per container: the next one still has its own.
    QCOMPARE(kept.last().container, QStringLiteral("b"));
    QCOMPARE(kept.last().containerPort, 7);
}

void TestPodContainers::watchEventCarriesPorts() {
    // A live list's changed pod is read by the same reader as the listing.
    const QByteArray line = R"({"type":"MODIFIED","object":{"kind":"Pod",
        "metadata":{"name":"p","namespace":"dev","resourceVersion":"7"},
        "spec":{"containers":[{"name":"web","ports":[{"containerPort":8080,"name":"http"}]}]},
        "status":{"phase":"Running"}}})";
    QString problem;
    // Reads one line of a watch stream; the kind of object expected is passed in. On failure the
    // optional is empty and the problem text is printed by the check that follows.
    const std::optional<WatchEvent> event = readWatchEvent(line, WatchedKind::Pods, kNow, &problem);
    QVERIFY2(event, qPrintable(problem));
    // get_if gives null when the event carries another kind of object, so a wrong kind fails the
    // check instead of throwing.
    const Pod *pod = std::get_if<Pod>(&event->object);
    QVERIFY(pod);
    QCOMPARE(describePorts(*pod), QStringLiteral("web:8080/http/TCP"));
}

QTEST_GUILESS_MAIN(TestPodContainers)
#include "tst_pod_containers.moc"
