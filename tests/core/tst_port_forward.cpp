// Port forwards over the fake kubectl: the command line with its names and ports checked, what
// kubectl reports (the address, its failures), and no kubectl left once a forward is stopped,
// its cluster changes or its owner goes.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "portforward/port_forward.h"
#include "portforward/port_forward_list.h"
#include "services/kubectl_service.h"
#include "task_runner.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using OptText = std::optional<QString>;
using OptPort = std::optional<int>;
// The optional columns are stored as QVariant in the test tables, which needs both types declared.
// An empty optional stands for a value that was not given.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptPort)

using State = PortForward::State;

namespace {

// The report for local port 43127 and remote port 8080. Tests that expect an address from it must
// ask for remote port 8080, and the line break at its end is what completes the line.
const QByteArray kForwarding = "Forwarding from 127.0.0.1:43127 -> 8080\n";
// Output that follows the report. It is no report itself, so it must change neither the address
// nor the state.
const QByteArray kHandling = "Handling connection for 8080 #";

// A forward that kubectl keeps up until it is ended.
void forwardsUntilEnded(FakeKubectl &fake, const QByteArray &out = kForwarding) {
    // With -1 the fake does not end by itself, so an end seen by a test comes from the code under
    // test.
    fake.respondStreaming({"port-forward"}, out, kHandling, -1, 200);
}

// The place among the fake's runs of the port-forward of `pod`, or -1.
int forwardCall(const FakeKubectl &fake, const QString &pod) {
    // The lookup goes by the pod because the place is not fixed: listings run in between, and
    // several forwards may reach the fake in another order than they were started.
    const QList<QStringList> calls = fake.calls();
    for (int i = 0; i < calls.size(); ++i) {
        // Both words are compared with whole arguments, so "pod/web-1" does not match a run for
        // "pod/web-10". The first match counts, so a test should forward to a pod once if it wants
        // to find it.
        if (calls[i].contains(QStringLiteral("port-forward")) &&
            calls[i].contains(QStringLiteral("pod/") + pod))
            return i;
    }
    return -1;
}

// Answers the listings a provider runs when a cluster or namespace is selected.
void answerListings(FakeKubectl &fake) {
    // "dev" has to be in this answer because a test switches the provider to it.
    fake.respond({"namespaces"}, quillmar::test::namespacesJson({"default", "dev"}));
    fake.respond({"pods"}, quillmar::test::podListJson({"web-1"}));
}

// The forward's kubectl, by its place among the fake's runs, has ended.
bool ended(const FakeKubectl &fake, int call) {
    // A process id must be known first. Without that check a kubectl that has not started yet
    // could pass for one that has ended.
    return fake.pidOf(call) > 0 && !processAlive(fake.pidOf(call));
}

} // namespace

// The tests declare the fake first, then the service, then the forward or the list. Destruction
// goes the other way round, so a forward ends before the service it was given, and the fake
// outlives both. Keep that order in new tests.
class TestPortForward : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A slot named with _data fills the table for the slot of the same name, which then runs once
    // per row.
    void commandLine_data();
    void commandLine();
    void hostileNamesAndPortsAreRefused_data();
    void hostileNamesAndPortsAreRefused();
    void reportedPort_data();
    void reportedPort();
    void activeWithTheReportedAddress_data();
    void activeWithTheReportedAddress();
    void failureShowsKubectlsWords_data();
    void failureShowsKubectlsWords();
    void missingKubectl();
    void errorTextIsBounded();
    void stopEndsKubectl();
    void destructionEndsKubectl();
    void clusterChangeEndsTheRun();
    void listRowsFollowTheirForwards();
    void listStopAndStopAllEndKubectl();
    void listRefusesWhenNotAllowed();
    void listTakesQmlPorts_data();
    void listTakesQmlPorts();
    void providerKeepsForwardsAcrossNamespaces();
    void providerEndsForwardsWithItsCluster();
    void providerEndsForwardsAtItsEnd();
};

