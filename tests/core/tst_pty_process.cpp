// A program under a pseudo-terminal: its output, the terminal's size as the program sees it,
// its exit, and that nothing of it is left once it is ended or its owner is gone.

#include "terminal/pty_process.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList sh(const QString &script) {
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script};
}

// Collects everything the program writes.
struct Collector {
    explicit Collector(PtyProcess &p) {
        QObject::connect(&p, &PtyProcess::output, &p, [this](const QByteArray &b) {
            bytes += b;
            largestChunk = std::max(largestChunk, b.size());
        });
    }
    QByteArray bytes;
    qsizetype largestChunk = 0;
};

// The process is gone and reaped: not even a zombie answers to its pid.
bool processGone(pid_t pid) {
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

} // namespace

class TestPtyProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outputArrivesUnderTheTerminal();
    void exitIsReportedOnce_data();
    void exitIsReportedOnce();
    void sizeFollowsResize();
    void terminateEndsTheProcessGroup();
    void terminateKillsWhatIgnoresIt();
    void destructorReapsTheChild();
    void floodIsReadInBoundedChunks();
    void onlyTheTerminalIsInherited();
    void sessionJoinsProcessAndScreen();
};

void TestPtyProcess::outputArrivesUnderTheTerminal() {
    PtyProcess p;
    Collector out(p);
    QSignalSpy finished(&p, &PtyProcess::finished);
    QVERIFY(p.start(sh(QStringLiteral("printf '%s|' \"$TERM\"; [ -t 0 ] && [ -t 1 ] && echo tty")),
                    80, 24));
    QVERIFY(p.isRunning());
    QTRY_COMPARE(finished.count(), 1);
    // The terminal turns \n into \r\n: this went through a real PTY.
    QCOMPARE(out.bytes, QByteArray("xterm-256color|tty\r\n"));
    QVERIFY(!p.isRunning());
    QVERIFY(processGone(p.pid()));
}

void TestPtyProcess::exitIsReportedOnce_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("crashed");
    QTest::newRow("success") << sh(QStringLiteral("exit 0")) << 0 << false;
    QTest::newRow("failure code") << sh(QStringLiteral("exit 42")) << 42 << false;
    QTest::newRow("killed by a signal")
        << sh(QStringLiteral("kill -TERM $$")) << int(SIGTERM) << true;
    QTest::newRow("program not found")
        << QStringList{QStringLiteral("quillmar-no-such-program")} << 127 << false;
}

void TestPtyProcess::exitIsReportedOnce() {
    QFETCH(QStringList, argv);
    PtyProcess p;
    QSignalSpy finished(&p, &PtyProcess::finished);
    QVERIFY(p.start(argv, 80, 24));
    QTRY_COMPARE(finished.count(), 1);
    QTEST(finished.first().at(0).toInt(), "code");
    QTEST(finished.first().at(1).toBool(), "crashed");
    p.terminate(); // too late: nothing to do, nothing reported again
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!p.start(argv, 80, 24)); // one start per object
}

void TestPtyProcess::sizeFollowsResize() {
    PtyProcess p;
    Collector out(p);
    QSignalSpy finished(&p, &PtyProcess::finished);
    QVERIFY(p.start(sh(QStringLiteral("stty size; read x; stty size")), 80, 24));
    QTRY_VERIFY(out.bytes.contains("24 80\r\n"));
    p.resize(132, 40);
    p.write("\n");
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(out.bytes.endsWith("40 132\r\n"), out.bytes);
}

void TestPtyProcess::terminateEndsTheProcessGroup() {
    PtyProcess p;
    Collector out(p);
    QSignalSpy finished(&p, &PtyProcess::finished);
    // A grandchild too: it must not outlive the terminal.
    QVERIFY(p.start(sh(QStringLiteral("sleep 1000 & echo \"bg=$!\"; sleep 1000")), 80, 24));
    QTRY_VERIFY(out.bytes.contains("\r\n"));
    const pid_t background = out.bytes.mid(3).trimmed().toInt();
    QVERIFY(background > 0);
    const pid_t pid = p.pid();
    p.terminate();
    QVERIFY(p.isRunning()); // terminate() never waits
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toBool(), true);
    QCOMPARE(finished.first().at(0).toInt(), int(SIGHUP));
    QVERIFY(processGone(pid));
    QCOMPARE(::waitpid(pid, nullptr, WNOHANG), -1); // already reaped
    // The orphaned background sleep is reaped by whoever adopts it: wait for that.
    QTRY_VERIFY(processGone(background));
}

