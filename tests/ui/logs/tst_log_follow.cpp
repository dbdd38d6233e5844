// Following a pod's log: the line assembly and the ends-only edits (checked against the whole
// rebuild), the state over a streaming fake kubectl (the tail replaces the text, lines arrive,
// the newest are kept, every way of ending the stream ends its kubectl, a checkpoint freezes
// what was shown), and the log lines and find kept in step by edits at their ends.
#include "fake_kubectl_control.h"
#include "home_state_fixture.h"
#include "kube_json.h"
#include "logs/log_filter.h"
#include "logs/log_find_state.h"
#include "logs/log_follow.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "utils/theme.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

// The placeByTime table has a column of this type, and addColumn and QFETCH carry their values
// through QMetaType. The macro has to stand outside any namespace and ahead of the first use of
// the type there.
Q_DECLARE_METATYPE(QList<logview::TimedLine>)

namespace {

using quillmar::test::kEmptyList;
using quillmar::test::makePod;

// Doubles as the list of keys that linesAndFindFollowTheStream walks to bring the view's selection
// to a row's levels. A level left out here would silently keep its starting state in that test.
const QStringList kAllLevels{"info", "debug", "error", "fail", "warning"};

// The default container is api, so a test that chooses envoy proves that the choice, not the
// default, reaches kubectl. The name decides which of the fake's streams answers: api-1 ends after
// 25 lines, web-1 goes on until it is stopped.
Pod twoContainerPod(const QString &name = QStringLiteral("api-1")) {
    Pod pod = makePod(name);
    ContainerInfo api;
    api.name = QStringLiteral("api");
    api.restarts = 2;
    ContainerInfo envoy;
    envoy.name = QStringLiteral("envoy");
    pod.containers = {api, envoy};
    pod.defaultContainer = QStringLiteral("api");
    pod.restarts = 2;
    return pod;
}

// Both ends are included and every line gets its newline, so linesText("line ", 16, 25) is ten
// lines. With from above to the result is empty.
QString linesText(const QString &prefix, int from, int to) {
    QString text;
    for (int k = from; k <= to; ++k)
        text += prefix + QString::number(k) + u'\n';
    return text;
}

} // namespace

// QtTest calls init and cleanup around every test function and every data row, so each starts with
// its own fake kubectl and its own home state. The pure tests call the logview functions directly.
// The others drive m_state, let the event loop run until the stream reaches a known point, and
// compare the logs, the fake's recorded calls or the models.
class TestLogFollow : public QObject {
    Q_OBJECT

private:
    // Holds the scripted answers, the recorded calls and the process ids. It must outlive m_home,
    // whose state starts kubectl runs, which is why cleanup drops m_home first.
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::HomeStateFixture> m_home;
    // This and m_state are borrowed from m_home and must not be used after it goes. m_state also
    // turns null within a test once the screen's state has been dropped, so code after that point
    // has to check it.
    AppProvider *m_provider = nullptr;
    HomeScreenState *m_state = nullptr;

    // The index of the latest follow run among the fake's calls, -1 when there is none.
    int lastFollowCall() const {
        // An index into this list is also what pidOf takes, so nothing may clear the recorded
        // calls between finding the index and using it. The comparison is with whole arguments: a
        // pod name that merely contains "-f" does not count.
        const QList<QStringList> calls = m_kubectl->calls();
        for (int i = int(calls.size()) - 1; i >= 0; --i) {
            if (calls[i].contains(QStringLiteral("-f")))
                return i;
        }
        return -1;
    }
    // Starts following `pod` (named web-1) on its endless stream "tick <k>", one line every
    // 20 ms, and waits for line `waitFor`. Gives the stream's process id.
    qint64 followEndless(const Pod &pod, int waitFor = 3) {
        // The first fetch has to finish before following starts, so that its late result cannot
        // mix with the stream. qWaitFor is used because the QTRY macros leave with a bare return,
        // which a function with a result cannot do. A wait that runs out gives 0.
        m_state->selectPod(pod);
        if (!QTest::qWaitFor([&] { return !m_state->isLoadingLogs(); }, 10000))
            return 0;
        m_state->logSession()->toggleFollow();
        if (!QTest::qWaitFor(
                [&] {
                    // The newline in the pattern makes the match exact: "tick 1\n" is not found in
                    // "tick 10\n". value_or covers the time when there are no logs at all.
                    return m_state->logs().value_or(QString()).contains(
                        QStringLiteral("tick %1\n").arg(waitFor));
                },
                10000))
            return 0;
        const int call = lastFollowCall();
        return call < 0 ? 0 : m_kubectl->pidOf(call);
    }

private Q_SLOTS:
    // The answers are set before the fixture is built, so whatever kubectl runs the new state
    // starts at once already find them.
    void init() {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        // The arguments after the matched words are the tail sent first, the prefix of the
        // numbered lines, how many of them (-1 for no end) and the milliseconds between them. So
        // this stream reads "boot INFO", "tick 1", "tick 2" and so on.
        m_kubectl->respondStreaming({"logs", "web-1", "-f"}, "boot INFO\n", "tick ", -1, 20);
        m_kubectl->respondStreaming({"logs", "api-1", "-f"}, "tail 1\ntail 2\n", "line ", 25, 1);
        // Answers the plain fetch that comes before following. Its text differs from both tails,
        // so a test can tell whether the stream's tail really replaced it.
        m_kubectl->respond({"logs"}, "fetched ERROR\n");
        m_home = std::make_unique<quillmar::test::HomeStateFixture>();
        m_provider = m_home->provider();
        m_state = m_home->state();
        // A failure here makes QtTest skip the test function, so the tests can use m_state without
        // checking it first.
        QVERIFY(m_state);
        m_state->logSession()->setFollowBatchInterval(5ms);
    }

