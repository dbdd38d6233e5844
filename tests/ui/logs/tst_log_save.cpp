// Saving the shown logs: what is written (as shown or whole, current or checkpoint), where it is
// proposed, the snack bars, and that a failed write leaves an existing file as it was.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "logs/log_saver.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

using quillmar::test::kEmptyList;
using quillmar::test::makePod;
const QByteArray kLogs = "10:00:01 INFO starting\n10:00:02 ERROR disk full\n\nplain line\n";
// An end of bracketed paste, a title change by OSC and a right-to-left override, CR LF ends.
const QByteArray kHostileLogs = "10:00:01 INFO \x1b[201~ok\r\n"
                                "10:00:02 ERROR \x1b]0;t\x07"
                                "bad\xE2\x80\xAE"
                                "evil\r\n";

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// While alive, files of this process cannot grow beyond `bytes`: a write past it fails as a full
// disk would (SIGXFSZ ignored, so the write returns an error instead of ending the test).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestLogSave : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QTemporaryDir> m_outDir;
    std::unique_ptr<AppProvider> m_provider;
    std::unique_ptr<HomeScreenState> m_state;
    std::unique_ptr<QSignalSpy> m_snackBars;

    QString out(const QString &name) const { return m_outDir->filePath(name); }
    QStringList snackBars() const {
        QStringList texts;
        for (const QList<QVariant> &args : *m_snackBars)
            texts << args[0].toString() + u'|' + args[1].toString();
        return texts;
    }
    void save() { QCoro::waitFor(m_state->logSession()->saveLogsFlow()); }