void TestPortForward::commandLine_data() {
    QTest::addColumn<OptText>("kubeconfig");
    QTest::addColumn<OptText>("selectedNamespace");
    QTest::addColumn<QString>("pod");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<OptPort>("local");
    QTest::addColumn<int>("remote");
    // The full argument list: what the service puts in front (kubeconfig, selected namespace),
    // then the part from "port-forward" on.
    QTest::addColumn<QStringList>("expected");

    const OptText none;
    // The pod's own namespace "dev" wins over the selected "default", which must not show up in
    // the command at all. With no local port the pair is written ":8080", which leaves the choice
    // to kubectl.
    QTest::newRow("any free local port")
        << OptText("/k/a.cfg") << OptText("default") << "web-1"
        << "dev" << OptPort() << 8080
        << QStringList{"--kubeconfig", "/k/a.cfg", "port-forward", "pod/web-1", "-n",
                       "dev",          ":8080",    "--address",    "127.0.0.1"};
    QTest::newRow("a chosen local port, kubectl's own kubeconfig")
        << none << none << "web-1.x"
        << "team-a" << OptPort(9000) << 80
        << QStringList{"port-forward", "pod/web-1.x", "-n",       "team-a",
                       "9000:80",      "--address",   "127.0.0.1"};
    // 65535 and 1 are the last valid ports at either end; the refused neighbours 65536 and 0 are
    // in the table of refusals.
    QTest::newRow("the bounds of the port range")
        << none << none << "p"
        << "n" << OptPort(65535) << 1
        << QStringList{"port-forward", "pod/p", "-n", "n", "65535:1", "--address", "127.0.0.1"};
    // The pod's namespace is not given: the selected one stands in, as for other runs.
    QTest::newRow("no namespace of its own")
        << none << OptText("dev") << "p"
        << "" << OptPort() << 8080
        << QStringList{"-n", "dev", "port-forward", "pod/p", ":8080", "--address", "127.0.0.1"};
    // A path is no name: one argument after its option, whatever it holds.
    QTest::newRow("kubeconfig path that looks like an option")
        << OptText("--address=0.0.0.0") << none << "p"
        << "n" << OptPort() << 8080
        << QStringList{"--kubeconfig", "--address=0.0.0.0", "port-forward", "pod/p", "-n", "n",
                       ":8080",        "--address",         "127.0.0.1"};
}

void TestPortForward::commandLine() {
    QFETCH(OptText, kubeconfig);
    QFETCH(OptText, selectedNamespace);
    QFETCH(QString, pod);
    QFETCH(QString, ns);
    QFETCH(OptPort, local);
    QFETCH(int, remote);
    QFETCH(QStringList, expected);

    // portForwardArguments() knows nothing of the service's settings, so the expected list is cut
    // at the word "port-forward". In the row without a namespace that drops "-n dev", and the rest
    // starts at the third argument.
    QCOMPARE(KubectlService::portForwardArguments(pod, ns, local, remote),
             expected.mid(expected.indexOf(QStringLiteral("port-forward"))));
    FakeKubectl fake;
    // The fake fails at once, so the run ends by itself and the list of calls is complete when it
    // is compared.
    fake.respond({"port-forward"}, {}, "error: nothing here\n", 1);
    KubectlService service;
    service.setKubeconfigPath(kubeconfig);
    service.setNamespaceName(selectedNamespace);
    PortForward forward(service, pod, ns, local, remote);
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    // Comparing the whole list of calls also shows that a failed forward is not tried a second
    // time.
    QCOMPARE(fake.calls(), QList<QStringList>{expected});
}

void TestPortForward::hostileNamesAndPortsAreRefused_data() {
    QTest::addColumn<QString>("pod");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<OptPort>("local");
    QTest::addColumn<int>("remote");
    // The start of the reason after "Not run: the ". For ports it holds the number as well, so the
    // message must name the value that was refused.
    QTest::addColumn<QString>("named"); // what the refusal is about

    QTest::newRow("pod as an option") << "--all"
                                      << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod as a path") << "../x"
                                   << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod with a slash") << "web/x"
                                      << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod with a shell word") << "web;reboot"
                                           << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod with a newline") << "web\n-n"
                                        << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod empty") << ""
                               << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("pod upper case") << "Web"
                                    << "dev" << OptPort() << 8080 << "pod name";
    QTest::newRow("namespace as an option") << "web"
                                            << "-n" << OptPort() << 8080 << "namespace";
    QTest::newRow("namespace as a path") << "web"
                                         << "../x" << OptPort() << 8080 << "namespace";
    // Dots are where the two name rules differ: the pod "web-1.x" is accepted in the command line
    // table, while the namespace "a.b" is refused.
    QTest::newRow("namespace with a dot") << "web"
                                          << "a.b" << OptPort() << 8080 << "namespace";
    QTest::newRow("remote port 0") << "web"
                                   << "dev" << OptPort() << 0 << "remote port 0";
    QTest::newRow("remote port past the range")
        << "web"
        << "dev" << OptPort() << 65536 << "remote port 65536";
    QTest::newRow("remote port negative") << "web"
                                          << "dev" << OptPort() << -80 << "remote port -80";
    // A local port of 0 is not another way to ask for a free port; that is said by giving no port.
    QTest::newRow("local port 0") << "web"
                                  << "dev" << OptPort(0) << 8080 << "local port 0";
    QTest::newRow("local port past the range")
        << "web"
        << "dev" << OptPort(70000) << 8080 << "local port 70000";
}

