// The kubectl command of a shell in a pod: the argv as built, and names that break the
// Kubernetes rules refused before any argv exists.

#include "terminal/pod_shell.h"
#include "terminal/terminal_session.h"
#include "utils/exception.h"

#include <QTest>

#include <memory>

namespace {
using OptText = std::optional<QString>;
const OptText none;
const QStringList shell{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("command -v bash >/dev/null 2>&1 && exec bash || exec sh")};
} // namespace

class TestPodShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void command_data();
    void command();
    void hostileNamesAreRefused_data();
    void hostileNamesAreRefused();
};

void TestPodShell::command_data() {
    QTest::addColumn<QString>("pod");
    QTest::addColumn<OptText>("ns");
    QTest::addColumn<OptText>("container");
    QTest::addColumn<OptText>("kubeconfig");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all given") << "web-7d9f.x" << OptText("team-a") << OptText("app")
                               << OptText("/home/u/.kube/my config")
                               << QStringList{"kubectl", "--kubeconfig", "/home/u/.kube/my config",
                                              "exec",    "-it",          "web-7d9f.x",
                                              "-n",      "team-a",       "-c",
                                              "app"} +
                                      shell;
    QTest::newRow("default container, kubeconfig's namespace, kubectl's kubeconfig")
        << "web" << none << none << none << QStringList{"kubectl", "exec", "-it", "web"} + shell;
    QTest::newRow("empty namespace and container are not given")
        << "web" << OptText("") << OptText("") << none
        << QStringList{"kubectl", "exec", "-it", "web"} + shell;
    // A path is not a name: it goes as one argument after its option, whatever it holds.
    QTest::newRow("kubeconfig path that looks like an option")
        << "web" << OptText("dev") << none << OptText("-n; rm -rf ~")
        << QStringList{"kubectl", "--kubeconfig", "-n; rm -rf ~", "exec",
                       "-it",     "web",          "-n",           "dev"} +
               shell;
}

void TestPodShell::command() {
    QFETCH(QString, pod);
    QFETCH(OptText, ns);
    QFETCH(OptText, container);
    QFETCH(OptText, kubeconfig);
    QFETCH(QStringList, expected);
    const PodShellTarget target{pod, ns, container, kubeconfig};
    QCOMPARE(podShellCommand(target), expected);
    const std::unique_ptr<TerminalSession> session(createPodShellSession(target));
    QCOMPARE(session->argv(), expected);
    QVERIFY(!session->isRunning());
}

void TestPodShell::hostileNamesAreRefused_data() {
    QTest::addColumn<QString>("pod");
    QTest::addColumn<OptText>("ns");
    QTest::addColumn<OptText>("container");
    QTest::addColumn<QString>("named"); // what the message is about

    QTest::newRow("pod as an option") << "--all" << OptText("dev") << none << "pod";
    QTest::newRow("pod with a shell word") << "web;reboot" << none << none << "pod";
    QTest::newRow("pod with a newline") << "web\n-n" << none << none << "pod";
    QTest::newRow("pod empty") << "" << none << none << "pod";
    QTest::newRow("pod upper case") << "Web" << none << none << "pod";
    QTest::newRow("pod too long") << QString(254, u'a') << none << none << "pod";
    QTest::newRow("namespace as an option")
        << "web" << OptText("-nkube-system") << none << "namespace";
    QTest::newRow("namespace with a dot") << "web" << OptText("a.b") << none << "namespace";
    QTest::newRow("container as an option")
        << "web" << OptText("dev") << OptText("--privileged") << "container";
    QTest::newRow("container with a space") << "web" << none << OptText("app -- id") << "container";
    QTest::newRow("container too long")
        << "web" << none << OptText(QString(64, u'c')) << "container";
}

void TestPodShell::hostileNamesAreRefused() {
    QFETCH(QString, pod);
    QFETCH(OptText, ns);
    QFETCH(OptText, container);
    QFETCH(QString, named);
    const PodShellTarget target{pod, ns, container, QStringLiteral("/k/config")};
    try {
        const QStringList argv = podShellCommand(target);
        QFAIL(qPrintable(QStringLiteral("built: ") + argv.join(u' ')));
    } catch (const Exception &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Not run: the ") + named),
                 qPrintable(e.message()));
        // The message is safe to show: no raw control characters from the name.
        QVERIFY(!e.message().contains(u'\n'));
    }
    QVERIFY_THROWS_EXCEPTION(Exception, (void)createPodShellSession(target));
}

QTEST_GUILESS_MAIN(TestPodShell)
#include "tst_pod_shell.moc"