private Q_SLOTS:
    void init() {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        m_kubectl->respond({"logs", "web-1"}, kLogs);
        m_workDir = std::make_unique<QTemporaryDir>();
        m_outDir = std::make_unique<QTemporaryDir>();
        m_provider = quillmar::test::oneClusterProvider(*m_workDir);
        QVERIFY(m_provider);
        m_state = std::make_unique<HomeScreenState>();
        m_state->setProvider(m_provider.get());
        m_state->logSession()->setClock(
            [] { return QDateTime(QDate(2024, 3, 4), QTime(9, 5, 3)); });
        m_snackBars = std::make_unique<QSignalSpy>(m_state.get(), &HomeScreenState::snackBar);
        m_state->selectPod(makePod(QStringLiteral("web-1")));
        QTRY_VERIFY(m_state->logs().has_value() && !m_state->isLoadingLogs());
    }

    void cleanup() {
        m_snackBars.reset();
        m_state.reset();
        m_provider.reset();
        m_kubectl.reset();
        m_outDir.reset();
        m_workDir.reset();
    }

    void writesShownOrWhole_data() {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QByteArray>("expected");
        // The starting levels (DEBUG, ERROR, FAIL) show only the error line.
        QTest::newRow("as shown") << false << false << QByteArray("10:00:02 ERROR disk full");
        QTest::newRow("whole") << true << false << kLogs;
        QTest::newRow("as shown, newest first")
            << false << true << QByteArray("10:00:02 ERROR disk full");
        QTest::newRow("whole ignores the order") << true << true << kLogs;
    }

    void writesShownOrWhole() {
        QFETCH(bool, whole);
        QFETCH(bool, newestFirst);
        QFETCH(QByteArray, expected);
        if (newestFirst)
            m_state->logView()->toggleNewestFirst();
        const QString path = out(QStringLiteral("web.log"));
        m_state->logSession()->logSaver()->scriptSave(path, whole ? LogSaver::Form::Whole
                                                                  : LogSaver::Form::Shown);
        save();
        QCOMPARE(readAll(path), expected);
        QCOMPARE(snackBars(), QStringList{QStringLiteral("Logs saved to ") + path + "|success"});
        QCOMPARE(QDir(m_outDir->path()).entryList(QDir::Files), QStringList{"web.log"});
    }

    void shownOrderAndAllLevels() {
        for (const char *level : {"info", "warning"})
            m_state->logView()->toggleLogLevel(QString::fromLatin1(level));
        m_state->logView()->toggleNewestFirst();
        const QString path = out(QStringLiteral("all.log"));
        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Shown);
        save();
        QCOMPARE(readAll(path),
                 QByteArray("\nplain line\n\n10:00:02 ERROR disk full\n10:00:01 INFO starting"));
    }

    // A checkpoint's text is saved while its tab is shown; the current tab is empty then.
    void savesTheCheckpointShown() {
        m_state->createCheckpoint();
        m_state->logSession()->logSaver()->scriptSave(out(QStringLiteral("none.log")),
                                                      LogSaver::Form::Whole);
        save(); // "Current" right after the checkpoint: nothing to save, no dialog
        QCOMPARE(m_state->logSession()->logSaver()->requestCount(), 0);
        QVERIFY(!QFile::exists(out(QStringLiteral("none.log"))));
        QCOMPARE(snackBars(), QStringList{"No logs to save|warning"});

        m_state->checkpoints()->select(0);
        save(); // the scripted answer above is still waiting
        QCOMPARE(readAll(out(QStringLiteral("none.log"))), kLogs);
    }

    void proposesPodAndTime() {
        QCOMPARE(m_state->logSession()->defaultLogFileName(),
                 QStringLiteral("web-1-20240304-090503.log"));
        m_state->logSession()->logSaver()->scriptCancel();
        save();
        QCOMPARE(m_state->logSession()->logSaver()->requestCount(), 1);
        QCOMPARE(QFileInfo(m_state->logSession()->logSaver()->lastSuggestedPath()).fileName(),
                 QStringLiteral("web-1-20240304-090503.log"));
        QVERIFY(QFileInfo(QFileInfo(m_state->logSession()->logSaver()->lastSuggestedPath()).path())
                    .isDir());
        QVERIFY(snackBars().isEmpty()); // cancelled: nothing written, nothing said
        QVERIFY(QDir(m_outDir->path()).isEmpty());
    }

    // Shown and whole leave out what a terminal would act on; raw keeps the text as fetched.
    void formsOfHostileText_data() {
        QTest::addColumn<LogSaver::Form>("form");
        QTest::addColumn<QByteArray>("expected");
        // The starting levels show the ERROR line only.
        QTest::newRow("as shown") << LogSaver::Form::Shown << QByteArray("10:00:02 ERROR badevil");
        QTest::newRow("whole") << LogSaver::Form::Whole
                               << QByteArray("10:00:01 INFO ok\r\n10:00:02 ERROR badevil\r\n");
        QTest::newRow("raw") << LogSaver::Form::Raw << kHostileLogs;
    }

    void formsOfHostileText() {
        QFETCH(LogSaver::Form, form);
        QFETCH(QByteArray, expected);
        m_kubectl->respond({"logs", "web-2"}, kHostileLogs);
        m_state->selectPod(makePod(QStringLiteral("web-2")));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        const QString path = out(QStringLiteral("web-2.log"));
        m_state->logSession()->logSaver()->scriptSave(path, form);
        save();
        QCOMPARE(readAll(path), expected);
    }

    // An existing file is replaced only when the user said so (the dialog asks).
    void existingFileIsReplacedOnlyWhenAgreed() {
        const QString path = out(QStringLiteral("web.log"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
        old.close();
        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Whole);
        save();
        QCOMPARE(readAll(path), QByteArray("old content\n"));
        QCOMPARE(snackBars(), QStringList{"Not saved: " + path + " exists already|warning"});

        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Whole, true);
        save();
        QCOMPARE(readAll(path), kLogs);
        QCOMPARE(snackBars().last(), "Logs saved to " + path + "|success");
    }

    // Whatever the pod's name holds, the proposed file is one safe name in the proposed folder.
    void proposedNameIsSafe_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "db.v2-0"
                               << "db.v2-0";
        QTest::newRow("climbing path") << "../../../../tmp/x/owned"
                                       << "tmp_x_owned";
        QTest::newRow("option-like") << "--all"
                                     << "all";
        QTest::newRow("hidden") << ".bashrc"
                                << "bashrc";
        QTest::newRow("dots inside") << "a..b...c"
                                     << "a.b.c";
        QTest::newRow("separators") << "a/b\\c"
                                    << "a_b_c";
        QTest::newRow("controls and bidi") << QStringLiteral("x\n\x1b[0m\u202Eexe") << "x_0m_exe";
        QTest::newRow("nothing usable") << QStringLiteral("\u540D\u524D/..") << "logs";
        QTest::newRow("long") << QString(300, u'a') << QString(LogSaver::kMaxFileNamePart, u'a');
    }

    void proposedNameIsSafe() {
        QFETCH(QString, pod);
        QFETCH(QString, name);
        m_kubectl->respond({"logs"}, kLogs);
        m_state->selectPod(makePod(pod));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QCOMPARE(m_state->logSession()->defaultLogFileName(),
                 name + QStringLiteral("-20240304-090503.log"));
        QCOMPARE(LogSaver::safeFileNamePart(pod), name);
        m_state->logSession()->logSaver()->scriptCancel();
        save();
        const QFileInfo suggested(m_state->logSession()->logSaver()->lastSuggestedPath());
        QCOMPARE(suggested.fileName(), m_state->logSession()->defaultLogFileName());
        QCOMPARE(suggested.absolutePath(), QFileInfo(LogSaver::defaultFolder()).absoluteFilePath());
    }

    void failureSaysWhy_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing folder") << QStringLiteral("no/such/dir/a.log") << QString();
        QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("is a folder");
        QTest::newRow("below a file") << QStringLiteral("file.txt/a.log") << QString();
    }

    void failureSaysWhy() {
        QFETCH(QString, target);
        QFETCH(QString, why);
        QVERIFY(QDir(m_outDir->path()).mkdir(QStringLiteral("sub")));
        QFile file(out(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_state->logSession()->logSaver()->scriptSave(out(target), LogSaver::Form::Whole);
        save();
        const QStringList said = snackBars();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith(QStringLiteral("Failed to save logs: ")), qPrintable(said[0]));
        QVERIFY2(said[0].endsWith(QStringLiteral("|error")), qPrintable(said[0]));
        // A reason follows the prefix.
        QVERIFY(said[0].size() > QStringLiteral("Failed to save logs: |error").size());
        if (!why.isEmpty())
            QVERIFY2(said[0].contains(why), qPrintable(said[0]));
        QCOMPARE(readAll(out(QStringLiteral("file.txt"))), QByteArray());
    }

    // The write fails half way (the file size limit stands in for a full disk): the existing
    // file keeps its old content, no temporary file is left beside it, and the reason is said.
    void failedWriteLeavesTheOldFile() {
        const QString path = out(QStringLiteral("web.log"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
        old.close();
        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Whole, true);
        {
            FileSizeLimit limit(16); // the logs are longer than this
            QVERIFY(limit.ok());
            save();
        }
        QCOMPARE(readAll(path), QByteArray("old content\n"));
        QCOMPARE(QDir(m_outDir->path()).entryList(QDir::Files), QStringList{"web.log"});
        const QStringList said = snackBars();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith(QStringLiteral("Failed to save logs: ")), qPrintable(said[0]));

        // Without the limit the same save replaces the file.
        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Whole, true);
        save();
        QCOMPARE(readAll(path), kLogs);
    }
};

QTEST_GUILESS_MAIN(TestLogSave)
#include "tst_log_save.moc"