void TestPortForward::hostileNamesAndPortsAreRefused() {
    QFETCH(QString, pod);
    QFETCH(QString, ns);
    QFETCH(OptPort, local);
    QFETCH(int, remote);
    QFETCH(QString, named);

    // No answer is set up, since a refused forward must not reach kubectl.
    FakeKubectl fake;
    KubectlService service;
    PortForward forward(service, pod, ns, local, remote);
    QSignalSpy changes(&forward, &PortForward::changed);
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    QCOMPARE(forward.state(), State::Failed);
    QVERIFY2(forward.errorText().startsWith(QStringLiteral("Not run: the ") + named),
             qPrintable(forward.errorText()));
    QVERIFY(forward.address().isEmpty());
    // One signal, for the step from Starting straight to Failed. A second one would mean that the
    // forward passed through another state on the way.
    QCOMPARE(changes.count(), 1);
    // Nothing started: no kubectl saw the name.
    QCOMPARE(fake.calls(), QList<QStringList>{});
}

void TestPortForward::reportedPort_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("remote");
    QTest::addColumn<OptPort>("expected");

    QTest::newRow("kubectl's line")
        << QByteArray("Forwarding from 127.0.0.1:43127 -> 8080") << 8080 << OptPort(43127);
    // The carriage return at the end is the one extra character accepted after the report; other
    // words after it are refused further down.
    QTest::newRow("with a carriage return")
        << QByteArray("Forwarding from 127.0.0.1:5000 -> 80\r") << 80 << OptPort(5000);
    QTest::newRow("the highest port")
        << QByteArray("Forwarding from 127.0.0.1:65535 -> 1") << 1 << OptPort(65535);
    // The report must name the remote port that was asked for, or it says nothing about this
    // forward.
    QTest::newRow("another remote port")
        << QByteArray("Forwarding from 127.0.0.1:43127 -> 9090") << 8080 << OptPort();
    QTest::newRow("another address, IPv6")
        << QByteArray("Forwarding from [::1]:43127 -> 8080") << 8080 << OptPort();
    QTest::newRow("all addresses")
        << QByteArray("Forwarding from 0.0.0.0:43127 -> 8080") << 8080 << OptPort();
    QTest::newRow("port 0") << QByteArray("Forwarding from 127.0.0.1:0 -> 8080") << 8080
                            << OptPort();
    // Five digits but above 65535, so the value has to be checked and not just the number of
    // digits.
    QTest::newRow("no port") << QByteArray("Forwarding from 127.0.0.1:99999 -> 8080") << 8080
                             << OptPort();
    // Read as a number this would be 43127, a valid port. It is refused for its nine digits.
    QTest::newRow("more digits than a port")
        << QByteArray("Forwarding from 127.0.0.1:000043127 -> 8080") << 8080 << OptPort();
    QTest::newRow("words after it")
        << QByteArray("Forwarding from 127.0.0.1:43127 -> 8080 and more") << 8080 << OptPort();
    // Together with the row before it this pins the match to the whole line, so the report is not
    // picked out of longer text.
    QTest::newRow("words before it")
        << QByteArray("x Forwarding from 127.0.0.1:43127 -> 8080") << 8080 << OptPort();
    QTest::newRow("a connection line")
        << QByteArray("Handling connection for 8080") << 8080 << OptPort();
    QTest::newRow("nothing") << QByteArray() << 8080 << OptPort();
}

void TestPortForward::reportedPort() {
    QFETCH(QByteArray, line);
    QFETCH(int, remote);
    QFETCH(OptPort, expected);
    // The function is static and gets one line without its line break, so these rows need neither
    // a kubectl nor a running forward.
    QCOMPARE(PortForward::reportedPort(line, remote), expected);
}

