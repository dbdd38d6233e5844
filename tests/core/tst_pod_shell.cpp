// The kubectl command of a shell in a pod: the argv as built, names that break the Kubernetes
// rules refused before any argv exists, and the exit text of a container without a shell.

#include "fake_kubectl_control.h"
#include "terminal/pod_shell.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"
#include "utils/exception.h"

#include <QTest>

#include <memory>

namespace {
using OptText = std::optional<QString>;
// An absent value of the exact column type: Qt Test checks the type of each streamed value, so a
// bare std::nullopt would not fit an OptText column.
const OptText none;
// Both texts are compared word for word, so a change of the wording in the program has to be made
// here as well.
const QString noShell =
    QStringLiteral("This container has no shell (neither bash nor sh was found in its image).");
const QString notExecutable =
    QStringLiteral("The shell of this container could not be started (it is not executable).");
// What kubectl 1.20 to 1.33 write under a terminal for a distroless pod of the demo cluster
// (containerd and runc as a real node answers), before they exit with 1.
const QByteArray runcNotFound =
    "error: Internal error occurred: error executing command in container: failed to exec in "
    "container: failed to start exec: OCI runtime exec failed: exec failed: unable to start "
    "container process: exec: \"sh\": executable file not found in $PATH: unknown\r\n";
// A log line that may stand before the real error. It must not keep the error from being
// recognised. This form ends in a bare newline and the structured one in CR LF, so both line ends
// are covered.
const QByteArray klogEof = "E0104 22:00:19.815633    1178 v3.go:79] EOF\n";
const QByteArray klogEofStructured =
    "E0104 22:00:20.583509    1517 v3.go:79] \"Unhandled Error\" err=\"EOF\"\r\n";

// The end of every expected argv. "--" closes kubectl's own options, so what follows is run in the
// container. There sh looks for bash and replaces itself with it; when the lookup fails, "&&"
// skips that and "||" replaces it with a plain sh. Through exec no outer sh stays behind the
// user's shell.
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
    void exitTextOfAShellThatNeverRan_data();
    void exitTextOfAShellThatNeverRan();
    void sessionOverKubectlSaysWhyItEnded_data();
    void sessionOverKubectlSaysWhyItEnded();
};

void TestPodShell::command_data() {
    QTest::addColumn<QString>("pod");
    QTest::addColumn<OptText>("ns");
    QTest::addColumn<OptText>("container");
    QTest::addColumn<OptText>("kubeconfig");
    QTest::addColumn<QStringList>("expected");

    // Fixes the order of the arguments: the kubeconfig before exec, the pod after -it, then
    // namespace, container and the shell. The path with a space stays one argument, and the dot in
    // the pod name is allowed.
    QTest::newRow("all given") << "web-7d9f.x" << OptText("team-a") << OptText("app")
                               << OptText("/home/u/.kube/my config")
                               << QStringList{"kubectl", "--kubeconfig", "/home/u/.kube/my config",
                                              "exec",    "-it",          "web-7d9f.x",
                                              "-n",      "team-a",       "-c",
                                              "app"} +
                                      shell;
    QTest::newRow("default container, kubeconfig's namespace, kubectl's kubeconfig")
        << "web" << none << none << none << QStringList{"kubectl", "exec", "-it", "web"} + shell;
    // An empty text counts as absent. Otherwise "-n" would be followed by an empty argument.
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
    // The values go in by position: pod, namespace, container, kubeconfig. Three of them share one
    // type, so the compiler would not notice a swap.
    const PodShellTarget target{pod, ns, container, kubeconfig};
    QCOMPARE(podShellCommand(target), expected);
    // The session is only created, not started, so this test needs no kubectl; its argv must be
    // the very one the function builds.
    const std::unique_ptr<TerminalSession> session(createPodShellSession(target));
    QCOMPARE(session->argv(), expected);
    QVERIFY(!session->isRunning());
}