void TestPtyProcess::terminateKillsWhatIgnoresIt() {
    PtyProcess p;
    Collector out(p);
    p.setKillGraceMs(200);
    QSignalSpy finished(&p, &PtyProcess::finished);
    QVERIFY(p.start(sh(QStringLiteral("trap '' HUP TERM; echo ready; while :; do sleep 1; done")),
                    80, 24));
    QTRY_VERIFY(out.bytes.contains("ready"));
    const pid_t pid = p.pid();
    p.terminate();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toInt(), int(SIGKILL));
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(processGone(pid));
}

void TestPtyProcess::destructorReapsTheChild() {
    auto p = std::make_unique<PtyProcess>();
    Collector out(*p);
    QVERIFY(p->start(sh(QStringLiteral("trap '' HUP TERM; echo ready; sleep 1000")), 80, 24));
    QTRY_VERIFY(out.bytes.contains("ready"));
    const pid_t pid = p->pid();
    QVERIFY(!processGone(pid));
    p.reset();
    // Reaped by the destructor: no zombie and no child of ours left.
    QVERIFY(processGone(pid));
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
}

void TestPtyProcess::floodIsReadInBoundedChunks() {
    PtyProcess p;
    Collector out(p);
    p.setReadChunkLimit(4096);
    qsizetype atFinish = -1;
    connect(&p, &PtyProcess::finished, this, [&] { atFinish = out.bytes.size(); });
    QVERIFY(p.start(sh(QStringLiteral("head -c 1000000 /dev/zero")), 80, 24));
    QTRY_VERIFY(atFinish >= 0);
    // All of it, before the end is reported, never more than the bound per turn.
    QCOMPARE(atFinish, qsizetype(1000000));
    QVERIFY(out.largestChunk <= 4096);
}

void TestPtyProcess::onlyTheTerminalIsInherited() {
    // A file of ours without close-on-exec must not reach the program either.
    const int leaky = ::open("/dev/null", O_RDONLY);
    QVERIFY(leaky >= 0);
    PtyProcess p;
    Collector out(p);
    QVERIFY(p.start(sh(QStringLiteral("echo ready; exec sleep 1000")), 80, 24));
    QTRY_VERIFY(out.bytes.contains("ready"));
    // After the exec the pid is sleep's: its open files are only the terminal on 0, 1 and 2.
    QTRY_COMPARE(QDir(QStringLiteral("/proc/%1/fd").arg(p.pid()))
                     .entryList(QDir::Files | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    ::close(leaky);
}

void TestPtyProcess::sessionJoinsProcessAndScreen() {
    TerminalSession session(sh(QStringLiteral("stty size; read line; echo \"got $line\"; exit 3")));
    QSignalSpy changed(&session, &TerminalSession::changed);
    session.resize(50, 10);
    QVERIFY(session.start());
    QVERIFY(session.isRunning());
    QTRY_COMPARE(session.screen()->screenLine(0).text(), QStringLiteral("10 50"));
    session.screen()->sendText(QStringLiteral("hi"));
    session.screen()->sendKey(TerminalScreen::Key::Enter);
    QTRY_VERIFY(session.hasEnded());
    QCOMPARE(session.screen()->screenLine(1).text(), QStringLiteral("hi"));
    QCOMPARE(session.screen()->screenLine(2).text(), QStringLiteral("got hi"));
    QCOMPARE(session.exitCode(), 3);
    QVERIFY(!session.crashed());
    QCOMPARE(session.exitText(), QStringLiteral("Process exited with code 3"));
    QVERIFY(changed.count() >= 2);

    TerminalSession missing(QStringList{});
    QSignalSpy missingFinished(&missing, &TerminalSession::finished);
    QVERIFY(!missing.start());
    QVERIFY(missing.hasEnded());
    QCOMPARE(missingFinished.count(), 1);
    QVERIFY(missing.exitText().startsWith(QStringLiteral("Could not start")));
}

QTEST_GUILESS_MAIN(TestPtyProcess)
#include "tst_pty_process.moc"