    // Runs after failed tests too, and those may leave an endless stream behind. The borrowed
    // pointers are cleared first, then the state goes while the fake it talks to still exists, and
    // the fake goes last.
    void cleanup() {
        m_state = nullptr;
        m_provider = nullptr;
        m_home.reset();
        m_kubectl.reset();
    }

    // --- the pure parts ---

    void lineAssembly_data() {
        // "lines" is what all the feeds give together, in order, and "rest" is what finish gives
        // for text without a closing newline. A row therefore does not say which chunk released a
        // line.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("whole lines")
            << QList<QByteArray>{"a\nb\n"} << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("line split over reads")
            << QList<QByteArray>{"ab", "c\nd", "e\n"} << QStringList{"abc", "de"} << QStringList{};
        QTest::newRow("empty lines kept")
            << QList<QByteArray>{"\n\nx\n"} << QStringList{"", "", "x"} << QStringList{};
        QTest::newRow("partial last line at the end")
            << QList<QByteArray>{"a\nlast"} << QStringList{"a"} << QStringList{"last"};
        // "é" is C3 A9: split between two reads it still decodes as one character.
        QTest::newRow("character split over reads")
            << QList<QByteArray>{"caf\xC3", "\xA9\n"} << QStringList{QStringLiteral("café")}
            << QStringList{};
        // The hex escape ends at z, which is no hex digit, so the byte between a and z is FF. That
        // byte occurs nowhere in valid UTF-8 and must become one U+FFFD without swallowing its
        // neighbours.
        QTest::newRow("bad byte replaced")
            << QList<QByteArray>{"a\xFFz\n"} << QStringList{QStringLiteral("a\uFFFDz")}
            << QStringList{};
    }