void TestPortForward::activeWithTheReportedAddress_data() {
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<OptPort>("local");
    QTest::addColumn<QString>("address"); // empty: never becomes active

    QTest::newRow("any free port") << kForwarding << OptPort() << "127.0.0.1:43127";
    QTest::newRow("the port asked for") << QByteArray("Forwarding from 127.0.0.1:5000 -> 8080\n")
                                        << OptPort(5000) << "127.0.0.1:5000";
    // The report is well formed, but its port 43127 is not the 5000 that was asked for, so the
    // forward must not become active on it.
    QTest::newRow("a report of another local port than asked for")
        << kForwarding << OptPort(5000) << "";
    // A connection line and an empty line come first: lines that are no report are passed over and
    // do not end the search.
    QTest::newRow("after other lines")
        << "Handling connection for 8080\n\n" + kForwarding << OptPort() << "127.0.0.1:43127";
    // The too long line is skipped whole, up to its line break: its end is no line of its own.
    QTest::newRow("at the end of a line too long to read")
        << QByteArray(PortForward::kMaxLineBytes, 'x') + kForwarding << OptPort() << "";
    // The long line is five times the limit, so skipping has to last over several limits' worth of
    // bytes and then stop at the line break, or the report after it would be lost.
    QTest::newRow("after a line too long to read")
        << QByteArray(5 * PortForward::kMaxLineBytes, 'x') + '\n' + kForwarding << OptPort()
        << "127.0.0.1:43127";
}

void TestPortForward::activeWithTheReportedAddress() {
    QFETCH(QByteArray, out);
    QFETCH(OptPort, local);
    QFETCH(QString, address);

    // Connections follow the lines above, then kubectl ends: every line has been read by then.
    FakeKubectl fake;
    // After two connection lines the fake fails with exit code 1, which gives the test a definite
    // end to wait for, also in the rows where the forward never becomes active.
    fake.respondStreaming({"port-forward"}, out, kHandling, 2, 10, "error: done\n", 1);
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), local, 8080);
    // Starting is the state from construction on, before start() is called.
    QCOMPARE(forward.state(), State::Starting);
    QStringList addresses; // while active
    // The address is noted from within the signal because it is gone once the forward has ended.
    // The connection is made before start(), so no change is missed.
    connect(&forward, &PortForward::changed, &forward, [&] {
        if (forward.state() == State::Active)
            addresses.append(forward.address());
    });
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    if (address.isEmpty()) {
        QCOMPARE(addresses, QStringList{});
        // Stays 0 even in the row that asked for 5000: localPort() tells what kubectl reported,
        // not what was wanted.
        QCOMPARE(forward.localPort(), 0);
    } else {
        QCOMPARE(addresses.value(0), address);
        QCOMPARE(forward.localPort(), address.section(QLatin1Char(':'), 1).toInt());
    }
    // Once ended there is no address to reach.
    QVERIFY(forward.address().isEmpty());
    QCOMPARE(forward.errorText(), QStringLiteral("error: done"));
}

void TestPortForward::failureShowsKubectlsWords_data() {
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    // True just for the row whose output has the report line: such a forward must have been Active
    // before it failed.
    QTest::addColumn<bool>("wasActive");
    QTest::addColumn<QString>("errorText");

    // Two lines, both of them expected in the error text; trimmed() takes off the line break at
    // the end and leaves the one in between.
    const QByteArray busy =
        "Unable to listen on port 8080: Listeners failed to create with the following errors: "
        "[unable to create listener: Error listen tcp4 127.0.0.1:8080: bind: address already in "
        "use]\nerror: unable to listen on any of the requested ports: [{8080 8080}]\n";
    QTest::newRow("local port in use")
        << QByteArray() << busy << 1 << false << QString::fromUtf8(busy).trimmed();
    QTest::newRow("pod gone") << QByteArray()
                              << QByteArray("Error from server (NotFound): pods \"web-1\" not "
                                            "found\n")
                              << 1 << false
                              << "Error from server (NotFound): pods \"web-1\" not found";
    QTest::newRow("broken after it was up")
        << kForwarding
        << QByteArray("E0310 12:00:01.000000    4242 portforward.go:413] an error occurred "
                      "forwarding 43127 -> 8080: error forwarding port 8080 to pod 1f2e, uid : "
                      "network namespace for sandbox \"1f2e\" is closed\n"
                      "error: lost connection to pod\n")
        << 1 << true
        << "E0310 12:00:01.000000    4242 portforward.go:413] an error occurred forwarding "
           "43127 -> 8080: error forwarding port 8080 to pod 1f2e, uid : network namespace for "
           "sandbox \"1f2e\" is closed\nerror: lost connection to pod";
    // With nothing on the error output the text is made up from the exit code, so the view is not
    // left with an empty message.
    QTest::newRow("ended without a word")
        << QByteArray() << QByteArray() << 3 << false << "kubectl port-forward ended (exit code 3)";
    // Shown as plain text: escapes and bad bytes cannot reach the view as they are.
    QTest::newRow("control characters and bad bytes")
        << QByteArray() << QByteArray("\x1b[31merror:\xff lost\r\x07 connection\n") << 1 << false
        << QStringLiteral("\uFFFD[31merror:\uFFFD lost\uFFFD\uFFFD connection");
}

