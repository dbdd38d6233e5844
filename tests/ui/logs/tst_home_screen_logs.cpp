// The home screen's log viewer, checkpoints and pod deletion against the fake kubectl, with an
// injected clock and random source.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "platform/clipboard.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using quillmar::test::kEmptyList;
using quillmar::test::makePod;

// The state is "Running" even for init containers. What the tests vary is the restart count, which
// decides whether previous logs are offered, and the init flag.
ContainerInfo container(const QString &name, qint64 restarts = 0, bool init = false) {
    ContainerInfo c;
    c.name = name;
    c.restarts = restarts;
    c.init = init;
    c.state = QStringLiteral("Running");
    return c;
}

// A pod with an init container and two app containers; "envoy" is its default.
Pod sidecarPod() {
    // The four restarts sit on "api" while the default, "envoy", has none, so a test must switch
    // containers before previous logs become available. The pod's own count of 4 is the sum over
    // its containers.
    Pod pod = makePod(QStringLiteral("api-1"));
    pod.containers = {container(QStringLiteral("setup"), 0, true),
                      container(QStringLiteral("api"), 4), container(QStringLiteral("envoy"))};
    pod.defaultContainer = QStringLiteral("envoy");
    pod.restarts = 4;
    return pod;
}

// Compares just the end of each recorded command, so callers can leave out the leading
// --kubeconfig pair. With 10 recorded arguments and a tail of 8, mid(2) yields the last 8, which
// must match in content and order. The size check comes first so that a command shorter than the
// tail is skipped instead of giving mid a negative start.
bool hasCall(const QList<QStringList> &calls, const QStringList &argvTail) {
    return std::any_of(calls.begin(), calls.end(), [&](const QStringList &argv) {
        return argv.size() >= argvTail.size() &&
               argv.mid(argv.size() - argvTail.size()) == argvTail;
    });
}

// Keeps the list's own order, so comparing the result checks the position of each checkpoint as
// well as its name.
QStringList checkpointNames(const HomeScreenState &state) {
    QStringList names;
    for (int i = 0; i < state.checkpoints()->count(); ++i)
        names << state.checkpoints()->at(i).name;
    return names;
}

} // namespace

// Drives one HomeScreenState through its log session, view settings, checkpoint list and deletion
// part, and checks three things: the values they hold, how often each signal fires, and the exact
// kubectl commands recorded by the fake. Each test scripts the fake's answers first, then selects
// a pod or awaits a fetch, then compares. The fixture is rebuilt around every test and every data
// row, so no selection, checkpoint or recorded call carries over.
class TestHomeScreenLogs : public QObject {
    Q_OBJECT

private:
    // The fixture is held in pointers so that a test can replace the fake or destroy the screen
    // midway, and cleanup can choose the order in which the parts go.
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QTemporaryDir> m_documentsDir;
    std::unique_ptr<AppProvider> m_provider;
    std::unique_ptr<HomeScreenState> m_state;
    // The time reported by the injected clock. The clock reads this field at each call, so
    // assigning to it is enough to move time for the next checkpoint.
    QDateTime m_now;

    // A fresh fake (the first matching rule wins, so a new answer for the same words needs one).
    void rescript() {
        // The old fake is destroyed before the new one is built. Assignment alone would construct
        // the new one first and run the old one's destructor afterwards, while the new one is
        // already in use.
        m_kubectl.reset();
        m_kubectl = std::make_unique<FakeKubectl>();
        // Empty namespace and pod lists are scripted each time because a successful deletion
        // reloads the pods, also in tests that replace the fake midway.
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
    }

    // Selects the pod and waits until its fetch has stored its text.
    void selectAndLoad(const Pod &pod) {
        // The wait works because selecting a pod turns the loading flag on before returning;
        // otherwise it would end at once with no text. A timeout here returns from this helper
        // alone, so the calling test goes on to its next check.
        m_state->selectPod(pod);
        QTRY_VERIFY(!m_state->isLoadingLogs());
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. A failed check here
    // keeps that test from running.
    void init() {
        // The fake has to be in place before the provider is built, so that kubectl calls made
        // during setup reach it.
        rescript();
        m_workDir = std::make_unique<QTemporaryDir>();
        m_documentsDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_workDir->isValid() && m_documentsDir->isValid());
        // The single cluster's path comes back in the tests as the --kubeconfig argument of the
        // recorded commands.
        m_provider = quillmar::test::providerWithConfig(
            m_workDir->path(), m_documentsDir->path(),
            "kube-configs:\n  - name: \"alpha\"\n    path: \"/k/alpha.cfg\"\n");
        QVERIFY(m_provider && m_provider->currentConfig());
        m_state = std::make_unique<HomeScreenState>();
        m_state->setProvider(m_provider.get());
        // The one-digit month, day, hour, minute and second show zero padding in checkpoint names
        // and timestamps, and the 120 milliseconds appear in the timestamp but not in the name.
        m_now = QDateTime(QDate(2024, 3, 4), QTime(9, 5, 3, 120));
        m_state->logSession()->setClock([this] { return m_now; });
        // Comes last so that calls recorded during setup don't count in tests that compare the
        // number of calls or look at the first one.
        m_kubectl->clearCalls();
    }

