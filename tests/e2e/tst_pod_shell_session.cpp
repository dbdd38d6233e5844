// The application's own shell in a pod, once per kubectl of the matrix: the session that
// createPodShellSession makes, typed into through its screen as the terminal item types, against
// the demo cluster's real shells. What is typed runs, the shell follows the terminal's size, its
// exit code is the session's, a container without a shell says so, and a destroyed session
// leaves no kubectl behind.
#include "demo_cluster_process.h"
#include "terminal/pod_shell.h"
#include "terminal/pty_process.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

const QString webPod = QStringLiteral("web-frontend-7d9f8b6c4-x2k9p"); // default, one container
const QString noShellPod = QStringLiteral("coredns-76f75df574-8xk2p"); // kube-system, distroless
constexpr int kubectlTimeoutMs = 60000;

using Key = TerminalScreen::Key;

QString screenText(const TerminalSession &session) {
    const TerminalScreen *screen = session.screen();
    return screen->selectionText(0, 0, screen->lineCount() - 1, screen->cols());
}

// A line of the scrollback or the screen that is exactly `text` (what a command printed, not the
// command line that asked for it).
bool showsLine(const TerminalSession &session, const QString &text) {
    const TerminalScreen *screen = session.screen();
    for (int i = 0; i < screen->lineCount(); ++i) {
        if (screen->line(i).text().trimmed() == text)
            return true;
    }
    return false;
}

// The first captured group of the first line that matches `pattern` whole.
QString capturedLine(const TerminalSession &session, const QRegularExpression &pattern) {
    const TerminalScreen *screen = session.screen();
    for (int i = 0; i < screen->lineCount(); ++i) {
        const auto match = pattern.match(screen->line(i).text().trimmed());
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// Typed as the terminal item types a line: the characters, then Enter.
void typeLine(TerminalSession &session, const QString &line) {
    session.screen()->sendText(line);
    session.screen()->sendKey(Key::Enter);
}

bool processExists(qint64 pid) {
    // A zombie still has its /proc entry: only a reaped process is gone.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Children of this test that are a kubectl, from /proc.
QList<qint64> kubectlChildren() {
    QList<qint64> found;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces, the parenthesis closes it.
        const QString line = QString::fromUtf8(stat.readAll());
        const qsizetype open = line.indexOf(u'('), close = line.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        const QStringList rest = line.mid(close + 2).split(u' ');
        if (line.mid(open + 1, close - open - 1) == QLatin1String("kubectl") && rest.size() > 1 &&
            rest.at(1) == self)
            found << entry.toLongLong();
    }
    return found;
}

} // namespace

class TestPodShellSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY2(m_cluster.isRunning(), qPrintable(m_cluster.errorString()));
    }

    // Keys and a paste reach the shell as the item sends them, and its answer is drawn.
    void typedCommandRuns_data() {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("typed") << false;
        QTest::newRow("pasted") << true;
    }
    void typedCommandRuns() {
        QFETCH(bool, pasted);
        const auto session = startShell(webPod);
        QVERIFY(session);
        if (pasted)
            session->screen()->paste(QStringLiteral("echo $((6*7))\n"));
        else
            typeLine(*session, QStringLiteral("echo $((6*7))"));
        QTRY_VERIFY2_WITH_TIMEOUT(showsLine(*session, QStringLiteral("42")),
                                  qPrintable(screenText(*session)), kubectlTimeoutMs);
        QVERIFY(session->isRunning());
    }

    // The shell runs on a terminal of the session's size, and follows its resizes.
    void shellFollowsTheSessionSize() {
        const auto session = startShell(webPod);
        QVERIFY(session);
        typeLine(*session, QStringLiteral("stty size"));
        QTRY_VERIFY2_WITH_TIMEOUT(showsLine(*session, QStringLiteral("%1 %2")
                                                          .arg(session->screen()->rows())
                                                          .arg(session->screen()->cols())),
                                  qPrintable(screenText(*session)), kubectlTimeoutMs);
        session->resize(101, 33);
        QCOMPARE(session->screen()->cols(), 101);
        // The new size travels beside the keys, not before them: ask until it shows.
        bool resized = false;
        for (int i = 0; i < 20 && !resized; ++i) {
            typeLine(*session, QStringLiteral("stty size"));
            resized = QTest::qWaitFor([&] { return showsLine(*session, QStringLiteral("33 101")); },
                                      2000);
        }
        QVERIFY2(resized, qPrintable(screenText(*session)));
    }

    // The shell's exit code is the session's, and its exit text says it.
    void exitCodeIsTheShells() {
        const auto session = startShell(webPod);
        QVERIFY(session);
        typeLine(*session, QStringLiteral("exit 3"));
        QTRY_VERIFY2_WITH_TIMEOUT(session->hasEnded(), qPrintable(screenText(*session)),
                                  kubectlTimeoutMs);
        QCOMPARE(session->exitCode(), 3);
        QVERIFY(!session->crashed());
        QCOMPARE(session->exitText(), QStringLiteral("Process exited with code 3"));
    }

    // A distroless image: whatever this kubectl prints, the session says plainly what happened,
    // and kubectl's own words stay on the screen.
    void containerWithoutShellSaysSo() {
        const auto session = startShell(noShellPod, QStringLiteral("kube-system"));
        QVERIFY(session);
        QTRY_VERIFY2_WITH_TIMEOUT(session->hasEnded(), qPrintable(screenText(*session)),
                                  kubectlTimeoutMs);
        QCOMPARE(session->exitText(),
                 QStringLiteral(
                     "This container has no shell (neither bash nor sh was found in its image)."));
        QVERIFY(session->exitCode() != 0);
        QVERIFY2(screenText(*session).contains(QStringLiteral("not found")),
                 qPrintable(screenText(*session)));
    }

    // Destroying a running session ends its kubectl at once (reaped, not a zombie), and the
    // shell in the pod ends with it.
    void destroyingARunningSessionEndsKubectl() {
        auto session = startShell(webPod);
        QVERIFY(session);
        typeLine(*session, QStringLiteral("echo shell=$$"));
        const QRegularExpression shellPid(QStringLiteral("^shell=(\\d+)$"));
        QTRY_VERIFY2_WITH_TIMEOUT(!capturedLine(*session, shellPid).isEmpty(),
                                  qPrintable(screenText(*session)), kubectlTimeoutMs);
        const qint64 shell = capturedLine(*session, shellPid).toLongLong();
        const qint64 kubectl = session->process()->pid();
        QVERIFY(processExists(kubectl));
        QVERIFY(processExists(shell));
        QCOMPARE(kubectlChildren(), QList<qint64>{kubectl});

        session.reset();
        QVERIFY(!processExists(kubectl));
        QCOMPARE(kubectlChildren(), QList<qint64>{});
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 30000);
    }

private:
    std::unique_ptr<TerminalSession> startShell(const QString &pod,
                                                const QString &ns = QStringLiteral("default")) {
        std::unique_ptr<TerminalSession> session(
            createPodShellSession({pod, ns, std::nullopt, m_cluster.kubeconfigPath()}));
        if (!session->start())
            return nullptr;
        return session;
    }

    DemoClusterProcess m_cluster;
};

QTEST_GUILESS_MAIN(TestPodShellSession)
#include "tst_pod_shell_session.moc"