void TestPortForward::failureShowsKubectlsWords() {
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    QFETCH(bool, wasActive);
    QFETCH(QString, errorText);

    FakeKubectl fake;
    // Three connection lines go out before the error, so a forward that did come up is seen as
    // Active before it fails.
    fake.respondStreaming({"port-forward"}, out, kHandling, 3, 50, err, exitCode);
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt,
                        8080);
    QList<State> states;
    // changed() may come more than once in one state, so repeats in a row are dropped and the list
    // holds the steps from state to state.
    connect(&forward, &PortForward::changed, &forward, [&] {
        if (states.isEmpty() || states.last() != forward.state())
            states.append(forward.state());
    });
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    QCOMPARE(forward.state(), State::Failed);
    // The text is compared in full. In the last row the escape, the byte 0xff, the carriage return
    // and the bell each become one U+FFFD, while the printable "[31m" stays.
    QCOMPARE(forward.errorText(), errorText);
    QVERIFY(forward.address().isEmpty());
    QCOMPARE(states.contains(State::Active), wasActive);
    QCOMPARE(states.last(), State::Failed);
}

void TestPortForward::missingKubectl() {
    FakeKubectl fake;
    // Must come before start(), so that the search for kubectl fails when the run is tried.
    fake.hideFromPath();
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt,
                        8080);
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    QCOMPARE(forward.state(), State::Failed);
    // Checked by its beginning, as the reason that follows is not fixed by this test.
    QVERIFY2(forward.errorText().startsWith(QStringLiteral("Failed to execute kubectl command: ")),
             qPrintable(forward.errorText()));
}

void TestPortForward::errorTextIsBounded() {
    // An old kubectl goes on after each connection it could not carry, saying so every time.
    QByteArray err;
    // The lines come to about 149,000 bytes and are numbered, so the checks below can tell which
    // end of the text was kept.
    for (int i = 1; i <= 2000; ++i)
        err += "E0310 an error occurred forwarding 43127 -> 8080: connection refused #" +
               QByteArray::number(i) + '\n';
    FakeKubectl fake;
    fake.respondStreaming({"port-forward"}, kForwarding, kHandling, 1, 10, err, 1);
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt,
                        8080);
    forward.start();
    QTRY_VERIFY(forward.hasEnded());
    const QString text = forward.errorText();
    // The text is plain ASCII, so its size in characters may be compared with a limit in bytes.
    QVERIFY(text.size() <= PortForward::kMaxErrorBytes);
    // A lower bound as well: keeping just the last line would pass the other checks but lose most
    // of what kubectl said.
    QVERIFY(text.size() > PortForward::kMaxErrorBytes / 2);
    // The newest lines, from the start of a line.
    QVERIFY2(text.endsWith(QStringLiteral("connection refused #2000")), qPrintable(text));
    // Every line begins with these words, so a text that begins otherwise was cut in the middle of
    // a line.
    QVERIFY2(text.startsWith(QStringLiteral("E0310 an error occurred")), qPrintable(text));
}

void TestPortForward::stopEndsKubectl() {
    FakeKubectl fake;
    forwardsUntilEnded(fake);
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt,
                        8080);
    forward.start();
    // Stopping before this point could end the forward with no kubectl running, and the test would
    // prove nothing.
    QTRY_COMPARE(forward.state(), State::Active);
    QVERIFY(processAlive(fake.pidOf(0)));
    forward.stop();
    QTRY_COMPARE(forward.state(), State::Stopped);
    // Checked without waiting: by the time the state is Stopped, the process must already be gone.
    QVERIFY(ended(fake, 0));
    QVERIFY(forward.address().isEmpty());
    // What the service says about ending its run is no failure of kubectl's.
    QVERIFY(forward.errorText().isEmpty());
    // A run that was stopped on purpose must not stay behind in the service's list of slow runs.
    QCOMPARE(service.slowRuns(), QList<KubectlService::SlowRun>{});
}

