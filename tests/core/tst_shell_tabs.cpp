// The terminal tabs: which tab is current as tabs open and close, a closed tab's program ended
// and reaped, every program ended with the list, and a pod shell with a hostile name never made.

#include "terminal/pty_process.h"
#include "terminal/shell_tabs.h"
#include "terminal/terminal_session.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// A program that runs until it is ended.
TerminalSession *sleeper() {
    return new TerminalSession(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec sleep 600")});
}

bool processExists(qint64 pid) {
    // A zombie keeps its /proc entry: only a reaped child is gone.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestShellTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void currentAfterClose_data();
    void currentAfterClose();
    void closingEndsTheProgram();
    void theListEndsEveryProgram();
    void hostilePodNameOpensNothing();
};

void TestShellTabs::currentAfterClose_data() {
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("expected");

    QTest::newRow("current last closed: the one to its left") << 3 << 2 << 2 << 1;
    QTest::newRow("current first closed: the next one") << 3 << 0 << 0 << 0;
    QTest::newRow("current in the middle closed: the next one") << 3 << 1 << 1 << 1;
    QTest::newRow("one left of the current: the same tab") << 3 << 2 << 0 << 1;
    QTest::newRow("one right of the current: unchanged") << 3 << 0 << 2 << 0;
    QTest::newRow("the only tab: none") << 1 << 0 << 0 << -1;
    QTest::newRow("no such tab: unchanged") << 2 << 1 << 5 << 1;
}

void TestShellTabs::currentAfterClose() {
    QFETCH(int, tabs);
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(int, expected);

    ShellTabs list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList titles;
    for (int i = 0; i < tabs; ++i) {
        titles << QStringLiteral("tab %1").arg(i);
        QCOMPARE(list.openSession(sleeper(), titles.last()), i);
        QCOMPARE(list.currentIndex(), i); // a new tab is current
    }
    list.setCurrentIndex(current);
    list.close(closed);
    if (closed < tabs)
        titles.removeAt(closed);
    QCOMPARE(list.currentIndex(), expected);
    QCOMPARE(list.currentSession() != nullptr, expected >= 0);
    if (expected >= 0)
        QCOMPARE(list.data(list.index(expected), ShellTabs::TitleRole).toString(),
                 titles.at(expected));
}

void TestShellTabs::closingEndsTheProgram() {
    ShellTabs list;
    list.openSession(sleeper(), QStringLiteral("a"));
    list.openSession(sleeper(), QStringLiteral("b"));
    for (int row = 0; row < 2; ++row)
        QVERIFY(list.sessionAt(row)->start());
    const qint64 first = list.sessionAt(0)->process()->pid();
    const qint64 second = list.sessionAt(1)->process()->pid();
    QVERIFY(processExists(first) && processExists(second));

    QPointer<TerminalSession> closed = list.sessionAt(0);
    list.close(0);
    QCOMPARE(list.count(), 1);
    QTRY_VERIFY(closed.isNull()); // deleted once the event loop turns
    QVERIFY(!processExists(first));
    QVERIFY(processExists(second)); // the other tab's program goes on
    QCOMPARE(list.data(list.index(0), ShellTabs::TitleRole).toString(), QStringLiteral("b"));
}

void TestShellTabs::theListEndsEveryProgram() {
    QList<qint64> pids;
    {
        auto list = std::make_unique<ShellTabs>();
        for (int i = 0; i < 3; ++i) {
            list->openSession(sleeper(), QString::number(i));
            QVERIFY(list->sessionAt(i)->start());
            pids << list->sessionAt(i)->process()->pid();
        }
        // One closed just before the end, its deletion still pending: it goes too.
        list->close(1);
    }
    for (const qint64 pid : pids)
        QVERIFY2(!processExists(pid), qPrintable(QString::number(pid)));

    ShellTabs list;
    list.openSession(sleeper(), QStringLiteral("x"));
    QVERIFY(list.sessionAt(0)->start());
    const qint64 pid = list.sessionAt(0)->process()->pid();
    list.closeAll();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.currentIndex(), -1);
    QTRY_VERIFY(!processExists(pid));
}

void TestShellTabs::hostilePodNameOpensNothing() {
    ShellTabs list;
    PodShellTarget target;
    target.ns = QStringLiteral("dev");
    for (const QString &pod : {QStringLiteral("--all"), QStringLiteral("../x"), QString()}) {
        target.pod = pod;
        QVERIFY_THROWS_EXCEPTION(std::exception, list.openPodShell(target));
    }
    QCOMPARE(list.count(), 0);

    target.pod = QStringLiteral("web-1");
    target.container = QStringLiteral("app");
    QCOMPARE(list.openPodShell(target), 0);
    QCOMPARE(list.data(list.index(0), ShellTabs::TitleRole).toString(),
             QStringLiteral("web-1 · app"));
    QVERIFY(!list.sessionAt(0)->isRunning()); // its view starts it once it has its size
}

QTEST_GUILESS_MAIN(TestShellTabs)
#include "tst_shell_tabs.moc"