void TestPodShell::hostileNamesAreRefused_data() {
    QTest::addColumn<QString>("pod");
    QTest::addColumn<OptText>("ns");
    QTest::addColumn<OptText>("container");
    // The word expected right after "Not run: the " in the message, so a refusal that blames the
    // wrong part fails.
    QTest::addColumn<QString>("named"); // what the message is about

    // kubectl would read a name with leading dashes as an option of its own.
    QTest::newRow("pod as an option") << "--all" << OptText("dev") << none << "pod";
    QTest::newRow("pod with a shell word") << "web;reboot" << none << none << "pod";
    // Also feeds the check that the message holds no raw newline.
    QTest::newRow("pod with a newline") << "web\n-n" << none << none << "pod";
    QTest::newRow("pod empty") << "" << none << none << "pod";
    QTest::newRow("pod upper case") << "Web" << none << none << "pod";
    // One character more than the 253 that Kubernetes allows for a pod name.
    QTest::newRow("pod too long") << QString(254, u'a') << none << none << "pod";
    QTest::newRow("namespace as an option")
        << "web" << OptText("-nkube-system") << none << "namespace";
    // A namespace follows the stricter label rule: the dot accepted in the pod name "web-7d9f.x"
    // above is refused here.
    QTest::newRow("namespace with a dot") << "web" << OptText("a.b") << none << "namespace";
    // Pod and namespace are valid, so the refusal can only come from the container.
    QTest::newRow("container as an option")
        << "web" << OptText("dev") << OptText("--privileged") << "container";
    QTest::newRow("container with a space") << "web" << none << OptText("app -- id") << "container";
    // One character more than the 63 of a label.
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
        // Reached only when nothing was thrown; the failure then shows the argv that should not
        // exist.
        QFAIL(qPrintable(QStringLiteral("built: ") + argv.join(u' ')));
    } catch (const Exception &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Not run: the ") + named),
                 qPrintable(e.message()));
        // The message is safe to show: no raw control characters from the name.
        QVERIFY(!e.message().contains(u'\n'));
    }
    // Creating a session must refuse the same names, at creation and not first at start.
    QVERIFY_THROWS_EXCEPTION(Exception, (void)createPodShellSession(target));
}

void TestPodShell::exitTextOfAShellThatNeverRan_data() {
    QTest::addColumn<QByteArray>("output");
    // Whether the output holds everything written since the start. When it is false the beginning
    // is missing, and a shell may have run there.
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("code");
    QTest::addColumn<OptText>("expected"); // absent: the usual exit text

    QTest::newRow("runc, kubectl before 1.31")
        << klogEof + runcNotFound << true << 1 << OptText(noShell);
    QTest::newRow("runc, kubectl 1.31 and later")
        << klogEofStructured + runcNotFound << true << 1 << OptText(noShell);
    // In the output itself the quotes around sh carry a backslash each. The line about the
    // defaulted container comes first and must not hide the error behind it.
    QTest::newRow("older runc escapes the quotes")
        << QByteArray("Defaulted container \"app\" out of: app, istio-proxy\r\nerror: Internal "
                      "error occurred: error executing command in container: failed to exec in "
                      "container: failed to start exec for container \"c0ffee\": OCI runtime exec "
                      "failed: exec failed: container_linux.go:349: starting container process "
                      "caused \"exec: \\\"sh\\\": executable file not found in $PATH\": "
                      "unknown\r\n")
        << true << 1 << OptText(noShell);
    // Another runtime with backticks for quotes and the name in the middle of the phrase, so
    // matching cannot rest on the wording of runc alone.
    QTest::newRow("crun")
        << QByteArray("error: Internal error occurred: error executing command in container: "
                      "container create failed: executable file `sh` not found in $PATH: No such "
                      "file or directory\r\n")
        << true << 1 << OptText(noShell);
    // Here the shell is named by its path, and the missing file is reported by stat, with no
    // mention of $PATH.
    QTest::newRow("a shell by path")
        << QByteArray("error: Internal error occurred: error executing command in container: "
                      "failed to exec in container: OCI runtime exec failed: exec failed: exec: "
                      "\"/bin/sh\": stat /bin/sh: no such file or directory: unknown\r\n")
        << true << 1 << OptText(noShell);
    // With no other output, the closing line and the code 127 are enough to say that no shell was
    // found.
    QTest::newRow("runtime's exit code 127, nothing else")
        << QByteArray("command terminated with exit code 127\r\n") << true << 127
        << OptText(noShell);
    // A warning before the closing line does not count as output of a shell, so 126 still gives
    // the text for a shell that cannot be executed.
    QTest::newRow("runtime's exit code 126")
        << QByteArray("Warning: some server warning\r\ncommand terminated with exit code 126\r\n")
        << true << 126 << OptText(notExecutable);

    // A shell that ran: its exit code and what it printed are its own.
    QTest::newRow("the shell exits with 127")
        << QByteArray("/ # exit 127\r\ncommand terminated with exit code 127\r\n") << true << 127
        << none;
    // Holds the runtime's exact words, but between a prompt and a later exit. They are something
    // the shell showed, not the reason this command ended.
    QTest::newRow("the shell shows a nested kubectl's error, then exits")
        << QByteArray("$ kubectl exec -it coredns -- sh\r\n") + runcNotFound +
               "$ exit 1\r\nexit\r\ncommand terminated with exit code 1\r\n"
        << true << 1 << none;
    // The same bytes and code as the first case; only complete differs, and that alone turns the
    // answer from noShell to none.
    QTest::newRow("runtime's wording after a long session")
        << klogEof + runcNotFound << false << 1 << none;

    // Other failures keep kubectl's own words on the screen and the usual exit text.
    QTest::newRow("no such pod, even one named sh")
        << QByteArray("Error from server (NotFound): pods \"sh\" not found\r\n") << true << 1
        << none;
    QTest::newRow("not a container of the pod")
        << QByteArray("error: container sidecar is not valid for pod web\r\n") << true << 1 << none;
    // The wording fits, but the missing program is zsh, which the command built here does not
    // start.
    QTest::newRow("another program not found")
        << QByteArray("error: Internal error occurred: exec: \"zsh\": executable file not found "
                      "in $PATH: unknown\r\n")
        << true << 1 << none;
    // The code 127 alone proves nothing about the container; without any output the usual text
    // stays.
    QTest::newRow("kubectl itself not found: nothing written")
        << QByteArray() << true << 127 << none;
    QTest::newRow("success") << QByteArray("exit\r\n") << true << 0 << none;
}