void TestPortForward::destructionEndsKubectl() {
    FakeKubectl fake;
    forwardsUntilEnded(fake);
    KubectlService service;
    // Held by a pointer so that the test can destroy it while the service lives on.
    auto forward = std::make_unique<PortForward>(service, QStringLiteral("web-1"),
                                                 QStringLiteral("dev"), std::nullopt, 8080);
    forward->start();
    QTRY_COMPARE(forward->state(), State::Active);
    // There is no stop() before this: destroying the forward has to be enough to end its kubectl.
    // The check after it waits, since the process may take a moment to go.
    forward.reset();
    QTRY_VERIFY(ended(fake, 0));
}

void TestPortForward::clusterChangeEndsTheRun() {
    FakeKubectl fake;
    forwardsUntilEnded(fake);
    KubectlService service;
    PortForward forward(service, QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt,
                        8080);
    forward.start();
    QTRY_COMPARE(forward.state(), State::Active);
    // Called on the service and not on the forward, which has to learn from the service that its
    // run was ended.
    service.stopListings();
    QTRY_VERIFY(forward.hasEnded());
    QVERIFY(ended(fake, 0));
    // Failed and not Stopped, as nobody stopped this forward. The row can then stay with a reason,
    // unlike the empty error text after stop().
    QCOMPARE(forward.state(), State::Failed);
    QCOMPARE(forward.errorText(), QStringLiteral("Stopped: another cluster was selected"));
}

void TestPortForward::listRowsFollowTheirForwards() {
    FakeKubectl fake;
    // The two answers are told apart by the pod argument, so one forward stays up while the other
    // fails, whichever kubectl starts first.
    fake.respondStreaming({"port-forward", "pod/web-1"}, kForwarding, kHandling, -1, 200);
    fake.respond({"port-forward", "pod/web-2"}, {}, "error: lost connection to pod\n", 1, 300);
    KubectlService service;
    PortForwardList list(service);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counts(&list, &PortForwardList::countChanged);
    PortForward *first =
        list.forward(QStringLiteral("web-1"), QStringLiteral("dev"), std::nullopt, 8080);
    PortForward *second =
        list.forward(QStringLiteral("web-2"), QStringLiteral("dev"), std::optional<int>(9000), 80);
    QVERIFY(first && second);
    QCOMPARE(list.count(), 2);
    QCOMPARE(counts.count(), 2);
    // Finds the role's number by its name, as a QML delegate would, so the test also holds the
    // names in roleNames() in place.
    const auto role = [&](int row, const char *name) {
        return list.data(list.index(row), list.roleNames().key(name));
    };
    QCOMPARE(role(0, "pod").toString(), QStringLiteral("web-1"));
    QCOMPARE(role(1, "namespace").toString(), QStringLiteral("dev"));
    QCOMPARE(role(1, "remotePort").toInt(), 80);
    // No event loop has run since forward() was called, so the first state can be checked without
    // a race.
    QCOMPARE(role(0, "forwardState").toInt(), int(State::Starting));
    QCOMPARE(role(0, "forward").value<PortForward *>(), first);

    QSignalSpy rowChanges(&list, &QAbstractItemModel::dataChanged);
    QTRY_COMPARE(role(0, "forwardState").toInt(), int(State::Active));
    QCOMPARE(role(0, "address").toString(), QStringLiteral("127.0.0.1:43127"));
    QCOMPARE(role(0, "localPort").toInt(), 43127);
    // The failed forward keeps its row, with kubectl's words.
    QTRY_COMPARE(role(1, "forwardState").toInt(), int(State::Failed));
    QCOMPARE(role(1, "errorText").toString(), QStringLiteral("error: lost connection to pod"));
    QCOMPARE(list.count(), 2);
    // At least one change for either row: web-1 becoming Active and web-2 becoming Failed. More
    // are allowed, so the exact number is not checked.
    QVERIFY(rowChanges.count() >= 2);
    // First and last index are the same in each signal: a change in one forward tells the views of
    // its own row and no other.
    for (const QList<QVariant> &change : rowChanges)
        QCOMPARE(change.at(0).toModelIndex(), change.at(1).toModelIndex());
}

