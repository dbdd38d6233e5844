// `kubectl exec` against the demo cluster, once per kubectl of the matrix (1.30 and later try a
// WebSocket first and must fall back to SPDY): commands run with their output, exit code and
// stdin; a terminal follows its size; a pod without a shell fails plainly; and no command
// outlives its kubectl or the server.
#include "demo_cluster_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString webPod = QStringLiteral("web-frontend-7d9f8b6c4-x2k9p"); // default, one container
const QString noShellPod = QStringLiteral("coredns-76f75df574-8xk2p"); // kube-system, distroless

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run kubectl(const DemoClusterProcess &cluster, const QStringList &arguments,
            const QByteArray &input = {}) {
    QProcess process;
    process.start(QStringLiteral("kubectl"),
                  QStringList{QStringLiteral("--kubeconfig"), cluster.kubeconfigPath()} +
                      arguments);
    if (!process.waitForStarted(30000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool processExists(qint64 pid) {
    // A zombie still has its /proc entry; only a reaped process is really gone.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// kubectl under a pseudo-terminal of our own (kubectl keeps a TTY only on a terminal).
class TerminalKubectl {
public:
    TerminalKubectl(const DemoClusterProcess &cluster, const QStringList &arguments, int rows,
                    int columns) {
        QList<QByteArray> args{
            QStandardPaths::findExecutable(QStringLiteral("kubectl")).toLocal8Bit(), "--kubeconfig",
            cluster.kubeconfigPath().toLocal8Bit()};
        for (const QString &a : arguments)
            args.append(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        winsize size{};
        size.ws_row = (unsigned short)rows;
        size.ws_col = (unsigned short)columns;
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (m_master >= 0)
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~TerminalKubectl() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    [[nodiscard]] bool started() const { return m_pid > 0 && m_master >= 0; }
    void type(const QByteArray &keys) {
        [[maybe_unused]] const auto n = ::write(m_master, keys.constData(), size_t(keys.size()));
    }
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = (unsigned short)rows;
        size.ws_col = (unsigned short)columns;
        ::ioctl(m_master, TIOCSWINSZ, &size); // the kernel tells kubectl (SIGWINCH)
    }
    // Reads until `text` has been seen after what was read before; false after the timeout.
    bool waitFor(const QByteArray &text, int timeoutMs = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const qsizetype at = m_screen.indexOf(text, m_seen);
            if (at >= 0) {
                m_seen = at + text.size();
                return true;
            }
            pollfd p{m_master, POLLIN, 0};
            ::poll(&p, 1, 100);
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_screen.append(buffer, n);
            else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                ::usleep(10000); // the terminal is closed: only what was read counts
        }
        return false;
    }
    // kubectl's exit code, or -1 when it did not end in time.
    int waitForExit(int timeoutMs = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            char buffer[4096];
            while (::read(m_master, buffer, sizeof buffer) > 0) {
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(20000);
        }
        return -1;
    }
    [[nodiscard]] QByteArray screen() const { return m_screen; }

private:
    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_screen;
    qsizetype m_seen = 0;
};

} // namespace

class TestDemoClusterExec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY2(m_cluster.isRunning(), qPrintable(m_cluster.errorString()));
    }

    // Without a terminal stdout and stderr stay apart and the exit code comes back; a command
    // that does not exist, or any command in an image without a shell, fails with the
    // runtime's words and a nonzero exit.
    void execRunsTheCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err"); // contained in kubectl's stderr
        const QStringList web{QStringLiteral("exec"), webPod, QStringLiteral("--")};
        QTest::newRow("arithmetic") << web + QStringList{"sh", "-c", "echo $((6*7))"}
                                    << QByteArray() << 0 << QByteArray("42\n") << QByteArray();
        QTest::newRow("stderr apart")
            << web + QStringList{"sh", "-c", "echo out; echo oops >&2"} << QByteArray() << 0
            << QByteArray("out\n") << QByteArray("oops");
        QTest::newRow("exit code")
            << web + QStringList{"sh", "-c", "echo bye; exit 3"} << QByteArray() << 3
            << QByteArray("bye\n") << QByteArray("exit code 3");
        QTest::newRow("stdin")
            << QStringList{"exec", "-i", webPod, "--", "sh", "-c", "tr a-z A-Z; echo done"}
            << QByteArray("hello\nworld\n") << 0 << QByteArray("HELLO\nWORLD\ndone\n")
            << QByteArray();
        QTest::newRow("no such program")
            << web + QStringList{"no-such-program-here"} << QByteArray() << 1 << QByteArray()
            << QByteArray("exec: \"no-such-program-here\": executable file not found in $PATH");
        QTest::newRow("no shell in the image")
            << QStringList{"exec", "-n", "kube-system", noShellPod, "--", "sh", "-c", "true"}
            << QByteArray() << 1 << QByteArray()
            << QByteArray("exec: \"sh\": executable file not found in $PATH");
        QTest::newRow("not a container of the pod")
            << QStringList{"exec", webPod, "-c", "sidecar", "--", "true"} << QByteArray() << 1
            << QByteArray()
            << QByteArray("container sidecar is not valid for pod " + webPod.toLatin1());
    }
    void execRunsTheCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Run run = kubectl(m_cluster, arguments, input);
        QVERIFY2(
            run.exitCode == exitCode,
            qPrintable(
                QStringLiteral("exit %1: %2").arg(run.exitCode).arg(QString::fromUtf8(run.err))));
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.contains(err), run.err.constData());
    }

    // Each pod has a working directory of its own that keeps what was written there.
    void podsHaveTheirOwnDirectory() {
        const Run write =
            kubectl(m_cluster, {"exec", webPod, "--", "sh", "-c", "echo kept > note.txt && pwd"});
        QVERIFY2(write.exitCode == 0, write.err.constData());
        const QByteArray dir = write.out.trimmed();
        QVERIFY2(dir.endsWith("/default/" + webPod.toLatin1()), dir.constData());
        const Run again = kubectl(m_cluster, {"exec", webPod, "--", "cat", "note.txt"});
        QCOMPARE(again.out, QByteArray("kept\n"));
        const Run other =
            kubectl(m_cluster, {"exec", "-n", "staging", "web-frontend-5b6c7d8e9-s1t2u", "--", "sh",
                                "-c", "pwd; ls"});
        QVERIFY2(other.exitCode == 0, other.err.constData());
        QVERIFY2(!other.out.contains("note.txt"), other.out.constData());
        QVERIFY(!other.out.startsWith(dir + '\n'));
    }

    // With -it the shell runs on a terminal of the client's size, follows its resizes, and
    // its exit code is kubectl's.
    void terminalFollowsItsSize() {
        TerminalKubectl terminal(m_cluster, {"exec", "-it", webPod, "--", "sh"}, 33, 101);
        QVERIFY(terminal.started());
        terminal.type("stty size; tty\r");
        QVERIFY2(terminal.waitFor("33 101"), terminal.screen().constData());
        QVERIFY2(terminal.waitFor("/dev/pts/"), terminal.screen().constData());
        terminal.resize(40, 120);
        // The resize travels separately from the keys: ask until the new size shows.
        bool resized = false;
        for (int i = 0; i < 20 && !resized; ++i) {
            terminal.type("stty size\r");
            resized = terminal.waitFor("40 120", 1000);
        }
        QVERIFY2(resized, terminal.screen().constData());
        terminal.type("exit 3\r");
        QCOMPARE(terminal.waitForExit(), 3);
    }

    // A command ends with the kubectl that started it, even one killed outright, and with the
    // server; the server's scratch directories go with it.
    void noCommandOutlivesItsClient() {
        QProcess first;
        first.start(QStringLiteral("kubectl"),
                    {"--kubeconfig", m_cluster.kubeconfigPath(), "exec", webPod, "--", "sh", "-c",
                     "echo $$; exec sleep 600"});
        QVERIFY(first.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), 60000);
        const qint64 pid = first.readLine().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(processExists(pid));
        first.kill(); // SIGKILL: kubectl says nothing, its connection just drops
        first.waitForFinished(10000);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 30000);

        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QProcess second;
        second.start(QStringLiteral("kubectl"),
                     {"--kubeconfig", cluster.kubeconfigPath(), "exec", webPod, "--", "sh", "-c",
                      "echo $$; pwd; exec sleep 600"});
        QVERIFY(second.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(second.canReadLine(), 60000);
        const qint64 other = second.readLine().trimmed().toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(second.canReadLine(), 30000);
        const QString dir = QString::fromUtf8(second.readLine().trimmed());
        QVERIFY(processExists(other));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(cluster.stop(), 0);
        QVERIFY(!processExists(other));
        QVERIFY2(!QFileInfo::exists(QFileInfo(dir).absolutePath()), qPrintable(dir));
        QVERIFY(second.waitForFinished(30000)); // kubectl is not left waiting either
    }

private:
    DemoClusterProcess m_cluster;
};

QTEST_GUILESS_MAIN(TestDemoClusterExec)
#include "tst_demo_cluster_exec.moc"