    void cleanup() {
        // The state goes first because it was given a plain pointer to the provider. Tests that
        // already destroyed the state are fine here, since resetting an empty unique_ptr does
        // nothing.
        m_state.reset();
        m_provider.reset();
        m_kubectl.reset();
        m_workDir.reset();
        m_documentsDir.reset();
    }

    void startingValues() {
        QVERIFY(!m_state->selectedPod());
        // Absent logs differ from empty ones: absent means nothing is stored for a pod, while an
        // empty string is what a checkpoint leaves behind. Both display the same placeholder.
        QVERIFY(!m_state->logs());
        // "info" and "warning" start switched off. Tests that compare filtered text therefore use
        // lines containing ERROR, which pass the default filter.
        QCOMPARE(m_state->logView()->selectedLogLevels(), (QStringList{"debug", "error", "fail"}));
        QCOMPARE(m_state->logView()->logFontSize(), 11.0);
        QVERIFY(!m_state->logView()->newestFirst());
        QCOMPARE(m_state->checkpoints()->count(), 0);
        // Index -1 stands for the "Current" tab; checkpoints count from 0.
        QCOMPARE(m_state->checkpoints()->selectedIndex(), -1);
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("No logs available"));
    }

    // From 11: three steps down reach 8 and a fourth changes nothing; nine up reach 20. Only
    // the font size notifies: nothing else on screen depends on it.
    void fontSizeStaysWithinBounds() {
        LogViewSettings *view = m_state->logView();
        QSignalSpy spy(view, &LogViewSettings::fontSizeChanged);
        QSignalSpy others(m_state.get(), &HomeScreenState::changed);
        QSignalSpy levels(view, &LogViewSettings::levelsChanged);
        // The values go 11, 10, 9, 8, and the fourth call stays at 8 without a signal, hence three
        // notifications for four calls.
        for (int i = 0; i < 4; ++i)
            view->decreaseFontSize();
        QCOMPARE(view->logFontSize(), 8.0);
        QCOMPARE(spy.count(), 3);
        spy.clear();
        // Starting from 8, twelve steps reach 20 and the thirteenth is ignored, so twelve signals
        // are expected. The spy was cleared to keep the three from the way down out of this count.
        for (int i = 0; i < 13; ++i)
            view->increaseFontSize();
        QCOMPARE(view->logFontSize(), 20.0);
        QCOMPARE(spy.count(), 12);
        QCOMPARE(others.count(), 0);
        QCOMPARE(levels.count(), 0);
    }

    void levelsToggleInInsertionOrder() {
        LogViewSettings *view = m_state->logView();
        QSignalSpy levels(view, &LogViewSettings::levelsChanged);
        QSignalSpy order(view, &LogViewSettings::orderChanged);
        QSignalSpy others(m_state.get(), &HomeScreenState::changed);
        // Switching a level off removes it and switching it on appends it: debug, error, fail
        // becomes debug, fail, then debug, fail, info, then debug, fail, info, error. The unknown
        // name is ignored, so four calls give three signals.
        view->toggleLogLevel(QStringLiteral("error"));
        view->toggleLogLevel(QStringLiteral("info"));
        view->toggleLogLevel(QStringLiteral("error"));
        view->toggleLogLevel(QStringLiteral("nonsense"));
        QCOMPARE(view->selectedLogLevels(), (QStringList{"debug", "fail", "info", "error"}));
        QCOMPARE(levels.count(), 3);
        QCOMPARE(order.count(), 0);
        view->toggleNewestFirst();
        QVERIFY(view->newestFirst());
        QCOMPARE(order.count(), 1);
        QCOMPARE(levels.count(), 3);
        QCOMPARE(others.count(), 0);
    }

    // Wrap starts on and notifies alone (the rows re-lay themselves; nothing is filtered again);
    // like the other view settings it stays through a pod change.
    void wrapTogglesAloneAndStaysWithAnotherPod() {
        m_kubectl->respond({"logs", "web-1"}, "line 1\n");
        m_kubectl->respond({"logs", "web-2"}, "line 2\n");
        LogViewSettings *view = m_state->logView();
        QVERIFY(view->wrap());
        QSignalSpy wrap(view, &LogViewSettings::wrapChanged);
        QSignalSpy fields(view, &LogViewSettings::fieldsViewChanged);
        QSignalSpy font(view, &LogViewSettings::fontSizeChanged);
        QSignalSpy logs(m_state->logSession(), &LogSession::logsChanged);
        selectAndLoad(makePod(QStringLiteral("web-1")));
        // Taken after the first load, which itself changes the logs, so that the later comparison
        // isolates the effect of the wrap toggle.
        const qsizetype logsBefore = logs.count();
        view->toggleWrap();
        QVERIFY(!view->wrap());
        QCOMPARE(wrap.count(), 1);
        QCOMPARE(logs.count(), logsBefore);
        selectAndLoad(makePod(QStringLiteral("web-2")));
        // Confirms that the session really moved to the second pod; without this the unchanged
        // wrap setting below would prove nothing.
        QCOMPARE(m_state->logSession()->podNameVariant().toString(), QStringLiteral("web-2"));
        QVERIFY(!view->wrap());
        view->toggleWrap();
        QVERIFY(view->wrap());
        QCOMPARE(wrap.count(), 2);
        QCOMPARE(fields.count(), 0);
        QCOMPARE(font.count(), 0);
    }

    // kubectl's answer, or its standard error behind "Error: ", becomes the logs; the request
    // names the pod, the selected namespace and the tail bound.
    void fetchOutcome_data() {
        // Each row scripts standard output, standard error and the exit code, and gives the text
        // that must end up in the logs.
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logs");
        QTest::newRow("success") << QByteArray("line 1\nERROR line 2\n") << QByteArray() << 0
                                 << "line 1\nERROR line 2\n";
        // A successful fetch without output stores an empty string, not an absent value; the
        // comparison with a filled optional tells the two apart.
        QTest::newRow("empty output") << QByteArray() << QByteArray() << 0 << "";
        QTest::newRow("failure") << QByteArray() << QByteArray("pods \"web-1\" not found") << 1
                                 << "Error: pods \"web-1\" not found";
    }
    void fetchOutcome() {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        QFETCH(QString, logs);
        m_kubectl->respond({"logs", "web-1"}, out, err, exitCode);
        QSignalSpy spy(m_state.get(), &HomeScreenState::changed);
        // Calls the fetch directly, without selecting the pod first, so the two state changes
        // counted next belong to the fetch alone.
        QCoro::waitFor(m_state->loadPodLogs(makePod("web-1", "team-a")));
        QCOMPARE(spy.count(), 2); // spinner on, text stored
        QCOMPARE(m_state->logs(), std::optional<QString>(logs));
        QVERIFY(!m_state->isLoadingLogs());
        // The pod carries "team-a" but the command must say "default", because log requests use
        // the namespace selected on the screen. Deletion differs and uses the pod's own. The "--"
        // ends the options, so a pod name is not parsed as one.
        QVERIFY(hasCall(m_kubectl->calls(), {"logs", "-n", "default", "--tail", "1000",
                                             "--limit-bytes=16777217", "--", "web-1"}));
    }

    // The session tells each change by its own signal, and the screen's state still changes
    // once per step: selected (the old text gone), fetch under way, text stored.
    void sessionSignalsSayWhatChanged() {
        m_kubectl->respond({"logs", "web-1"}, "line 1\n");
        LogSession *session = m_state->logSession();
        QSignalSpy pod(session, &LogSession::podChanged);
        QSignalSpy logs(session, &LogSession::logsChanged);
        QSignalSpy loading(session, &LogSession::isLoadingLogsChanged);
        QSignalSpy following(session, &LogSession::isFollowingChanged);
        QSignalSpy container(session, &LogSession::selectedContainerChanged);
        QSignalSpy screen(m_state.get(), &HomeScreenState::changed);
        // The logs change twice, once when selecting clears them and once when the text is stored.
        // Loading also changes twice, on and off. Together that makes three screen changes,
        // because the clearing and the storing each coincide with another step or stand alone, but
        // are notified once.
        selectAndLoad(makePod(QStringLiteral("web-1")));
        QCOMPARE(session->podNameVariant().toString(), QStringLiteral("web-1"));
        QCOMPARE(pod.count(), 1);
        QCOMPARE(logs.count(), 2);
        QCOMPARE(loading.count(), 2);
        QCOMPARE(following.count(), 0);
        QCOMPARE(container.count(), 0);
        QCOMPARE(screen.count(), 3);

        // Changing the namespace drops the pod and its text, one signal each. Loading stays at two
        // since no fetch was running and none is started.
        m_state->chooseNamespace(QStringLiteral("team-a"));
        QVERIFY(!session->pod());
        QCOMPARE(pod.count(), 2);
        QCOMPARE(logs.count(), 3);
        QCOMPARE(loading.count(), 2);
    }

    // One container: exactly the command without a container; several: the chosen one is named,
    // starting on the default, and each choice fetches again.
    void containerChoice() {
        Pod single = makePod(QStringLiteral("web-1"));
        // Although the default container is named "web", the session reports an empty choice for a
        // pod with one container, and that is what keeps -c out of the command.
        single.containers = {container(QStringLiteral("web"))};
        single.defaultContainer = QStringLiteral("web");
        selectAndLoad(single);
        QCOMPARE(m_state->logSession()->selectedContainer(), QString());
        // Compares the whole command instead of its tail, so an extra argument anywhere would fail
        // the test.
        QCOMPARE(m_kubectl->calls().last(),
                 (QStringList{"--kubeconfig", "/k/alpha.cfg", "logs", "-n", "default", "--tail",
                              "1000", "--limit-bytes=16777217", "--", "web-1"}));

        // These rules name the pod before -c while the recorded command has it last, so a rule
        // must not be read as the literal start of a command.
        m_kubectl->respond({"logs", "api-1", "-c", "envoy"}, "envoy line\n");
        m_kubectl->respond({"logs", "api-1", "-c", "setup"}, "setup line\n");
        selectAndLoad(sidecarPod());
        QCOMPARE(m_state->logSession()->selectedContainer(), QStringLiteral("envoy"));
        QVERIFY(hasCall(m_kubectl->calls(), {"logs", "-n", "default", "-c", "envoy", "--tail",
                                             "1000", "--limit-bytes=16777217", "--", "api-1"}));
        QCOMPARE(m_state->logs(), std::optional<QString>("envoy line\n"));

        // Init containers can be chosen too. The loading flag must be on as soon as the call
        // returns; the text follows once the fake has answered.
        m_state->logSession()->chooseContainer(QStringLiteral("setup"));
        QVERIFY(m_state->isLoadingLogs());
        QTRY_COMPARE(m_state->logs(), std::optional<QString>("setup line\n"));
        QCOMPARE(m_state->logSession()->selectedContainer(), QStringLiteral("setup"));

        // Unknown names and the current choice change nothing and run nothing.
        const qsizetype runs = m_kubectl->calls().size();
        m_state->logSession()->chooseContainer(QStringLiteral("ghost"));
        m_state->logSession()->chooseContainer(QStringLiteral("setup"));
        QCOMPARE(m_kubectl->calls().size(), runs);
        QCOMPARE(m_state->logSession()->selectedContainer(), QStringLiteral("setup"));
    }

    // "Previous" is offered for a container that restarted, adds --previous, and is dropped
    // when the choice moves to a container without a previous instance.
    void previousInstance() {
        // This rule has to come before the one for "api". A request for api's previous logs
        // contains the words of both, and the first matching rule wins, so in the other order it
        // would get the current text.
        m_kubectl->respond({"logs", "api-1", "--previous"}, {},
                           "previous terminated container \"envoy\" not found", 1);
        m_kubectl->respond({"logs", "api-1", "-c", "api"}, "current api\n");
        selectAndLoad(sidecarPod());
        QVERIFY(!m_state->logSession()->canShowPreviousLogs()); // envoy never restarted
        const qsizetype runs = m_kubectl->calls().size();
        // The toggle itself refuses when previous logs are not on offer: the flag stays off and no
        // command is run.
        m_state->logSession()->togglePreviousLogs();
        QVERIFY(!m_state->logSession()->previousLogs());
        QCOMPARE(m_kubectl->calls().size(), runs);

        m_state->logSession()->chooseContainer(QStringLiteral("api"));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QVERIFY(m_state->logSession()->canShowPreviousLogs());
        m_state->logSession()->togglePreviousLogs();
        QVERIFY(m_state->logSession()->previousLogs());
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QVERIFY(
            hasCall(m_kubectl->calls(), {"logs", "-n", "default", "-c", "api", "--tail", "1000",
                                         "--limit-bytes=16777217", "--previous", "--", "api-1"}));
        // kubectl's refusal is shown like any failed fetch.
        QVERIFY(m_state->logs()->startsWith(QStringLiteral("Error: previous terminated")));

        // Envoy has no restarts, so the flag is cleared as part of the switch, and the fetch that
        // the switch starts already goes out without --previous.
        m_state->logSession()->chooseContainer(QStringLiteral("envoy"));
        QVERIFY(!m_state->logSession()->previousLogs());
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QVERIFY(!m_kubectl->calls().last().contains(QStringLiteral("--previous")));

        // A newly selected pod starts on its current instance.
        m_state->logSession()->chooseContainer(QStringLiteral("api"));
        // The fetches of these two steps are not awaited. Selecting the pod again starts a newer
        // fetch, and it resets both the flag and the container even though it is the same pod.
        m_state->logSession()->togglePreviousLogs();
        selectAndLoad(sidecarPod());
        QVERIFY(!m_state->logSession()->previousLogs());
        QCOMPARE(m_state->logSession()->selectedContainer(), QStringLiteral("envoy"));
    }

    // While a refresh runs the spinner is on, the "Current" tab is chosen and the old text is
    // kept until the new one arrives.
    void refreshShowsSpinnerAndCurrentTab() {
        m_kubectl->respond({"logs", "web-1"}, "ERROR first\n");
        selectAndLoad(makePod("web-1"));
        m_state->createCheckpoint();
        // The fake is replaced because the earlier rule for web-1 would keep answering "ERROR
        // first". The new fake also starts with an empty call list, which the count of two below
        // relies on.
        rescript();
        // The delayed answer leaves time to look at the state while the refresh is still running.
        m_kubectl->respond({"logs", "web-1"}, "ERROR second\n", {}, 0, 300);
        QCoro::waitFor(m_state->loadPodLogs(makePod("web-1")));
        m_state->checkpoints()->select(0);
        QCOMPARE(m_state->checkpoints()->selectedIndex(), 0);

        m_state->refreshLogs();
        QVERIFY(m_state->isLoadingLogs());
        QCOMPARE(m_state->checkpoints()->selectedIndex(), -1);
        QCOMPARE(m_state->logs(), std::optional<QString>("ERROR second\n"));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        // One call from the direct load and one from the refresh.
        QCOMPARE(m_kubectl->calls().size(), 2);
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("ERROR second"));
        QCOMPARE(checkpointNames(*m_state), QStringList{"CP 1 (09:05:03)"});
    }

    // Of two fetches, the one started last is stored, whichever reply comes last.
    void latestFetchWins() {
        m_kubectl->respond({"logs", "slow"}, "ERROR from slow\n", {}, 0, 600);
        m_kubectl->respond({"logs", "fast"}, "ERROR from fast\n");
        QSignalSpy spy(m_state.get(), &HomeScreenState::changed);
        // QCoro tasks start running when they are called, so both fetches are under way before
        // either is awaited, with "slow" as the older one.
        QCoro::Task<> first = m_state->loadPodLogs(makePod("slow"));
        QCoro::Task<> second = m_state->loadPodLogs(makePod("fast"));
        QCoro::waitFor(std::move(second));
        QCOMPARE(m_state->logs(), std::optional<QString>("ERROR from fast\n"));
        // The spinner belongs to the newest fetch: it is off here although the older one has not
        // answered yet.
        QVERIFY(!m_state->isLoadingLogs());
        const int emissions = int(spy.count());
        QCoro::waitFor(std::move(first));
        QCOMPARE(m_state->logs(), std::optional<QString>("ERROR from fast\n"));
        QCOMPARE(spy.count(), emissions); // the late reply changed nothing
    }

    // The screen goes away while kubectl runs: the reply is dropped without touching it.
    void replyAfterScreenIsGone() {
        m_kubectl->respond({"logs", "web-1"}, "late\n", {}, 0, 300);
        QCoro::Task<> fetch = m_state->loadPodLogs(makePod("web-1"));
        // The fetch is suspended at this point. The task object is held by the test, not by the
        // screen, so it can still be awaited to the end afterwards.
        m_state.reset();
        QCoro::waitFor(std::move(fetch));
        QCOMPARE(m_kubectl->calls().size(), 1);
    }

    void copyLogs() {
        // A known text is put on the clipboard first, so that a refused copy shows as that text
        // being left alone.
        Clipboard::setText(QStringLiteral("before"));
        QVERIFY(!m_state->copyLogs()); // nothing fetched yet
        QCOMPARE(Clipboard::text(), QStringLiteral("before"));

        // Includes an INFO line, hidden by the default levels, and a blank line, so a copy taken
        // from the filtered view would not match.
        const QString fetched = QStringLiteral("INFO one\nERROR two\n\nthree\n");
        m_kubectl->respond({"logs", "web-1"}, fetched.toUtf8());
        selectAndLoad(makePod("web-1"));
        QVERIFY(m_state->copyLogs());
        QCOMPARE(Clipboard::text(), fetched); // whole, unfiltered

        m_state->createCheckpoint();
        Clipboard::setText(QStringLiteral("before"));
        QVERIFY(!m_state->copyLogs()); // "Current" is empty right after a checkpoint
        QCOMPARE(Clipboard::text(), QStringLiteral("before"));

        rescript();
        m_kubectl->respond({"logs", "web-1"}, "newer\n");
        m_state->refreshLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->checkpoints()->select(0);
        QVERIFY(m_state->copyLogs());
        QCOMPARE(Clipboard::text(), QStringLiteral("newer\n")); // current, not the checkpoint
    }

    void checkpointTakesTheLogs() {
        QSignalSpy spy(m_state.get(), &HomeScreenState::changed);
        // Without fetched logs there is nothing to store, so no checkpoint is made and no change
        // is signalled.
        m_state->createCheckpoint(); // logs absent
        QCOMPARE(spy.count(), 0);

        m_kubectl->respond({"logs", "web-1"}, "ERROR a\n");
        selectAndLoad(makePod("web-1"));
        spy.clear();
        m_state->createCheckpoint();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_state->checkpoints()->count(), 1);
        const CheckpointList::Checkpoint &cp = m_state->checkpoints()->at(0);
        QCOMPARE(cp.name, QStringLiteral("CP 1 (09:05:03)"));
        QCOMPARE(cp.logs, QStringLiteral("ERROR a\n"));
        QCOMPARE(cp.timestamp, QStringLiteral("2024-03-04T09:05:03.120"));
        // The text moved into the checkpoint, and what remains is an empty string, not an absent
        // value. That is why the second attempt below is refused as well.
        QCOMPARE(m_state->logs(), std::optional<QString>(QString()));
        QCOMPARE(m_state->checkpoints()->selectedIndex(), -1);
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("No logs available"));

        m_state->createCheckpoint(); // logs empty
        QCOMPARE(spy.count(), 1);
        m_state->checkpoints()->select(0);
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("ERROR a"));
    }

    // With its last checkpoint gone, the emptied "Current" shows the pod's logs again; while
    // one is left, nothing is fetched.
    void removingTheLastCheckpointBringsTheLogsBack() {
        m_kubectl->respond({"logs", "web-1"}, "ERROR a\n");
        selectAndLoad(makePod("web-1"));
        m_state->createCheckpoint();
        // The first checkpoint emptied the logs, so they must be fetched again before a second one
        // can be taken.
        m_state->refreshLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->createCheckpoint();
        QCOMPARE(m_state->checkpoints()->count(), 2);
        m_kubectl->clearCalls();

        m_state->checkpoints()->remove(0);
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("No logs available"));
        // Index 0 again, because the remaining checkpoint moved down when the first was removed.
        // Now none is left, and a fetch starts by itself.
        m_state->checkpoints()->remove(0);
        QVERIFY(m_state->isLoadingLogs());
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("ERROR a"));
        QCOMPARE(m_kubectl->calls().size(), 1);
    }

    // The number is the count plus one, the time the clock's (same second, same text); names
    // never change on removal.
    void checkpointNumbering() {
        m_kubectl->respond({"logs", "web-1"}, "x\n");
        selectAndLoad(makePod("web-1"));
        // Fetches before each checkpoint, because the previous one left the logs empty and an
        // empty text yields no checkpoint.
        const auto take = [this](QTime time) {
            m_now = QDateTime(QDate(2024, 3, 4), time);
            QCoro::waitFor(m_state->loadPodLogs(makePod("web-1")));
            m_state->createCheckpoint();
        };
        // 27.010 and 27.990 seconds both show as 14:03:27: the name cuts the milliseconds off and
        // does not round.
        take(QTime(14, 3, 27, 10));
        take(QTime(14, 3, 27, 990));
        QCOMPARE(checkpointNames(*m_state), (QStringList{"CP 1 (14:03:27)", "CP 2 (14:03:27)"}));
        m_state->checkpoints()->remove(0);
        QCOMPARE(checkpointNames(*m_state), QStringList{"CP 2 (14:03:27)"});
        // One checkpoint is left, so the new one gets 1 + 1 = 2 and the list holds two entries
        // numbered 2. Names can't serve as keys; the index identifies a checkpoint.
        take(QTime(0, 0, 9));
        QCOMPARE(checkpointNames(*m_state), (QStringList{"CP 2 (14:03:27)", "CP 2 (00:00:09)"}));
        m_state->checkpoints()->remove(1);
        m_state->checkpoints()->remove(0);
        QCOMPARE(m_state->checkpoints()->count(), 0);
    }

    // Every row starts with three checkpoints, at 0 to 2. Removing one to the left of the shown
    // one lowers its index, as in 2 to 1; removing the shown one falls back to -1; index 3 doesn't
    // exist and changes nothing.
    void removalMovesTheIndex_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("expected");
        QTest::newRow("the shown one") << 1 << 1 << -1;
        QTest::newRow("one to its left") << 2 << 0 << 1;
        QTest::newRow("one to its right") << 0 << 2 << 0;
        QTest::newRow("while current is shown") << -1 << 0 << -1;
        QTest::newRow("out of range") << 1 << 3 << 1;
    }
    void removalMovesTheIndex() {
        QFETCH(int, shown);
        QFETCH(int, removed);
        QFETCH(int, expected);
        // Each checkpoint gets a different text, so comparing the displayed text before and after
        // shows whether the same one is still displayed, even when its index has moved.
        for (int i = 0; i < 3; ++i) {
            m_kubectl->clearCalls();
            m_kubectl->respond({"logs", QStringLiteral("p%1").arg(i)},
                               QStringLiteral("ERROR text %1\n").arg(i).toUtf8());
            QCoro::waitFor(m_state->loadPodLogs(makePod(QStringLiteral("p%1").arg(i))));
            m_state->createCheckpoint();
        }
        m_state->checkpoints()->select(shown);
        const QString textBefore = m_state->logSession()->filteredLogs();
        // Attached after the list is filled; it watches the model's signals and indexes during the
        // removal and reports any inconsistency as a test failure.
        QAbstractItemModelTester tester(m_state->checkpoints(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy spy(m_state->checkpoints(), &CheckpointList::countChanged);
        m_state->checkpoints()->remove(removed);
        QCOMPARE(m_state->checkpoints()->selectedIndex(), expected);
        QCOMPARE(spy.count(), removed < 3 ? 1 : 0);
        if (expected >= 0)
            QCOMPARE(m_state->logSession()->filteredLogs(),
                     textBefore); // the same checkpoint stays shown
        else
            QCOMPARE(m_state->logSession()->filteredLogs(), QStringLiteral("No logs available"));
    }

    void selectingTheSelectedTabChangesNothing() {
        m_kubectl->respond({"logs", "web-1"}, "x\n");
        selectAndLoad(makePod("web-1"));
        m_state->createCheckpoint();
        QSignalSpy spy(m_state->checkpoints(), &CheckpointList::selectedIndexChanged);
        // -1 is already selected, and 5 is beyond the single checkpoint; neither call moves the
        // index or signals.
        m_state->checkpoints()->select(-1);
        m_state->checkpoints()->select(5);
        QCOMPARE(spy.count(), 0);
        m_state->checkpoints()->select(0);
        QCOMPARE(spy.count(), 1);
    }

    void confirmationCodeComesFromTheRandomSource() {
        QList<QPair<int, int>> bounds;
        int next = 0;
        // The lambda refers to local variables, so this source must not be called once the test
        // function has returned.
        m_state->deletion()->setRandom([&](int lo, int hi) {
            bounds.append({lo, hi});
            return next;
        });
        // The code is the drawn number plus 1000: 0 gives 1000, 8999 gives 9999 and 42 gives 1042.
        // Both bounds are included, so the code has four digits without padding.
        QCOMPARE(m_state->deletion()->newConfirmationCode(), QStringLiteral("1000"));
        next = 8999;
        QCOMPARE(m_state->deletion()->newConfirmationCode(), QStringLiteral("9999"));
        next = 42;
        QCOMPARE(m_state->deletion()->newConfirmationCode(), QStringLiteral("1042"));
        QCOMPARE(bounds, (QList<QPair<int, int>>{{0, 8999}, {0, 8999}, {0, 8999}}));

        // Uses a state with no injected source and no provider, to check the range with the
        // built-in random source.
        HomeScreenState unseeded;
        for (int i = 0; i < 500; ++i) {
            const int code = unseeded.deletion()->newConfirmationCode().toInt();
            QVERIFY2(code >= 1000 && code <= 9999, qPrintable(QString::number(code)));
        }
    }

    // The pod's own namespace is named, whatever namespace the list shows; success clears the
    // selection and reloads the pods, failure keeps everything.
    void deleteOutcome_data() {
        // Both rows run the same steps; the exit code selects which answer is scripted and which
        // set of checks applies.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        QTest::newRow("deleted") << 0 << "Pod \"web-1\" deleted successfully"
                                 << "success";
        QTest::newRow("refused") << 1 << "Failed to delete pod: Error from server (Forbidden)"
                                 << "error";
    }
    void deleteOutcome() {
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        m_kubectl->respond({"logs", "web-1"}, "ERROR a\n");
        selectAndLoad(makePod("web-1", "team-a"));
        // Taking a checkpoint empties the current logs, so the failure row expects an empty
        // string, and both rows can check that a deletion leaves checkpoints alone.
        m_state->createCheckpoint();
        m_kubectl->respond({"delete", "pod", "web-1"},
                           exitCode == 0 ? "pod \"web-1\" deleted\n" : "",
                           exitCode == 0 ? "" : "Error from server (Forbidden)", exitCode);
        // Drops the call from loading the logs, so that the first recorded call below is the
        // deletion.
        m_kubectl->clearCalls();
        QSignalSpy snack(m_state.get(), &HomeScreenState::snackBar);
        QSignalSpy changed(m_state.get(), &HomeScreenState::changed);

        QCoro::waitFor(m_state->deletion()->deletePod());

        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.at(0).at(0).toString(), message);
        QCOMPARE(snack.at(0).at(1).toString(), kind);
        const QList<QStringList> calls = m_kubectl->calls();
        QVERIFY(!calls.isEmpty());
        // Wrapping the first call in a list of its own checks the order too: the deletion must
        // come before the reload of the pods.
        QVERIFY(hasCall({calls.first()}, {"delete", "pod", "-n", "team-a", "--", "web-1"}));
        QCOMPARE(m_state->checkpoints()->count(), 1);
        if (exitCode == 0) {
            // Pod and logs are cleared in a single step, so the screen sees one change, not one
            // for each value.
            QCOMPARE(changed.count(), 1);
            QVERIFY(!m_state->selectedPod());
            QVERIFY(!m_state->logs());
            QVERIFY(!m_state->isLoadingLogs());
            QVERIFY(hasCall(calls, quillmar::test::podsPage("default")));
        } else {
            QCOMPARE(changed.count(), 0);
            QCOMPARE(m_state->selectedPod()->name, QStringLiteral("web-1"));
            QCOMPARE(m_state->logs(), std::optional<QString>(QString()));
            QCOMPARE(calls.size(), 1); // no reload after a failure
        }
    }

    void deleteWithoutSelectionRunsNothing() {
        QSignalSpy snack(m_state.get(), &HomeScreenState::snackBar);
        // With no pod selected the task completes without a command and without a message.
        QCoro::waitFor(m_state->deletion()->deletePod());
        QCOMPARE(snack.count(), 0);
        QVERIFY(m_kubectl->calls().isEmpty());
    }

    // A pod chosen while the deletion ran keeps its selection; the message still reports the
    // deleted pod.
    void otherPodChosenDuringDeletion() {
        // Names no pod, so the same rule answers for web-1 and web-2.
        m_kubectl->respond({"logs"}, "ERROR a\n");
        selectAndLoad(makePod("web-1"));
        m_kubectl->respond({"delete", "pod", "web-1"}, "deleted\n", {}, 0, 300);
        QSignalSpy snack(m_state.get(), &HomeScreenState::snackBar);
        // Started but not awaited. Its answer is held back, so that web-2 is selected while the
        // deletion is still running.
        QCoro::Task<> deletion = m_state->deletion()->deletePod();
        selectAndLoad(makePod("web-2"));
        QCoro::waitFor(std::move(deletion));
        QCOMPARE(m_state->selectedPod()->name, QStringLiteral("web-2"));
        QCOMPARE(m_state->logs(), std::optional<QString>("ERROR a\n"));
        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.at(0).at(0).toString(),
                 QStringLiteral("Pod \"web-1\" deleted successfully"));
    }

    // After a deletion, a log reply still under way for the deleted pod is not stored.
    void fetchUnderWayWhenThePodIsDeleted() {
        m_kubectl->respond({"logs", "web-1"}, "ERROR a\n");
        selectAndLoad(makePod("web-1"));
        rescript();
        // The log answer is delayed and the deletion's is not, so the deletion completes while the
        // fetch is still waiting.
        m_kubectl->respond({"logs", "web-1"}, "ERROR late\n", {}, 0, 400);
        m_kubectl->respond({"delete", "pod", "web-1"}, "deleted\n");
        QCoro::Task<> refresh = m_state->loadPodLogs(makePod("web-1"));
        QVERIFY(m_state->isLoadingLogs());
        QCoro::waitFor(m_state->deletion()->deletePod());
        QVERIFY(!m_state->selectedPod());
        // Created after the deletion, so the change caused by clearing the selection is not
        // counted, and a late reply that was stored would show up.
        QSignalSpy changed(m_state.get(), &HomeScreenState::changed);
        QCoro::waitFor(std::move(refresh));
        QVERIFY(!m_state->logs());
        QVERIFY(!m_state->isLoadingLogs());
        QCOMPARE(changed.count(), 0);
    }

    void deletionAnswerAfterScreenIsGone() {
        m_kubectl->respond({"logs"}, "x\n");
        selectAndLoad(makePod("web-1"));
        m_kubectl->respond({"delete", "pod", "web-1"}, "deleted\n", {}, 0, 300);
        // The spy may outlive the state it watches: Qt drops the connection when the sender is
        // destroyed, and the spy keeps what it recorded until then.
        QSignalSpy snack(m_state.get(), &HomeScreenState::snackBar);
        QCoro::Task<> deletion = m_state->deletion()->deletePod();
        m_state.reset();
        QCoro::waitFor(std::move(deletion));
        QCOMPARE(snack.count(), 0);
    }
};

// The clipboard test needs this variant: Qt's clipboard requires a QGuiApplication, and the
// guiless main would create a QCoreApplication.
QTEST_MAIN(TestHomeScreenLogs)
#include "tst_home_screen_logs.moc"