    void lineAssembly() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rest);
        logview::LineAssembler assembler;
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got += assembler.feed(chunk);
        QCOMPARE(got, lines);
        QCOMPARE(assembler.finish(), rest);
        // The first finish hands the partial line over and forgets it. If it were kept, ending a
        // stream twice would show its last line twice.
        QCOMPARE(assembler.finish(), QStringList{});
    }

    // text and count are changed in place and carried from call to call. They belong together:
    // count has to stay the number of lines in text, since the cap is applied to it.
    void appendKeepsTheNewestLines() {
        QString text;
        qsizetype count = 0;
        logview::FollowChange change = logview::appendCapped(text, count, {"a", "b"}, 3);
        QCOMPARE(text, QStringLiteral("a\nb\n"));
        QCOMPARE(change.dropped, QStringList{});
        // Two lines plus two make four, one over the cap of 3, so "a" leaves at the front and is
        // reported as dropped.
        change = logview::appendCapped(text, count, {"c", "d"}, 3);
        QCOMPARE(text, QStringLiteral("b\nc\nd\n"));
        QCOMPARE(count, 3);
        QCOMPARE(change.dropped, QStringList{"a"});
        QCOMPARE(change.added, (QStringList{"c", "d"}));
        // A batch longer than the cap: only its newest lines arrive, every old one leaves.
        change = logview::appendCapped(text, count, {"1", "2", "3", "4"}, 3);
        // "1" is in neither list: it never entered the text, so a view that follows the change
        // must neither add nor remove it.
        QCOMPARE(text, QStringLiteral("2\n3\n4\n"));
        QCOMPARE(change.dropped, (QStringList{"b", "c", "d"}));
        QCOMPARE(change.added, (QStringList{"2", "3", "4"}));
    }

    // Whatever the filter and order, editing the shown text's ends gives exactly what the whole
    // filter gives for the new text; where an edit is refused, the rebuild is used instead.
    // Lines of the merged view placed by their time among a followed text: appended when none
    // is older than the newest line, else each after the last line not newer than it (the text
    // built anew); the batch's own order, the lines without a time and the caps hold.
    void placeByTime_data() {
        // "shown" and "times" are the lines before the call and their times, index by index;
        // "text" and "textTimes" are the same pair afterwards. "appended" tells whether a change
        // is returned, which happens only when the old lines kept their places and the new ones
        // went to the end.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<logview::TimedLine>>("lines");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("charCap");
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<QList<qint64>>("textTimes");
        QTest::addColumn<bool>("appended");
        const QStringList shown{"a1", "b3", "a5"};
        const QList<qint64> times{1, 3, 5};
        const auto timed = [](const char *text, qint64 time) {
            return logview::TimedLine{QString::fromLatin1(text), time, true, false};
        };
        // A line without its own time still carries one to sort by, that of the line before it.
        // This is how a stack trace stays attached to its message.
        const auto untimed = [](const char *text, qint64 sortTime) {
            return logview::TimedLine{QString::fromLatin1(text), sortTime, false, false};
        };
        // Its time of 0 would put it before every line if it were used for placing. The error mark
        // overrides it: the line goes last and takes the newest line's time, 5 in the rows below.
        const logview::TimedLine error{QStringLiteral("Error: gone"), 0, false, true};
        const int big = 1000;
        const int chars = int(logview::kFollowCharCap);
        QTest::newRow("newer: appended")
            << shown << times << QList{timed("a8", 8)} << big << chars
            << QStringList{"a1", "b3", "a5", "a8"} << QList<qint64>{1, 3, 5, 8} << true;
        QTest::newRow("as new as the newest: appended after it")
            << shown << times << QList{timed("b5", 5)} << big << chars
            << QStringList{"a1", "b3", "a5", "b5"} << QList<qint64>{1, 3, 5, 5} << true;
        QTest::newRow("older: after the last line not newer")
            << shown << times << QList{timed("b4", 4)} << big << chars
            << QStringList{"a1", "b3", "b4", "a5"} << QList<qint64>{1, 3, 4, 5} << false;
        QTest::newRow("older, of a shown line's time: after that line")
            << shown << times << QList{timed("c3", 3)} << big << chars
            << QStringList{"a1", "b3", "c3", "a5"} << QList<qint64>{1, 3, 3, 5} << false;
        QTest::newRow("older than every line: first")
            << shown << times << QList{timed("c0", 0)} << big << chars
            << QStringList{"c0", "a1", "b3", "a5"} << QList<qint64>{0, 1, 3, 5} << false;
        QTest::newRow("late and new lines of one batch")
            << shown << times << QList{timed("b2", 2), timed("b6", 6)} << big << chars
            << QStringList{"a1", "b2", "b3", "a5", "b6"} << QList<qint64>{1, 2, 3, 5, 6} << false;
        // c4 goes between b3 and a5. By its time alone c2 would follow a1, but it may not overtake
        // c4, which came earlier in the batch. The times then read 1, 3, 4, 2, 5, so they are not
        // always sorted.
        QTest::newRow("a batch out of time order keeps its order")
            << shown << times << QList{timed("c4", 4), timed("c2", 2)} << big << chars
            << QStringList{"a1", "b3", "c4", "c2", "a5"} << QList<qint64>{1, 3, 4, 2, 5} << false;
        // The last line not newer than 3 is "  at b", not b3 itself, so c3 goes below the whole
        // trace instead of splitting it.
        QTest::newRow("lines without a time stay with the line before them")
            << QStringList{"a1", "b3", "  at b", "a5"} << QList<qint64>{1, 3, 3, 5}
            << QList{timed("c3", 3), untimed("  at c", 3)} << big << chars
            << QStringList{"a1", "b3", "  at b", "c3", "  at c", "a5"}
            << QList<qint64>{1, 3, 3, 3, 3, 5} << false;
        QTest::newRow("appended without a time: the newest line's time")
            << shown << times << QList{untimed("  at a", 5)} << big << chars
            << QStringList{"a1", "b3", "a5", "  at a"} << QList<qint64>{1, 3, 5, 5} << true;
        QTest::newRow("an error goes last")
            << shown << times << QList{timed("b4", 4), error} << big << chars
            << QStringList{"a1", "b3", "b4", "a5", "Error: gone"} << QList<qint64>{1, 3, 4, 5, 5}
            << false;
        QTest::newRow("an error alone: appended")
            << shown << times << QList{error} << big << chars
            << QStringList{"a1", "b3", "a5", "Error: gone"} << QList<qint64>{1, 3, 5, 5} << true;
        // Placing comes first and gives a1, b3, b4, a5, a6; then the cap of 3 takes a1 and b3 off
        // the front.
        QTest::newRow("line cap after placing")
            << shown << times << QList{timed("b4", 4), timed("a6", 6)} << 3 << chars
            << QStringList{"b4", "a5", "a6"} << QList<qint64>{4, 5, 6} << false;
        // Losing a1 at the front still counts as an append, because both changes are at the ends
        // of the text.
        QTest::newRow("line cap on an append")
            << shown << times << QList{timed("a6", 6)} << 3 << chars
            << QStringList{"b3", "a5", "a6"} << QList<qint64>{3, 5, 6} << true;
        // Each line counts three characters with its newline, so four lines make 12. Dropping a1
        // leaves exactly 9, which is allowed.
        QTest::newRow("character cap after placing")
            << shown << times << QList{timed("b4", 4)} << big << 9 << QStringList{"b3", "b4", "a5"}
            << QList<qint64>{3, 4, 5} << false;
        // With nothing shown, no line can be late, so the batch is appended as it came, even
        // though its own times run backwards.
        QTest::newRow("into an empty text")
            << QStringList{} << QList<qint64>{} << QList{timed("b4", 4), timed("a2", 2)} << big
            << chars << QStringList{"b4", "a2"} << QList<qint64>{4, 2} << true;
    }

    void placeByTime() {
        QFETCH(QStringList, shown);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<logview::TimedLine>, lines);
        QFETCH(int, cap);
        QFETCH(int, charCap);
        QFETCH(QStringList, text);
        QFETCH(QList<qint64>, textTimes);
        QFETCH(bool, appended);
        QString source;
        for (const QString &line : std::as_const(shown))
            source += line + u'\n';
        qsizetype count = shown.size();
        // The source, the count and the times are all edited in place, whether or not a change is
        // returned. An empty result means the text was built anew and cannot be followed by an
        // edit at its ends.
        const std::optional<logview::FollowChange> change =
            logview::placeByTime(source, count, times, lines, cap, charCap);
        // Joining an empty list and adding a newline would give one empty line instead of no text,
        // hence the separate case.
        QCOMPARE(source, text.isEmpty() ? QString() : text.join(u'\n') + u'\n');
        QCOMPARE(count, text.size());
        QCOMPARE(times, textTimes);
        QCOMPARE(change.has_value(), appended);
        if (change) {
            // The lines added are the end of the new text, at most as many as the text holds.
            // Those dropped are the old and added lines that no longer fit: for "line cap on an
            // append" 3 + 1 - 3 = 1, so a1.
            QCOMPARE(change->added, text.last(std::min(lines.size(), text.size())));
            QCOMPARE(change->dropped,
                     shown.first(shown.size() + change->added.size() - text.size()));
        }
    }

    void editsEqualTheRebuild_data() {
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("newestFirst");
        for (const bool newestFirst : {false, true}) {
            const char *order = newestFirst ? "newest first" : "oldest first";
            QTest::addRow("all levels, %s", order) << kAllLevels << newestFirst;
            QTest::addRow("errors only, %s", order) << QStringList{"error"} << newestFirst;
            QTest::addRow("four levels, %s", order)
                << QStringList{"debug", "error", "fail", "warning"} << newestFirst;
            QTest::addRow("starting levels, %s", order)
                << QStringList{"debug", "error", "fail"} << newestFirst;
        }
    }

    void editsEqualTheRebuild() {
        QFETCH(QStringList, levels);
        QFETCH(bool, newestFirst);
        // With the cap of 6 used below, the third batch is the first to push a line out (3 + 2 + 2
        // = 7). From then on each edit has to remove at one end as well as add at the other. Plain
        // and empty lines are mixed in because they carry no level of their own.
        const QList<QStringList> batches{
            {"10:00 ERROR one", "plain", ""},
            {"2024-01-01 INFO dated", "DEBUG two"},
            {"INFO only", "x"},
            {"fatal three", "", "ERROR four", "warn five", "ERROR six"},
            {"quiet"},
            {"ERROR seven", "ERROR eight", "ERROR nine", "ERROR ten", "ERROR eleven"},
        };
        QString source;
        qsizetype count = 0;
        QString shown = logview::filteredLogs(source, levels, newestFirst);
        int edits = 0;
        for (const QStringList &batch : batches) {
            // Taken before the batch is added, since it describes the text about to be edited. The
            // two messages stand in for an empty result and are not log lines, so an edit on top
            // of them would leave the message among the lines.
            const bool message = shown == logview::noLogsAvailableText() ||
                                 shown == logview::noMatchingLogEntriesText();
            // The shown text has no newline after its last line, so it has one line more than it
            // has newlines.
            const qsizetype shownLines = shown.count(u'\n') + 1;
            const logview::FollowChange change = logview::appendCapped(source, count, batch, 6);
            const QString expected = logview::filteredLogs(source, levels, newestFirst);
            if (!message) {
                if (const auto edit =
                        logview::followEdit(change, levels, newestFirst, shownLines)) {
                    QCOMPARE(logview::applyEdit(shown, *edit), expected);
                    ++edits;
                    shown = expected;
                    continue;
                }
            }
            // Reached after a message or a refused edit. Either way the next batch starts from the
            // rebuilt text.
            shown = expected;
        }
        QVERIFY(edits > 0); // the edit path was exercised, not only the rebuild
    }

    // --- the state over a streaming kubectl ---

    void tailReplacesThenLinesArrive() {
        const Pod pod = twoContainerPod();
        m_state->selectPod(pod);
        m_state->logSession()->chooseContainer(QStringLiteral("envoy"));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QCOMPARE(*m_state->logs(), QStringLiteral("fetched ERROR\n"));
        // Forgets the calls of the plain fetches, so that the first call seen below is the one
        // that follows.
        m_kubectl->clearCalls();

        m_state->logSession()->toggleFollow();
        QVERIFY(m_state->logSession()->isFollowing());
        QTRY_COMPARE(m_kubectl->calls().size(), 1);
        const QStringList argv = m_kubectl->calls().first();
        // Looks only from "logs" on, so options placed before the subcommand do not matter. The
        // "--" keeps the pod name from being read as an option.
        QCOMPARE(argv.mid(argv.indexOf("logs")),
                 (QStringList{"logs", "-n", "default", "-c", "envoy", "-f", "--tail=1000", "--",
                              "api-1"}));
        // The stream ends by itself after its 25 lines: following turns off, the text stays.
        QTRY_VERIFY(!m_state->logSession()->isFollowing());
        // The fetched line is gone: the tail takes the place of the earlier text instead of being
        // added to it, which would show lines twice.
        QCOMPARE(*m_state->logs(), QStringLiteral("tail 1\ntail 2\n") + linesText("line ", 1, 25));
        QCOMPARE(m_state->logSession()->filteredLogs(),
                 QStringLiteral("No matching log entries found"));
    }

    void bufferKeepsTheNewestLines() {
        m_state->logSession()->setFollowLineCap(10);
        m_state->selectPod(makePod(QStringLiteral("api-1")));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->toggleFollow();
        QTRY_VERIFY(!m_state->logSession()->isFollowing());
        QCOMPARE(*m_state->logs(), linesText("line ", 16, 25));
    }

    void previousInstanceIsNotFollowed() {
        m_state->selectPod(twoContainerPod());
        QTRY_VERIFY(!m_state->isLoadingLogs());
        // Switching to the previous instance loads again, so a second wait is needed before the
        // follow starts.
        m_state->logSession()->togglePreviousLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QVERIFY(m_state->logSession()->previousLogs());
        m_kubectl->clearCalls();
        m_state->logSession()->toggleFollow();
        // Checked without waiting: turning following on must leave the previous instance at once.
        QVERIFY(!m_state->logSession()->previousLogs());
        QTRY_VERIFY(!m_state->logSession()->isFollowing());
        // The wait for the stream's end above guarantees that a call has been recorded, so first()
        // has something to return.
        QVERIFY(!m_kubectl->calls().first().contains(QStringLiteral("--previous")));
    }

    void kubectlFailureEndsFollowing() {
        m_kubectl.reset(); // one fake on PATH at a time
        // Assigning alone would build the new fake before destroying the old one, and both would
        // exist for a moment; hence the reset first.
        m_kubectl = std::make_unique<FakeKubectl>();
        // After two lines the process writes the last text to its error output and exits with 1.
        // The log must keep what arrived and show that message as its final line, behind "Error:
        // ".
        m_kubectl->respondStreaming({"logs", "-f"}, "one ERROR\n", "more ERROR ", 2, 1,
                                    "error: container is gone\n", 1);
        m_state->selectPod(makePod(QStringLiteral("gone-1")));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->toggleFollow();
        QTRY_VERIFY(!m_state->logSession()->isFollowing());
        QCOMPARE(*m_state->logs(), QStringLiteral("one ERROR\nmore ERROR 1\nmore ERROR 2\n"
                                                  "Error: error: container is gone\n"));
    }

    void endingTheStreamEndsItsKubectl_data() {
        QTest::addColumn<QString>("how");
        for (const char *how :
             {"toggled off", "another pod", "another container", "previous instance",
              "another namespace", "namespace chosen", "another cluster", "refresh", "screen gone"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void endingTheStreamEndsItsKubectl() {
        QFETCH(QString, how);
        // The container and previous-instance rows need a pod with a second container and
        // restarts. Both pods are named web-1, because that name selects the endless stream.
        const Pod pod = how.contains(u"container") || how.contains(u"previous")
                            ? twoContainerPod(QStringLiteral("web-1"))
                            : makePod(QStringLiteral("web-1"));
        // A refresh is told by the new tail replacing a longer text.
        const qint64 pid = followEndless(pod, how == u"refresh" ? 10 : 3);
        QVERIFY(processAlive(pid));
        // Calls are indexed from 0, so the count now is the index the next call will get. The
        // refresh branch relies on this to show that the new follow is the very next kubectl run.
        const int callsBefore = int(m_kubectl->calls().size());
        const qsizetype linesBefore = m_state->logs()->count(u'\n');

        if (how == u"toggled off")
            m_state->logSession()->toggleFollow();
        else if (how == u"another pod")
            m_state->selectPod(makePod(QStringLiteral("other-1")));
        else if (how == u"another container")
            m_state->logSession()->chooseContainer(QStringLiteral("envoy"));
        else if (how == u"previous instance")
            m_state->logSession()->togglePreviousLogs();
        else if (how == u"another namespace")
            m_provider->setNamespace(QStringLiteral("kube-system"));
        else if (how == u"namespace chosen")
            m_state->chooseNamespace(QStringLiteral("kube-system"));
        else if (how == u"another cluster")
            m_provider->setKubeConfig(KubeConfig{QStringLiteral("beta"), QStringLiteral("/k/b")});
        else if (how == u"refresh")
            m_state->refreshLogs();
        else if (how == u"screen gone") {
            // The state dies here with its stream still running. The pointer is cleared right
            // after, so that the checks below stop instead of using it.
            m_home->dropState();
            m_state = nullptr;
        }

        // The process ends outside this one, some time after the action, so its end is polled for.
        // This comes first, as it has to hold for every row, including the one that has no state
        // left to ask.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
        if (!m_state)
            return;
        if (how == u"refresh") {
            // A new stream in its place, whose tail replaces the text.
            QVERIFY(m_state->logSession()->isFollowing());
            QTRY_COMPARE(lastFollowCall(), callsBefore);
            QTRY_VERIFY(m_state->logs()->count(u'\n') < linesBefore);
            QVERIFY(m_state->logs()->startsWith(u"boot INFO\n"));
            return;
        }
        QVERIFY(!m_state->logSession()->isFollowing());
        if (how == u"toggled off") {
            // What arrived stays; nothing more comes.
            const QString kept = *m_state->logs();
            QVERIFY(kept.startsWith(u"boot INFO\ntick 1\ntick 2\ntick 3\n"));
            // Gives anything still queued in the event loop its chance to arrive before the text
            // is compared again.
            QCoreApplication::processEvents();
            QCOMPARE(*m_state->logs(), kept);
        }
    }

    void checkpointFreezesWhatWasShown() {
        const qint64 pid = followEndless(makePod(QStringLiteral("web-1")));
        QVERIFY(pid > 0);
        const QString shown = *m_state->logs();
        m_state->createCheckpoint();
        // No event loop turn lies between taking the text and making the checkpoint, so no line
        // can arrive in between and the two must be equal.
        QCOMPARE(m_state->checkpoints()->at(0).logs, shown);
        // The stream goes on into the current logs; the checkpoint keeps its text.
        QTRY_VERIFY(m_state->logs()->contains(u"tick "));
        // The checkpoint starts the current logs afresh: the tail is not sent again, and only
        // later ticks come in.
        QVERIFY(!m_state->logs()->contains(u"boot INFO"));
        QTRY_VERIFY(m_state->logs()->count(u'\n') >= 2);
        QCOMPARE(m_state->checkpoints()->at(0).logs, shown);
        // With the checkpoint selected, saving takes its frozen text, while copyLogs below still
        // takes the running one.
        m_state->checkpoints()->select(0);
        QCOMPARE(m_state->logSession()->logsToSave(LogSaver::Form::Raw), shown);
        // "Copy Logs" copies the followed current text.
        QVERIFY(m_state->copyLogs());
        QVERIFY(Clipboard::text().startsWith(u"tick "));
    }

    // --- the log document and find kept in step ---

    void linesAndFindFollowTheStream_data() {
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<bool>("findOnWorker"); // every text searched by a worker's pass
        for (const bool newestFirst : {false, true}) {
            const char *order = newestFirst ? "newest first" : "oldest first";
            QTest::addRow("all levels, %s", order)
                << kAllLevels << newestFirst << QByteArray("ERROR step ") << false << false;
            QTest::addRow("errors, %s", order) << QStringList{"error"} << newestFirst
                                               << QByteArray("ERROR step ") << false << false;
            QTest::addRow("errors, quiet stream, %s", order)
                << QStringList{"error"} << newestFirst << QByteArray("debug step ") << false
                << false;
            // Records arrive and show as their fields.
            QTest::addRow("fields view, all levels, %s", order)
                << kAllLevels << newestFirst << QByteArray("level=error msg=step") << true << false;
            QTest::addRow("fields view, errors, %s", order)
                << QStringList{"error"} << newestFirst << QByteArray("level=error msg=step") << true
                << false;
            // Coloured lines: the filter reads them without their escapes, the rows draw their
            // colours.
            QTest::addRow("coloured, all levels, %s", order)
                << kAllLevels << newestFirst << QByteArray("\x1b[1;31mERROR\x1b[0m step ") << false
                << false;
            QTest::addRow("coloured, errors, %s", order)
                << QStringList{"error"} << newestFirst
                << QByteArray("\x1b[38;5;196mERROR\x1b[39m step ") << false << false;
            // The find's passes run while lines arrive: the edits meanwhile are replayed.
            QTest::addRow("all levels, find on a worker, %s", order)
                << kAllLevels << newestFirst << QByteArray("ERROR step ") << false << true;
            QTest::addRow("fields view, errors, find on a worker, %s", order)
                << QStringList{"error"} << newestFirst << QByteArray("level=error msg=step") << true
                << true;
        }
    }

    void linesAndFindFollowTheStream() {
        QFETCH(QStringList, levels);
        QFETCH(bool, newestFirst);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, fields);
        QFETCH(bool, findOnWorker);
        m_kubectl.reset();
        m_kubectl = std::make_unique<FakeKubectl>();
        // Two tail lines and 40 more against a cap of 15 mean that rows leave at one end while
        // others arrive at the other. For the ERROR stream, steps 26 to 40 remain at the end.
        m_kubectl->respondStreaming({"logs", "-f"}, "start ERROR 1\nstart INFO 2\n", prefix, 40, 2);
        m_state->logSession()->setFollowLineCap(15);
        // toggleLogLevel flips a level, so it is called only where the view and the row disagree.
        for (const QString &key : kAllLevels) {
            if (levels.contains(key) != m_state->logView()->selectedLogLevels().contains(key))
                m_state->logView()->toggleLogLevel(key);
        }
        if (newestFirst)
            m_state->logView()->toggleNewestFirst();
        if (fields)
            m_state->logView()->toggleFieldsView();

        LogLinesModel lines;
        // Checks the model's rules and signals at every change, so a batch that inserts or removes
        // rows without announcing it properly fails the test even if the final rows are right.
        QAbstractItemModelTester tester(&lines,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogFind find;
        // A limit of 0 leaves no text short enough to be searched at once.
        if (findOnWorker)
            find.setInlineLimit(0);
        find.setActive(true);
        find.setPattern(QStringLiteral("1"));
        // Connected before the session is set, so the first rebuild already reaches the find. The
        // whole text is handed over only on a rebuild; between rebuilds the matches have to be
        // kept right through the edits.
        connect(&lines, &LogLinesModel::rebuilt, &find, [&] { find.setText(lines.shownText()); });
        lines.setFind(&find);
        lines.setSession(m_state->logSession());
        QSignalSpy appended(&lines, &LogLinesModel::appended);

        m_state->selectPod(makePod(QStringLiteral("s-1")));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->toggleFollow();
        QTRY_VERIFY(!m_state->logSession()->isFollowing());
        // The stream can end while a search is still running, and the ranges compared below are
        // final only once the find is idle.
        QTRY_VERIFY(!find.busy());

        const bool coloured = prefix.contains('\x1b');
        if (fields || coloured) {
            // The rows edited batch by batch are the rows built whole from the final text.
            LogLinesModel whole;
            LogFind wholeFind;
            wholeFind.setActive(true);
            wholeFind.setPattern(find.pattern());
            connect(&whole, &LogLinesModel::rebuilt, &wholeFind,
                    [&] { wholeFind.setText(whole.shownText()); });
            whole.setFind(&wholeFind);
            whole.setSession(m_state->logSession());
            QCOMPARE(lines.shownText(), whole.shownText());
            QCOMPARE(lines.rowCount(), whole.rowCount());
            for (int row = 0; row < lines.rowCount(); ++row) {
                QCOMPARE(lines.lineText(row), whole.lineText(row));
                QVERIFY(lines.rowRuns(row) == whole.rowRuns(row));
            }
        }
        if (coloured) {
            // A streamed line, drawn in its own red.
            const int newest = newestFirst ? 1 : lines.rowCount() - 2;
            QVERIFY(lines.lineText(newest).startsWith(QStringLiteral("ERROR step ")));
            const logview::StyledRun first = lines.rowRuns(newest).first();
            QCOMPARE(first.text, QStringLiteral("ERROR"));
            // Colour 196 of the 256-colour table is pure red, while code 31 takes entry 1 of the
            // theme's terminal palette.
            QCOMPARE(first.color, prefix.contains("196")
                                      ? QStringLiteral("#FF0000")
                                      : QString::fromLatin1(AppTheme::terminalPalette[1]));
            // Expected for both prefixes, although the 196 one sets only a colour in its escapes.
            QVERIFY(first.bold);
            QVERIFY(!appended.isEmpty()); // the stream reached the view by edits
        }
        if (fields) {
            QVERIFY(lines.lineText(newestFirst ? 1 : lines.rowCount() - 2)
                        .startsWith(QStringLiteral("error step")));
            QVERIFY(!appended.isEmpty());
            // The rows show fields here, not the log's own lines, so the comparison with the
            // filtered text below does not apply.
            return;
        }
        // The rows are the shown lines, each drawn from exactly its text.
        const QString shown = m_state->logSession()->filteredLogs();
        QCOMPARE(lines.shownText(), shown);
        // split keeps empty parts, so an empty line in the text counts as a row too.
        const QStringList expectedLines = shown.split(u'\n');
        QCOMPARE(lines.rowCount(), expectedLines.size());
        for (int row = 0; row < lines.rowCount(); ++row) {
            QCOMPARE(lines.data(lines.index(row), LogLinesModel::LineRole).toString(),
                     expectedLines[row]);
            QString drawn;
            for (const logview::StyledRun &run : lines.rowRuns(row))
                drawn += run.text;
            QCOMPARE(drawn, expectedLines[row]);
        }
        const logview::FindResult fresh =
            logview::findMatches(lines.shownText(), find.pattern(), false, false);
        // Compares ranges carried through the edits with a search from scratch. For the ERROR
        // stream shown whole, the matches in steps 1, 10 to 19 and 21 have come and gone, and only
        // the one in step 31 is left.
        QCOMPARE(find.ranges(), fresh.ranges);
        // Every row's backgrounds are the fresh search's matches on that line.
        qsizetype lineStart = 0;
        for (int row = 0; row < lines.rowCount(); ++row) {
            QList<logview::TextRange> expected;
            for (const logview::TextRange &r : fresh.ranges) {
                // Turns a position in the whole text into one within the row. With the oldest
                // first, "ERROR step 26" and its newline take 14 characters, so step 31 in row 5
                // starts at 70 and its match at 82 becomes 12.
                if (r.start >= lineStart && r.start < lineStart + expectedLines[row].size())
                    expected.append(logview::TextRange{r.start - lineStart, r.length});
            }
            QCOMPARE(find.lineMatches(row), expected);
            lineStart += expectedLines[row].size() + 1;
        }
        // The quiet stream is left out: with errors only, its debug lines are all filtered away,
        // so there may be nothing to append.
        if (prefix.startsWith("ERROR"))
            QVERIFY(!appended.isEmpty()); // the stream reached the view by edits
    }
};

// Also creates the application object, which the event loop behind the waits and the clipboard
// check need.
QTEST_MAIN(TestLogFollow)
#include "tst_log_follow.moc"