void TestPodShell::exitTextOfAShellThatNeverRan() {
    QFETCH(QByteArray, output);
    QFETCH(bool, complete);
    QFETCH(int, code);
    QFETCH(OptText, expected);
    // Compares the optionals themselves, so an absent text and an empty one are not taken for the
    // same.
    QCOMPARE(podShellExitText(output, complete, code), expected);
}

// The session made for the shell reads kubectl's answer under a real terminal.
void TestPodShell::sessionOverKubectlSaysWhyItEnded_data() {
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("code");
    // exitText must match in full, while onScreen need only occur somewhere in the terminal's
    // text.
    QTest::addColumn<QString>("exitText");
    QTest::addColumn<QString>("onScreen");

    // The user gets the plain explanation as exit text, and the runtime's own words remain on the
    // screen.
    QTest::newRow("no shell in the image") << QByteArray() << klogEof + runcNotFound << 1 << noShell
                                           << QStringLiteral("executable file not found");
    QTest::newRow("no such pod") << QByteArray()
                                 << QByteArray(
                                        "Error from server (NotFound): pods \"web\" not found")
                                 << 1 << QStringLiteral("Process exited with code 1")
                                 << QStringLiteral("pods \"web\" not found");
    // The same code 127 as a missing shell would give, but the prompt before it shows that a shell
    // ran, so the usual text is expected.
    QTest::newRow("a shell that ended with 127")
        << QByteArray("bash-5.2$ exit 127\nexit\n")
        << QByteArray("command terminated with exit code 127") << 127
        << QStringLiteral("Process exited with code 127") << QStringLiteral("bash-5.2$ exit 127");
    // Far more than the tail holds: only a shell writes that much.
    QTest::newRow("long output, then the runtime's words")
        << QByteArray(TerminalSession::outputTailLimit * 3, 'x') << klogEof + runcNotFound << 1
        << QStringLiteral("Process exited with code 1") << QStringLiteral("xxxxxxxx");
}

void TestPodShell::sessionOverKubectlSaysWhyItEnded() {
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, code);
    QFETCH(QString, exitText);
    QFETCH(QString, onScreen);
    // Declared before the session, so the fake outlives it and is still there when the session is
    // destroyed.
    FakeKubectl fake;
    // The two words come after --kubeconfig and its path in the real argv, not at its start.
    fake.respond({QStringLiteral("exec"), QStringLiteral("-it")}, out, err, code);
    const std::unique_ptr<TerminalSession> session(createPodShellSession(
        {QStringLiteral("web"), QStringLiteral("default"), none, QStringLiteral("/k/config")}));
    QVERIFY(session->start());
    // The process and its terminal deliver their data through the event loop, which this wait
    // keeps running. Exit code, text and screen are read only once the session has ended.
    QTRY_VERIFY_WITH_TIMEOUT(session->hasEnded(), 30000);
    QCOMPARE(session->exitCode(), code);
    QCOMPARE(session->exitText(), exitText);
    const TerminalScreen *screen = session->screen();
    const QString shown = screen->selectionText(0, 0, screen->lineCount() - 1, screen->cols());
    QVERIFY2(shown.contains(onScreen), qPrintable(shown));
    // One call in all: the reason is worked out from the output at hand, without asking kubectl a
    // second time.
    QCOMPARE(fake.calls().size(), 1);
}

// Runs with a core application only, so the terminal session and its screen are tested without a
// display.
QTEST_GUILESS_MAIN(TestPodShell)
#include "tst_pod_shell.moc"