void TestPortForward::listStopAndStopAllEndKubectl() {
    FakeKubectl fake;
    forwardsUntilEnded(fake);
    KubectlService service;
    PortForwardList list(service);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char *pod : {"a", "b", "c"})
        list.forward(QString::fromLatin1(pod), QStringLiteral("dev"), std::nullopt, 8080);
    // Waits for three process ids before any lookup, as the kubectls start side by side and
    // forwardCall() can find only those that have run.
    QTRY_VERIFY(fake.pidOf(0) > 0 && fake.pidOf(1) > 0 && fake.pidOf(2) > 0);
    QTRY_VERIFY(list.at(0)->state() == State::Active && list.at(1)->state() == State::Active &&
                list.at(2)->state() == State::Active);
    const auto callOf = [&](const QString &pod) { return forwardCall(fake, pod); };

    // The row goes at once, which the plain compare after it relies on, while the process may take
    // longer and is waited for. c moves up from row 2 to row 1.
    list.stop(1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0)->pod(), QStringLiteral("a"));
    QCOMPARE(list.at(1)->pod(), QStringLiteral("c"));
    QTRY_VERIFY(ended(fake, callOf(QStringLiteral("b"))));
    // The process of a is still alive, so stop(1) ended b's and not its neighbour's.
    QVERIFY(processAlive(fake.pidOf(callOf(QStringLiteral("a")))));
    list.stop(5); // no such row
    // Rows outside the list, on either side, are ignored: the count stays at 2.
    list.stop(-1);
    QCOMPARE(list.count(), 2);

    list.stopAll();
    QCOMPARE(list.count(), 0);
    QTRY_VERIFY(ended(fake, callOf(QStringLiteral("a"))));
    QTRY_VERIFY(ended(fake, callOf(QStringLiteral("c"))));
}

void TestPortForward::listRefusesWhenNotAllowed() {
    FakeKubectl fake;
    forwardsUntilEnded(fake);
    KubectlService service;
    bool allowed = false;
    // The condition is asked on each call to forward() and not once at construction, so changing
    // `allowed` later takes effect on the same list.
    PortForwardList list(service, [&] { return allowed; });
    // A refusal gives no object and adds no row, unlike a bad name or port, which gives a forward
    // that ends as Failed. Callers have to check for nullptr.
    QCOMPARE(list.forward(QStringLiteral("a"), QStringLiteral("dev"), std::nullopt, 8080), nullptr);
    QCOMPARE(list.count(), 0);
    allowed = true;
    QVERIFY(list.forward(QStringLiteral("a"), QStringLiteral("dev"), std::nullopt, 8080));
    QTRY_VERIFY(fake.pidOf(0) > 0);
    // One run in all: the refused call started nothing. The wait before it makes sure that the
    // allowed one is already counted.
    QCOMPARE(fake.calls().size(), 1);
}

void TestPortForward::listTakesQmlPorts_data() {
    QTest::addColumn<QVariant>("local");
    QTest::addColumn<QString>("portWord"); // the LOCAL:REMOTE argument, or the refusal

    // QML's null and undefined arrive as different QVariants, and both have to mean that no port
    // was given.
    QTest::newRow("null: any free port") << QVariant::fromValue(nullptr) << ":8080";
    QTest::newRow("undefined: any free port") << QVariant() << ":8080";
    QTest::newRow("a number") << QVariant(5000) << "5000:8080";
    QTest::newRow("a number as text") << QVariant(QStringLiteral("5001")) << "5001:8080";
    // The text does not convert and becomes 0, which is refused as a port. It must not be taken
    // for "not given", which would quietly forward from some free port.
    QTest::newRow("text that is no number")
        << QVariant(QStringLiteral("80; rm")) << "Not run: the local port 0 is not a port";
}

void TestPortForward::listTakesQmlPorts() {
    QFETCH(QVariant, local);
    QFETCH(QString, portWord);
    FakeKubectl fake;
    fake.respond({"port-forward"}, {}, "error: x\n", 1);
    KubectlService service;
    PortForwardList list(service);
    PortForward *forward = list.forward(QStringLiteral("a"), QStringLiteral("dev"), local, 8080);
    QVERIFY(forward);
    QTRY_VERIFY(forward->hasEnded());
    // The column has two meanings, told apart by its first words: a refusal, where kubectl must
    // not have run, or the port argument of the one run.
    if (portWord.startsWith(QStringLiteral("Not run"))) {
        QVERIFY2(forward->errorText().startsWith(portWord), qPrintable(forward->errorText()));
        QCOMPARE(fake.calls().size(), 0);
    } else {
        QCOMPARE(fake.calls().size(), 1);
        // Looks for a whole argument, so ":8080" does not match "5000:8080".
        QVERIFY(fake.calls().first().contains(portWord));
    }
}

