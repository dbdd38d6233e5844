// KubectlService running the real kubectl against the demo cluster: listings, logs, deletion,
// creation and custom commands, with kubectl's own messages on failure.
#include "demo_cluster_process.h"
#include "services/kubectl_service.h"
#include "utils/exception.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

using OptText = std::optional<QString>;

namespace {

// The log stream of a container (or the only one), current or previous instance.
LogOptions streamOf(std::optional<QString> container, bool previous) {
    // The fields not set here keep their defaults. logsAreTheLastThousandLines relies on that: it
    // asks for no tail length and still expects at most 1000 lines.
    LogOptions options;
    options.container = std::move(container);
    options.previous = previous;
    return options;
}

// Text for the message of a failed check. The output is cut to 300 characters because a log can
// run to a thousand lines, while the error is kept whole. The three values go into one arg() call,
// so a percent sign followed by a digit in a log is not taken for a placeholder.
QString textOf(const CommandResult &result) {
    return QStringLiteral("%1 | out: %2 | err: %3")
        .arg(result.toString(), result.output.left(300), result.error);
}

// Puts the containers of a pod on one line, in their listed order, so that a whole pod compares
// with one string: "api Running 3 ready, envoy Running 0 ready". The parts are name, state,
// restarts and readiness, with "init " in front of an init container.
QString containerStates(const Pod &pod) {
    QStringList out;
    for (const ContainerInfo &c : pod.containers)
        out.append(QStringLiteral("%1%2 %3 %4 %5")
                       .arg(c.init ? QStringLiteral("init ") : QString(), c.name, c.stateText())
                       .arg(c.restarts)
                       .arg(c.ready ? QStringLiteral("ready") : QStringLiteral("not-ready")));
    return out.join(QStringLiteral(", "));
}

} // namespace

// Drives the service as the application would, with a kubectl process behind each command that
// reaches the server. The expected texts are kubectl's own, so some of them depend on the version
// found at the start.
class TestKubectlEndToEnd : public QObject {
    Q_OBJECT

private:
    // The read-only tests share one server; the ones that change the cluster start their own.
    std::unique_ptr<DemoClusterProcess> m_shared;
    // Set once in initTestCase, which Qt Test runs before the data functions, so those may choose
    // their expected text by it.
    int m_minor = -1; // of the kubectl under test: 20 for 1.20