void TestPortForward::providerKeepsForwardsAcrossNamespaces() {
    FakeKubectl fake;
    // Set up before the provider is made, since selecting its cluster already runs the listings.
    answerListings(fake);
    forwardsUntilEnded(fake);
    QTemporaryDir dir;
    auto provider = quillmar::test::oneClusterProvider(dir);
    QVERIFY(provider && provider->currentConfig());
    PortForward *forward = provider->portForwards()->forward(
        QStringLiteral("web-1"), QStringLiteral("default"), std::nullopt, 8080);
    QVERIFY(forward);
    QTRY_COMPARE(forward->state(), State::Active);
    // The listings are among the fake's runs as well, so the forward's place has to be looked up.
    // It stays the same when later runs are added.
    const int call = forwardCall(fake, QStringLiteral("web-1"));
    // Over the selected cluster's kubeconfig.
    QCOMPARE(fake.calls().at(call).mid(0, 2),
             (QStringList{QStringLiteral("--kubeconfig"), QStringLiteral("/k/alpha.cfg")}));
    // Run to its end, so the listings for "dev" are done before the forward is checked.
    quillmar::test::runTask(provider->setNamespace(QStringLiteral("dev")));
    QCOMPARE(provider->currentNamespace(), OptText(QStringLiteral("dev")));
    QVERIFY(!provider->error());
    QCOMPARE(provider->portForwards()->count(), 1);
    QCOMPARE(forward->state(), State::Active);
    // Checked on the process too: the same kubectl is still running, and the forward was not
    // quietly ended and started anew.
    QVERIFY(processAlive(fake.pidOf(call)));
}

void TestPortForward::providerEndsForwardsWithItsCluster() {
    FakeKubectl fake;
    answerListings(fake);
    forwardsUntilEnded(fake);
    QTemporaryDir dir;
    // Two clusters, so there is one to switch to; kubeConfigs.at(1) below is beta.
    auto provider = quillmar::test::providerWithConfig(
        dir.path(), dir.path(),
        "kube-configs:\n  - name: \"alpha\"\n    path: \"/k/alpha.cfg\"\n"
        "  - name: \"beta\"\n    path: \"/k/beta.cfg\"\n");
    QVERIFY(provider && provider->currentConfig());
    PortForwardList *list = provider->portForwards();
    list->forward(QStringLiteral("web-1"), QStringLiteral("default"), std::nullopt, 8080);
    // Read through the list and not through a kept pointer, as the row and its forward go when the
    // cluster changes.
    QTRY_COMPARE(list->at(0)->state(), State::Active);
    const int call = forwardCall(fake, QStringLiteral("web-1"));
    quillmar::test::runTask(provider->setKubeConfig(provider->config()->kubeConfigs.at(1)));
    // The rows are gone when the change of cluster is done; the process behind them may need a
    // little longer and is waited for.
    QCOMPARE(list->count(), 0);
    QTRY_VERIFY(ended(fake, call));

    // The removal of the selected cluster ends them too; after it nothing may start.
    list->forward(QStringLiteral("web-2"), QStringLiteral("default"), std::nullopt, 8080);
    QTRY_COMPARE(list->at(0)->state(), State::Active);
    const int second = forwardCall(fake, QStringLiteral("web-2"));
    // The same list now forwards over beta's kubeconfig, so the change of cluster reached the
    // service it uses.
    QCOMPARE(fake.calls().at(second).mid(0, 2),
             (QStringList{QStringLiteral("--kubeconfig"), QStringLiteral("/k/beta.cfg")}));
    quillmar::test::runTask(provider->removeKubeConfig(QStringLiteral("beta")));
    QCOMPARE(list->count(), 0);
    QTRY_VERIFY(ended(fake, second));
    // alpha is still in the config, but with the selected cluster removed the list refuses and
    // gives nullptr.
    QCOMPARE(list->forward(QStringLiteral("web-3"), QStringLiteral("default"), std::nullopt, 8080),
             nullptr);
}

void TestPortForward::providerEndsForwardsAtItsEnd() {
    FakeKubectl fake;
    answerListings(fake);
    forwardsUntilEnded(fake);
    QTemporaryDir dir;
    auto provider = quillmar::test::oneClusterProvider(dir);
    QVERIFY(provider);
    // This pointer is not to be used after provider.reset() below, which ends the forward along
    // with its list.
    PortForward *forward = provider->portForwards()->forward(
        QStringLiteral("web-1"), QStringLiteral("default"), std::nullopt, 8080);
    QTRY_COMPARE(forward->state(), State::Active);
    // Looked up while the forward is up, as the place is needed after the provider is gone.
    const int call = forwardCall(fake, QStringLiteral("web-1"));
    // The provider is destroyed with the forward still active. The check after it does not retry,
    // so the destructor must not return before kubectl has ended.
    provider.reset();
    // The end waits for its children: none is left.
    QVERIFY(ended(fake, call));
}

QTEST_GUILESS_MAIN(TestPortForward)
#include "tst_port_forward.moc"