    // The service owns its kubectl children, so it is configured in place, never copied.
    static void configure(KubectlService &service, const DemoClusterProcess &cluster,
                          OptText ns = QStringLiteral("default")) {
        // The kubeconfig points kubectl at the given demo server instead of a cluster set up on
        // the machine. A service left without this call would not be bound to the test's server.
        service.setKubeconfigPath(cluster.kubeconfigPath());
        service.setNamespaceName(std::move(ns));
    }

private Q_SLOTS:
    void initTestCase() {
        // The checks go from the tool to the server: kubectl has to be found, then be the wanted
        // version, and the server starts last. A failure then names its real cause and not a later
        // symptom.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        // An empty text means that the version fits. Otherwise the text itself is the failure
        // message.
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        m_minor = kubectlMinorVersion();
        QVERIFY(m_minor > 0);
        m_shared = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_shared->isRunning(), qPrintable(m_shared->errorString()));
    }

    void cleanupTestCase() {
        // Qt Test calls this even when initTestCase failed, and the pointer is still null if it
        // failed before the server was made.
        if (m_shared)
            QCOMPARE(m_shared->stop(), 0);
        m_shared.reset();
    }

    // Ready is the count of ready containers over their total, and restarts are summed over the
    // containers. An empty age stands for a pod whose age is still counted in seconds.
    void listsPodsWithReadinessRestartsAndAge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ready");
        QTest::addColumn<qint64>("restarts");
        QTest::addColumn<QString>("age");
        QTest::addColumn<bool>("hasHostIP");

        QTest::newRow("running") << "web-frontend-7d9f8b6c4-x2k9p"
                                 << "Running"
                                 << "1/1" << qint64(0) << "2d" << true;
        QTest::newRow("two containers") << "api-server-5c6b7d8f9-qw7rt"
                                        << "Running"
                                        << "2/2" << qint64(3) << "5h" << true;
        // The two containers have 7 and 1 restarts, as listingKeepsContainers_data shows, which
        // makes 8. One of the two is ready, hence 1/2.
        QTest::newRow("half ready") << "worker-queue-0"
                                    << "Running"
                                    << "1/2" << qint64(8) << "45m" << true;
        // The listed status is the phase of the pod, which stays Running between crashes.
        // kubectl's own table shows CrashLoopBackOff for the same pod, as
        // tableRowsAsKubectlPrintsThem_data expects.
        QTest::newRow("crash looping") << "checkout-6f5d4c3b2-lm4np"
                                       << "Running"
                                       << "0/1" << qint64(42) << "3d" << true;
        // A finished pod has no ready container, so 0/1 is right here and no sign of trouble.
        QTest::newRow("succeeded") << "report-28391745-zt6vb"
                                   << "Succeeded"
                                   << "0/1" << qint64(0) << "1d" << true;
        // No node has taken this pod, so there is no host address and no container status to
        // count, which gives 0/0.
        QTest::newRow("unscheduled") << "image-resizer-pending-8kq2d"
                                     << "Pending"
                                     << "0/0" << qint64(0) << "" << false;
        QTest::newRow("unknown") << "legacy-db-0"
                                 << "Unknown"
                                 << "0/1" << qint64(2) << "10d" << true;
    }

    void listsPodsWithReadinessRestartsAndAge() {
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QString, ready);
        QFETCH(qint64, restarts);
        QFETCH(QString, age);
        QFETCH(bool, hasHostIP);

        KubectlService service;
        configure(service, *m_shared);
        // waitFor runs the event loop until the coroutine has finished, so the asynchronous call
        // reads like a plain one. The tests below use it the same way.
        const QList<Pod> pods = QCoro::waitFor(service.getPodsList(QStringLiteral("default")));
        // The count guards against extra or lost pods, which the search for one name would not
        // notice.
        QCOMPARE(pods.size(), 9);
        const auto it =
            std::find_if(pods.cbegin(), pods.cend(), [&](const Pod &p) { return p.name == name; });
        // The iterator is checked before it is used, and the message names the pod that is
        // missing.
        QVERIFY2(it != pods.cend(), qPrintable(name));
        QCOMPARE(it->namespaceName, QStringLiteral("default"));
        QCOMPARE(it->status, status);
        QCOMPARE(it->ready, ready);
        QCOMPARE(it->restarts, restarts);
        // The seconds depend on how long the server has been running, so only the unit can be
        // checked.
        if (age.isEmpty())
            QVERIFY2(it->age.endsWith(QLatin1Char('s')), qPrintable(it->age)); // seconds old
        else
            QCOMPARE(it->age, age);
        QCOMPARE(it->hostIP.has_value(), hasHostIP);
        // The address is read only when the row expects one, and the comparison above has then
        // already shown that the optional holds a value.
        if (hasHostIP)
            QVERIFY(it->hostIP->startsWith(QStringLiteral("192.168.")));
    }

    // The names are given in the order they must be listed in, since the test compares the lists
    // as they stand.
    void listsPodsOfOtherNamespaces_data() {
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("dev") << "dev"
                             << QStringList{"db-migrate-k8j7h", "dev-shell",
                                            "preview-ui-4d5e6-f7g8h", "sidecar-demo-9z8y7",
                                            "test-runner-n5m6b"};
        QTest::newRow("empty namespace") << "kube-public" << QStringList{};
        // Kubernetes answers a listing in an unknown namespace with an empty list, so this row
        // expects the same as the namespace without pods.
        QTest::newRow("no such namespace") << "nowhere" << QStringList{};
    }

    void listsPodsOfOtherNamespaces() {
        QFETCH(QString, ns);
        QFETCH(QStringList, names);
        KubectlService service;
        configure(service, *m_shared);
        const QList<Pod> pods = QCoro::waitFor(service.getPodsList(ns));
        QStringList got;
        for (const Pod &pod : pods) {
            got.append(pod.name);
            // Checked on each pod, so a pod of another namespace would fail here even if its name
            // fitted.
            QCOMPARE(pod.namespaceName, ns);
        }
        QCOMPARE(got, names);
    }

    void listsNamespaces() {
        KubectlService service;
        configure(service, *m_shared);
        const QList<Namespace> namespaces = QCoro::waitFor(service.getNamespacesList());
        QStringList names;
        for (const Namespace &ns : namespaces) {
            names.append(ns.name);
            // A namespace lies in no other namespace. Its entry carries its own name in this field
            // too.
            QCOMPARE(ns.namespaceName, ns.name);
        }
        // kubectl keeps the server's order: byte order of the names.
        QCOMPARE(names, (QStringList{"app-10", "app-9", "cert-manager", "default", "dev",
                                     "kube-node-lease", "kube-public", "kube-system", "monitoring",
                                     "payments", "staging", "zz-sandbox"}));
    }

    // Lines is the count after the cut. Logs longer than 1000 lines come back as 1000, shorter
    // ones whole. The last column proves that the end of the log was kept and not its beginning.
    void logsAreTheLastThousandLines_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<OptText>("container");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastLineContains");
        // Of the 1500 lines the first 500 have to be missing. The pod has one container, so none
        // is named.
        QTest::newRow("access log of 1500 lines") << "web-frontend-7d9f8b6c4-x2k9p"
                                                  << "default" << OptText() << 1000 << "HTTP/1.1\"";
        QTest::newRow("first of two containers")
            << "api-server-5c6b7d8f9-qw7rt"
            << "default" << OptText(QStringLiteral("api")) << 1000 << "Z ";
        QTest::newRow("second of two containers")
            << "api-server-5c6b7d8f9-qw7rt"
            << "default" << OptText(QStringLiteral("envoy")) << 1000 << "Z ";
        // The default container of this pod is shop, so a lost container name would bring another
        // log. Its 700 lines are under the limit and come back complete.
        QTest::newRow("last of three, not the default")
            << "shop-api-6c7d8e9f0-a1b2c"
            << "app-9" << OptText(QStringLiteral("cache")) << 700 << "Z ";
        // This container has already finished, and its log must still be readable by name.
        QTest::newRow("init container")
            << "payments-gateway-68c9d-p0o9i"
            << "payments" << OptText(QStringLiteral("vault-agent-init")) << 1000 << "";
        QTest::newRow("klog, 1100 lines") << "kube-apiserver-control-plane"
                                          << "kube-system" << OptText() << 1000 << "controller.go:";
        QTest::newRow("short json log")
            << "sidecar-demo-9z8y7"
            << "dev" << OptText(QStringLiteral("app")) << 90 << "\"level\":";
    }

    void logsAreTheLastThousandLines() {
        QFETCH(QString, pod);
        QFETCH(QString, ns);
        QFETCH(OptText, container);
        QFETCH(int, lines);
        QFETCH(QString, lastLineContains);
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result =
            QCoro::waitFor(service.getLogs(pod, ns, streamOf(container, false)));
        QVERIFY2(result.success, qPrintable(textOf(result)));
        // The count of newlines equals the count of lines only if the last line ends in one too,
        // so this also shows that the end was not cut off.
        QCOMPARE(result.output.count(QLatin1Char('\n')), lines);
        // The output ends in a newline, and splitting would leave an empty piece after it.
        // Skipping empty parts makes last() the last real line.
        const QStringList all = result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(all.last().contains(lastLineContains), qPrintable(all.last()));
    }

    void logWithABrokenByteIsStillShown() {
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result = QCoro::waitFor(
            service.getLogs(QStringLiteral("log-garbler-54c8d-h7j2k"), QStringLiteral("default")));
        QVERIFY2(result.success, qPrintable(textOf(result)));
        // A byte that is not valid UTF-8 turns into U+FFFD, the replacement character. The text on
        // both sides of it has to survive.
        QVERIFY(result.output.contains(QStringLiteral("-> \uFFFD <- and the line goes on")));
        // The full count shows that the bad byte did not end the log early.
        QCOMPARE(result.output.count(QLatin1Char('\n')), 60);
    }

    void logsOfMissingOrWaitingPodsFail_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("error");
        // kubectl 1.30 started naming the namespace (and writing "error: error").
        QTest::newRow("missing pod")
            << "ghost"
            << "default"
            << (m_minor >= 30
                    ? QStringLiteral("error: error from server (NotFound): pods "
                                     "\"ghost\" not found in namespace \"default\"\n")
                    : QStringLiteral("Error from server (NotFound): pods \"ghost\" not found\n"));
        // This pod exists, but its container has not started and has no log yet. The server
        // refuses with BadRequest where the missing pod gets NotFound.
        QTest::newRow("container not started")
            << "preview-ui-4d5e6-f7g8h"
            << "dev"
            << "Error from server (BadRequest): container \"ui\" in pod "
               "\"preview-ui-4d5e6-f7g8h\" is waiting to start: ContainerCreating\n";
    }

    void logsOfMissingOrWaitingPodsFail() {
        QFETCH(QString, pod);
        QFETCH(QString, ns);
        QFETCH(QString, error);
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result = QCoro::waitFor(service.getLogs(pod, ns));
        QVERIFY(!result.success);
        // QCOMPARE wants both sides of one type, hence the qint64.
        QCOMPARE(result.exitCode, qint64(1));
        QCOMPARE(result.output, QString());
        // The whole text is compared, down to its newline: the service has to pass on kubectl's
        // message unchanged.
        QCOMPARE(result.error, error);
    }

    // Without a container name the server refuses a pod with several; kubectl 1.21 and later
    // pick the default container themselves and say so on stderr.
    void severalContainersWithoutAName() {
        // The pod has the containers api and envoy, and the call names neither. What must happen
        // then depends on the kubectl under test, not on the server.
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result = QCoro::waitFor(service.getLogs(
            QStringLiteral("api-server-5c6b7d8f9-qw7rt"), QStringLiteral("default")));
        if (m_minor >= 21) {
            QVERIFY2(result.success, qPrintable(textOf(result)));
            QCOMPARE(result.output.count(QLatin1Char('\n')), 1000);
            // The run succeeded and still wrote to stderr. A caller therefore has to judge by
            // success and not by an empty error.
            QCOMPARE(result.error,
                     QStringLiteral("Defaulted container \"api\" out of: api, envoy\n"));
        } else {
            QVERIFY(!result.success);
            QCOMPARE(result.output, QString());
            QCOMPARE(result.error,
                     QStringLiteral("error: a container name must be specified for pod "
                                    "api-server-5c6b7d8f9-qw7rt, choose one of: [api envoy]\n"));
        }
    }

    // These containers have restarted at least once, so an earlier instance exists. The last
    // column is the line on which that instance ended.
    void previousInstanceLogs_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("lastLineContains");
        QTest::newRow("crash loop") << "checkout-6f5d4c3b2-lm4np"
                                    << "default"
                                    << "checkout"
                                    << "at com.example.orders.Application.main";
        QTest::newRow("out of memory, one of two") << "worker-queue-0"
                                                   << "default"
                                                   << "worker"
                                                   << "Memory usage at 99% of the 256Mi limit";
        QTest::newRow("restarted once, klog") << "kube-controller-manager-control-plane"
                                              << "kube-system"
                                              << "kube-controller-manager"
                                              << "unable to start: database unavailable";
    }

    // Reads the same container twice, with and without the previous flag, and needs both reads to
    // succeed.
    void previousInstanceLogs() {
        QFETCH(QString, pod);
        QFETCH(QString, ns);
        QFETCH(QString, container);
        QFETCH(QString, lastLineContains);
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult current =
            QCoro::waitFor(service.getLogs(pod, ns, streamOf(container, false)));
        const CommandResult previous =
            QCoro::waitFor(service.getLogs(pod, ns, streamOf(container, true)));
        QVERIFY2(current.success, qPrintable(textOf(current)));
        QVERIFY2(previous.success, qPrintable(textOf(previous)));
        QVERIFY(!previous.output.isEmpty());
        // If the flag were lost on its way to kubectl, both reads would bring the log of the
        // running instance.
        QVERIFY(previous.output != current.output);
        // The cause of a restart stands at the end of the earlier log, so the last line is the one
        // to check.
        const QStringList lines = previous.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.last().contains(lastLineContains), qPrintable(lines.last()));
    }

    void previousOfANeverRestartedContainerFails() {
        KubectlService service;
        configure(service, *m_shared);
        // No container is named. The pod has a single one, and the server's message supplies its
        // name, shell.
        const CommandResult result = QCoro::waitFor(service.getLogs(
            QStringLiteral("dev-shell"), QStringLiteral("dev"), streamOf(std::nullopt, true)));
        QVERIFY(!result.success);
        QCOMPARE(result.exitCode, qint64(1));
        QCOMPARE(result.output, QString());
        QCOMPARE(result.error,
                 QStringLiteral("Error from server (BadRequest): previous terminated "
                                "container \"shell\" in pod \"dev-shell\" not found\n"));
    }

    // The listing keeps each pod's containers with their states and its default container.
    void listingKeepsContainers_data() {
        // The containers column is in the form containerStates writes, so the order, states,
        // restarts and readiness are compared in one go.
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("containers");
        QTest::addColumn<QString>("defaultContainer");
        QTest::newRow("two running, first is the default")
            << "default"
            << "api-server-5c6b7d8f9-qw7rt"
            << "api Running 3 ready, envoy Running 0 ready"
            << "api";
        QTest::newRow("crash loop") << "default"
                                    << "checkout-6f5d4c3b2-lm4np"
                                    << "checkout Waiting: CrashLoopBackOff 42 not-ready"
                                    << "checkout";
        // After the kill the container runs again, so its present state is Running. The 7 restarts
        // are the trace that remains in this text.
        QTest::newRow("running again after an OOM kill")
            << "default"
            << "worker-queue-0"
            << "worker Running 7 ready, metrics Running 1 not-ready"
            << "worker";
        QTest::newRow("not started") << "dev"
                                     << "preview-ui-4d5e6-f7g8h"
                                     << "ui Waiting: ContainerCreating 0 not-ready"
                                     << "ui";
        // In the other pods with several containers the default is the first regular one. Here it
        // is the second, so taking the first without looking further would fail.
        QTest::newRow("annotation names the second")
            << "app-9"
            << "shop-api-6c7d8e9f0-a1b2c"
            << "auth-proxy Running 5 not-ready, shop Running 0 ready, cache Running 0 ready"
            << "shop";
        // An init container is listed first but is not the default, which is the first regular
        // container, gateway. Having completed, it counts as ready although it no longer runs.
        QTest::newRow("init container first") << "payments"
                                              << "payments-gateway-68c9d-p0o9i"
                                              << "init vault-agent-init Terminated: Completed 0 "
                                                 "ready, gateway Running 0 ready, vault-agent "
                                                 "Running 0 ready"
                                              << "gateway";
        QTest::newRow("killed for memory") << "payments"
                                           << "settlement-28391700-qwert"
                                           << "settle Terminated: OOMKilled 0 not-ready"
                                           << "settle";
    }

    // Lists the namespace of the row, picks the pod by name and compares its containers and its
    // default.
    void listingKeepsContainers() {
        QFETCH(QString, ns);
        QFETCH(QString, pod);
        QFETCH(QString, containers);
        QFETCH(QString, defaultContainer);
        KubectlService service;
        configure(service, *m_shared);
        const QList<Pod> pods = QCoro::waitFor(service.getPodsList(ns));
        const auto it =
            std::find_if(pods.cbegin(), pods.cend(), [&](const Pod &p) { return p.name == pod; });
        QVERIFY2(it != pods.cend(), qPrintable(pod));
        QCOMPARE(containerStates(*it), containers);
        QCOMPARE(it->defaultContainer, defaultContainer);
    }

    // Commands as a user types them: some begin with the word kubectl and some do not, and both
    // forms must work. The output column holds pieces of text that have to appear somewhere, in no
    // set order.
    void customCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("outputHas");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("get pods -n dev")
            << "kubectl get pods -n dev" << true << QStringList{"NAME",      "READY",
                                                                "STATUS",    "RESTARTS",
                                                                "AGE",       "dev-shell",
                                                                "1/1",       "ContainerCreating",
                                                                "Completed", "test-runner-n5m6b"}
            << "";
        QTest::newRow("all namespaces")
            << "get pods -A" << true
            << QStringList{"NAMESPACE", "kube-system", "coredns-76f75df574-8xk2p", "app-9"} << "";
        QTest::newRow("single namespace")
            << "get namespace dev" << true << QStringList{"dev", "Active"} << "";
        QTest::newRow("json of one pod")
            << "get pod dev-shell -n dev -o json" << true
            << QStringList{"\"kind\": \"Pod\"", "\"containers\""} << "";
        QTest::newRow("field selector")
            << "get pods -n default --field-selector=status.phase=Pending" << true
            << QStringList{"image-resizer-pending-8kq2d"} << "";
        // kubectl looks the type up in the server's discovery, so this fails before a listing is
        // asked for.
        QTest::newRow("unknown resource type")
            << "get cronjobs" << false << QStringList{}
            << "the server doesn't have a resource type \"cronjobs\"";
        QTest::newRow("missing pod") << "get pod ghost -n dev" << false << QStringList{}
                                     << "Error from server (NotFound): pods \"ghost\" not found";
        QTest::newRow("nodes, wide")
            << "kubectl get nodes -o wide" << true
            << QStringList{"INTERNAL-IP",        "control-plane", "worker-1",
                           "worker-2",           "192.168.49.3",  "Debian GNU/Linux 12 (bookworm)",
                           "containerd://1.7.24"}
            << "";
        // These texts come from kubectl's describe, including the padding after "Exit Code:". The
        // events at the end have to be found for the pod as well.
        QTest::newRow("describe a crash-looping pod")
            << "describe pod checkout-6f5d4c3b2-lm4np -n default" << true
            << QStringList{"checkout-6f5d4c3b2-lm4np",
                           "CrashLoopBackOff",
                           "Last State:",
                           "Exit Code:    1",
                           "Events:",
                           "Back-off restarting failed container checkout"}
            << "";
        QTest::newRow("describe a pod with an init container")
            << "describe pod payments-gateway-68c9d-p0o9i -n payments" << true
            << QStringList{"Init Containers:", "vault-agent-init", "Completed",
                           "Started container gateway", "worker-"}
            << "";
        QTest::newRow("events of a namespace")
            << "get events -n payments" << true
            << QStringList{"LAST SEEN", "Warning", "pod/fraud-check-5f6g7-h8i9j",
                           "Back-off pulling image"}
            << "";
        // The selector picks events by the object they are about, not by the name of the event.
        QTest::newRow("events of one pod")
            << "get events -n default --field-selector involvedObject.name=worker-queue-0" << true
            << QStringList{"Unhealthy", "Readiness probe failed"} << "";
    }

    void customCommands() {
        QFETCH(QString, command);
        QFETCH(bool, success);
        QFETCH(QStringList, outputHas);
        QFETCH(QString, errorHas);
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result = QCoro::waitFor(service.executeCustomCommand(command));
        QCOMPARE(result.success, success);
        // A failing row has no pieces to look for, so the loop does nothing there and the error
        // text below is what counts.
        for (const QString &text : outputHas)
            QVERIFY2(result.output.contains(text),
                     qPrintable(text + QStringLiteral(" in ") + textOf(result)));
        if (!errorHas.isEmpty())
            QVERIFY2(result.error.contains(errorHas), qPrintable(textOf(result)));
    }

    // kubectl prints the server's table rows; ages and readiness must read as on a real cluster.
    void tableRowsAsKubectlPrintsThem_data() {
        // A row is a regular expression for one line of the table. Columns are joined by \s+
        // because their width follows the longest value. Ages, addresses and hashes that can vary
        // are given as patterns.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("row");
        QTest::newRow("running") << "get pods -n dev"
                                 << "dev-shell\\s+1/1\\s+Running\\s+0\\s+5h";
        QTest::newRow("half ready") << "get pods -n default"
                                    << "worker-queue-0\\s+1/2\\s+Running\\s+8\\s+45m";
        QTest::newRow("waiting reason")
            << "get pods -n default"
            << "checkout-6f5d4c3b2-lm4np\\s+0/1\\s+CrashLoopBackOff\\s+42\\s+3d";
        // The age grows while the tests run, so a number of seconds is accepted instead of a fixed
        // one.
        QTest::newRow("seconds old")
            << "get pods -n default"
            << "image-resizer-pending-8kq2d\\s+0/0\\s+Pending\\s+0\\s+\\d+s";
        // kubectl writes this age as 2d3h, where the service's own listing gives 2d for the same
        // pod.
        QTest::newRow("days and hours")
            << "get pods -n default"
            << "web-frontend-7d9f8b6c4-x2k9p\\s+1/1\\s+Running\\s+0\\s+2d3h";
        QTest::newRow("wide") << "get pods -n default -o wide"
                              << "legacy-db-0\\s+0/"
                                 "1\\s+Unknown\\s+2\\s+10d\\s+10\\.244\\.\\d+\\.\\d+\\s+worker-"
                                 "\\d\\s+<none>\\s+<none>";
        QTest::newRow("labels")
            << "get pods -n dev --show-labels"
            << "dev-shell\\s+1/1\\s+Running\\s+0\\s+5h\\s+app=dev,pod-template-hash=\\w+";
        QTest::newRow("namespace") << "get namespaces"
                                   << "app-9\\s+Active\\s+3d";
        QTest::newRow("one namespace") << "get namespace dev"
                                       << "dev\\s+Active\\s+5h";
    }

    void tableRowsAsKubectlPrintsThem() {
        QFETCH(QString, command);
        QFETCH(QString, row);
        KubectlService service;
        configure(service, *m_shared);
        const CommandResult result = QCoro::waitFor(service.executeCustomCommand(command));
        QVERIFY2(result.success, qPrintable(textOf(result)));
        // With MultilineOption, ^ and $ match at the ends of each line. The pattern thus has to
        // fit a complete row: a further column or a different start would not match.
        const QRegularExpression re(QStringLiteral("^") + row + QStringLiteral("$"),
                                    QRegularExpression::MultilineOption);
        QVERIFY2(re.match(result.output).hasMatch(), qPrintable(result.output));
    }

    void deletedPodIsGone() {
        // Deleting changes the cluster, so this test starts a server of its own and leaves the
        // shared one with its nine pods in default.
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        KubectlService service;
        configure(service, cluster);
        // Asks the service again on each call, so the calls before and after the deletion show the
        // state of the server at those moments.
        const auto names = [&service] {
            QStringList names;
            for (const Pod &pod : QCoro::waitFor(service.getPodsList(QStringLiteral("default"))))
                names.append(pod.name);
            return names;
        };
        QStringList expected = names();
        QCOMPARE(expected.size(), 9);

        // The name after "--", as every kubectl version of the matrix reads it: that pod alone.
        const CommandResult deleted = QCoro::waitFor(
            service.deletePod(QStringLiteral("legacy-db-0"), QStringLiteral("default")));
        QVERIFY2(deleted.success, qPrintable(textOf(deleted)));
        QCOMPARE(deleted.output, QStringLiteral("pod \"legacy-db-0\" deleted\n"));
        // Taking out the one name and comparing the rest in order shows that the deletion hit this
        // pod and no other.
        expected.removeOne(QStringLiteral("legacy-db-0"));
        QCOMPARE(names(), expected);

        // The second deletion finds nothing and must fail: success would hide that the pod was
        // already gone.
        const CommandResult again = QCoro::waitFor(
            service.deletePod(QStringLiteral("legacy-db-0"), QStringLiteral("default")));
        QVERIFY(!again.success);
        QCOMPARE(again.exitCode, qint64(1));
        QCOMPARE(again.error,
                 QStringLiteral("Error from server (NotFound): pods \"legacy-db-0\" not found\n"));
        QCOMPARE(cluster.stop(), 0);
    }

    void createNamespaceThenConflict() {
        // A server of its own again, because the namespace created here would break the exact list
        // that listsNamespaces expects.
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        KubectlService service;
        configure(service, cluster);

        const CommandResult created =
            QCoro::waitFor(service.createNamespace(QStringLiteral("team-b")));
        QVERIFY2(created.success, qPrintable(textOf(created)));
        QCOMPARE(created.output, QStringLiteral("namespace/team-b created\n"));

        const QList<Namespace> namespaces = QCoro::waitFor(service.getNamespacesList());
        // Looks for the name alone, since the position in the list is checked elsewhere.
        QVERIFY(std::any_of(namespaces.cbegin(), namespaces.cend(),
                            [](const Namespace &n) { return n.name == "team-b"; }));

        const CommandResult again =
            QCoro::waitFor(service.createNamespace(QStringLiteral("team-b")));
        QVERIFY(!again.success);
        QCOMPARE(again.exitCode, qint64(1));
        QCOMPARE(again.output, QString());
        QCOMPARE(again.error,
                 QStringLiteral(
                     "Error from server (AlreadyExists): namespaces \"team-b\" already exists\n"));

        // A name that breaks the rules never reaches kubectl; typed as a command of its own, the
        // server refuses it.
        const CommandResult refused =
            QCoro::waitFor(service.createNamespace(QStringLiteral("Team_B")));
        QVERIFY(!refused.success);
        // The text begins with "Not run:", the service's own words, which tells this refusal from
        // one that came back through kubectl.
        QVERIFY2(refused.error.startsWith(QStringLiteral("Not run: the namespace \"Team_B\"")),
                 qPrintable(refused.error));
        // The same name typed as a free command gets past the service's check, so here the
        // server's validation has to answer.
        const CommandResult invalid =
            QCoro::waitFor(service.executeCustomCommand(QStringLiteral("create namespace Team_B")));
        QVERIFY(!invalid.success);
        QVERIFY2(invalid.error.startsWith(QStringLiteral(
                     "The Namespace \"Team_B\" is invalid: metadata.name: Invalid value")),
                 qPrintable(invalid.error));
    }

    void createRegistrySecretThenConflict() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        KubectlService service;
        configure(service, cluster);

        // The password holds a space and a double quote, which careless quoting or JSON writing
        // would break. The empty argument after it is the email, which may be left out.
        const CommandResult created = QCoro::waitFor(service.createDockerRegistrySecret(
            QStringLiteral("regcred"), QStringLiteral("registry.example.com"),
            QStringLiteral("alice"), QStringLiteral("pa ss\"word"), QString(),
            QStringLiteral("dev")));
        QVERIFY2(created.success, qPrintable(textOf(created)));
        QCOMPARE(created.output, QStringLiteral("secret/regcred created\n"));

        const CommandResult listed =
            QCoro::waitFor(service.executeCustomCommand(QStringLiteral("get secrets -n dev")));
        // The table shows the type of the secret but not its content, so the next check can demand
        // that the password does not appear.
        QVERIFY2(listed.output.contains(QStringLiteral("kubernetes.io/dockerconfigjson")),
                 qPrintable(textOf(listed)));
        QVERIFY(!listed.output.contains(QStringLiteral("pa ss")));
        // The password went in on kubectl's standard input; the cluster got the same secret as
        // the docker-registry form makes: its type and its one data key.
        const CommandResult shown = QCoro::waitFor(
            service.executeCustomCommand(QStringLiteral("get secret regcred -n dev -o json")));
        QVERIFY2(shown.success, qPrintable(textOf(shown)));
        // Parsed and not searched as text, so that the type and the exact set of data keys can be
        // compared. A second key beside the expected one would fail.
        const QJsonObject secret = QJsonDocument::fromJson(shown.output.toUtf8()).object();
        QCOMPARE(secret.value(QStringLiteral("type")).toString(),
                 QStringLiteral("kubernetes.io/dockerconfigjson"));
        QCOMPARE(secret.value(QStringLiteral("data")).toObject().keys(),
                 QStringList{QStringLiteral(".dockerconfigjson")});

        // Password and email differ from the first call. The conflict is about the name, so they
        // must not turn the creation into an update.
        const CommandResult again = QCoro::waitFor(service.createDockerRegistrySecret(
            QStringLiteral("regcred"), QStringLiteral("registry.example.com"),
            QStringLiteral("alice"), QStringLiteral("other"), QStringLiteral("a@example.com"),
            QStringLiteral("dev")));
        QVERIFY(!again.success);
        // kubectl 1.20 prints the server's answer as it is; later ones say what failed first.
        QCOMPARE(again.error,
                 m_minor >= 21
                     ? QStringLiteral(
                           "error: failed to create secret secrets \"regcred\" already exists\n")
                     : QStringLiteral("Error from server (AlreadyExists): secrets \"regcred\" "
                                      "already exists\n"));

        // The name regcred is free in this namespace because the namespace does not exist, so the
        // error has to be about the namespace and not the secret.
        const CommandResult nowhere = QCoro::waitFor(service.createDockerRegistrySecret(
            QStringLiteral("regcred"), QStringLiteral("r"), QStringLiteral("u"),
            QStringLiteral("p"), QString(), QStringLiteral("nowhere")));
        QVERIFY(!nowhere.success);
        QCOMPARE(nowhere.error,
                 m_minor >= 21
                     ? QStringLiteral(
                           "error: failed to create secret namespaces \"nowhere\" not found\n")
                     : QStringLiteral(
                           "Error from server (NotFound): namespaces \"nowhere\" not found\n"));
    }
    // Following a live pod: the tail first, then lines as the pod writes them; stopping the run
    // ends kubectl, and the server sees its follower leave.
    void followStreamsUntilStopped() {
        // Opens a follow, waits for the tail and for newer lines, asks the server how many
        // followers it has, then stops the run and waits for that number to drop.
        KubectlService service;
        configure(service, *m_shared, QStringLiteral("staging"));
        // Stays 0 until the start callback hands over the id. That makes 0 usable as "not started
        // yet" in the wait below, and stop() needs the real id.
        quint64 runId = 0;
        QByteArray received;
        int chunks = 0;
        // Both callbacks write to locals of this test by reference, so the run must have ended
        // before the function returns. On the full path the waitFor on `follow` sees to that.
        auto follow = service.followLogs(
            QStringLiteral("event-ticker-7f6d9b5c48-m4xq2"), QStringLiteral("staging"), {},
            [&](quint64 id) { runId = id; },
            [&](QByteArray chunk) {
                received += chunk;
                ++chunks;
            });
        QTRY_VERIFY_WITH_TIMEOUT(runId != 0 && !received.isEmpty(), 15000);
        // Measured once the first bytes have come. More than this later means that the stream went
        // on after its opening part.
        const qsizetype tailSize = received.size();
        // The pod writes a line or two a second: more arrives while the run stays open.
        QTRY_VERIFY_WITH_TIMEOUT(received.size() > tailSize, 15000);
        QVERIFY(chunks >= 2);
        QVERIFY(received.count('\n') >= 2);

        // Reads the number of open log streams from the server's metrics. It uses a second
        // service, so the question does not touch the one whose run is being tested.
        const auto followers = [&] {
            KubectlService probe;
            configure(probe, *m_shared);
            const CommandResult metrics = QCoro::waitFor(
                probe.executeCustomCommand(QStringLiteral("kubectl get --raw /metrics")));
            // Matches a metric line with the label subresource="log" and captures the number at
            // its end, so a line ending in "} 1" gives 1.
            static const QRegularExpression gauge(
                QStringLiteral("subresource=\"log\"[^}]*\\} (\\d+)$"),
                QRegularExpression::MultilineOption);
            const auto match = gauge.match(metrics.output);
            // The -1 keeps "no such line" apart from a true 0. Otherwise a missing metric would
            // pass for a follower that has left.
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        QCOMPARE(followers(), 1);

        // Stopping only asks for the end. The task is awaited next to get the result of the run.
        service.stop(runId);
        const CommandResult ended = QCoro::waitFor(std::move(follow));
        QVERIFY(!ended.success);
        // A run the user stopped is no success, but it carries a fixed text of its own, by which a
        // caller can tell it from a real failure.
        QCOMPARE(ended.error, KubectlService::kStoppedByUser);
        QVERIFY(service.slowRuns().isEmpty());
        // The server notices the closed connection some time after kubectl has ended, so the count
        // is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(followers(), 0, 15000);
    }

    // A merged workload view goes on from the second of its last fetched line: the stream with
    // timestamps from that time on (no tail bound) brings that second's lines again, then new
    // ones; nothing older.
    void followFromATime() {
        // Fetches the last line with its timestamp, follows from the second of that line, and then
        // checks that the line came again and that nothing older did.
        KubectlService service;
        configure(service, *m_shared, QStringLiteral("staging"));
        // A pod of the starting revision. The shared server here is not restarted or scaled by
        // these tests, so the name stays valid.
        const QString pod = QStringLiteral("storefront-6d8b4f7c95-2xkq7");
        LogOptions last;
        last.timestamps = true;
        // One line is enough, since only the time at its start is needed.
        last.tailLines = 1;
        // The namespace is left empty, so the one set on the service, staging, has to be used.
        const CommandResult tail = QCoro::waitFor(service.getLogs(pod, {}, last));
        QVERIFY2(tail.success, qPrintable(tail.error));
        // The first 19 characters reach to the whole seconds. A line stamped 10:20:30.75 gives
        // 10:20:30Z, a little before the line itself, which is why that line has to be sent once
        // more.
        const QString since = tail.output.left(19) + u'Z'; // "yyyy-MM-ddTHH:mm:ss"
        const QDateTime from = QDateTime::fromString(since, Qt::ISODate);
        QVERIFY2(from.isValid(), qPrintable(tail.output));

        LogOptions options;
        options.timestamps = true;
        // No bound on the tail: a limit could cut off lines of that second when many were written
        // since.
        options.tailLines = -1;
        options.sinceTime = since;
        quint64 runId = 0;
        QByteArray received;
        auto follow = service.followLogs(
            pod, {}, options, [&](quint64 id) { runId = id; },
            [&](const QByteArray &chunk) { received += chunk; });
        // Two lines are awaited because the first is the repeated one. The id has to be known as
        // well, or the stop below would have nothing to name.
        QTRY_VERIFY_WITH_TIMEOUT(runId != 0 && received.count('\n') >= 2, 20000);
        service.stop(runId);
        // The result is not looked at, since followStreamsUntilStopped already covers how a
        // stopped run ends. Waiting is still needed, as the callbacks refer to locals of this
        // function.
        QCoro::waitFor(std::move(follow));
        const QList<QByteArray> lines = received.split('\n');
        // Trimmed, because the fetched line carries its newline and the comparison is about the
        // text.
        QVERIFY(QString::fromUtf8(received).contains(tail.output.trimmed()));
        for (const QByteArray &line : lines) {
            // Splitting at newlines leaves an empty piece after the last one, and that piece has
            // no time to read.
            if (line.isEmpty())
                continue;
            // Cut to whole seconds like the starting time, so a line of the same second compares
            // as equal and passes.
            const QDateTime at =
                QDateTime::fromString(QString::fromUtf8(line.left(19)) + u'Z', Qt::ISODate);
            QVERIFY2(at.isValid() && at >= from, line.constData());
        }
    }
};

// Starts without a GUI, but with the application object and event loop that kubectl's processes
// and the coroutines need.
QTEST_GUILESS_MAIN(TestKubectlEndToEnd)
#include "tst_kubectl_service.moc"
