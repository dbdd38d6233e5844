// Restart and scale of the selected pod's workload, through the whole application over the fake
// kubectl: which pods offer them, the confirmations (and what cancelling leaves undone), the
// command lines, kubectl's answer in the snack bar, and the rollout's panel and its kubectl.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QtTest>

#include <csignal>

namespace {

// A pod of the listing in "shop", owned by `owner` ("ReplicaSet/web-5d8f9c7b6").
QByteArray podItem(const QString &name, const QString &owner) {
    // The owner is split at its first slash: "ReplicaSet/web-5d8f9c7b6" gives the kind
    // "ReplicaSet" for %2 and the name "web-5d8f9c7b6" for %3. The values go into the JSON
    // unescaped, so they must hold no quotes or backslashes. The arg() call with three strings
    // replaces them in one pass, so a "%1" inside a value would stay as it is.
    return QStringLiteral(R"({"metadata": {"name": "%1", "namespace": "shop",
        "creationTimestamp": "2026-03-10T11:00:00Z", "ownerReferences": [{"kind": "%2",
        "name": "%3", "controller": true}]}, "status": {"phase": "Running",
        "containerStatuses": [{"ready": true, "restartCount": 0}]}})")
        .arg(name, owner.section(u'/', 0, 0), owner.section(u'/', 1))
        .toUtf8();
}

// The arguments from the operation's first word on (the common options left out), of the
// runs that name `word`.
QList<QStringList> runsOf(const FakeKubectl &kubectl, const QString &word) {
    // Keeps the order in which the runs were recorded. `word` must equal a whole argument, and the
    // cut is made at its first place: asked for "status", a rollout run comes back starting at
    // "status", not at "rollout".
    QList<QStringList> out;
    for (const QStringList &call : kubectl.calls()) {
        const qsizetype at = call.indexOf(word);
        if (at >= 0)
            out.append(call.mid(at));
    }
    return out;
}

} // namespace

// Each test calls start() for a fresh application over a freshly scripted kubectl, picks a pod by
// name with select(), and then works the real buttons and dialogs. Results are read from two
// sides: what the window shows, and which command lines the fake kubectl recorded.
class TestWorkloadOps : public QObject {
    Q_OBJECT

private:
    // Declared before the application, so that even plain member destruction ends the application
    // first, while the kubectl it uses still exists.
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<AppHarness> m_app;

    // The old application goes before its kubectl is replaced. `rules` adds the answers a test
    // needs, and must do so here because the application is created at the end; an empty function
    // is skipped.
    void start(const std::function<void(FakeKubectl &)> &rules = {}) {
        m_app.reset();
        m_kubectl = std::make_unique<FakeKubectl>();
        if (rules)
            rules(*m_kubectl);
        m_kubectl->respond({"get", "namespaces"}, R"({"items": []})");
        // The two web pods share one ReplicaSet, which is why the dialogs below speak of 2 pods,
        // while db-0 is the only pod of its StatefulSet. The other owners are there for the kinds
        // and names that offer less.
        m_kubectl->respond({"get", "pods"},
                           "{\"items\": [" +
                               podItem("web-5d8f9c7b6-aaaa1", "ReplicaSet/web-5d8f9c7b6") + "," +
                               podItem("web-5d8f9c7b6-bbbb2", "ReplicaSet/web-5d8f9c7b6") + "," +
                               podItem("db-0", "StatefulSet/db") + "," +
                               podItem("agent-x7k2p", "DaemonSet/agent") + "," +
                               podItem("report-q8w2e", "Job/report") + "," +
                               podItem("odd-1", "ReplicaSet/--all") + "]}");
        m_app = std::make_unique<AppHarness>(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(m_app->page(), QStringLiteral("home"));
        QVERIFY(m_app->settle());
        // All six pods must be in before a test looks one up by name.
        QCOMPARE(m_app->provider()->podCount(), 6);
    }

    // selectPod takes a position in the provider's list, so the name is turned into one first. The
    // list is held in a local so that both iterators belong to the same one. Waiting for
    // selectedPodName makes sure that the buttons clicked next act on this pod.
    void select(const QString &pod) {
        const QList<Pod> pods = m_app->provider()->pods();
        const auto it =
            std::find_if(pods.cbegin(), pods.cend(), [&](const Pod &p) { return p.name == pod; });
        QVERIFY(it != pods.cend());
        QMetaObject::invokeMethod(m_app->homeState(), "selectPod",
                                  Q_ARG(int, int(it - pods.cbegin())));
        QTRY_COMPARE(m_app->homeState()->property("selectedPodName").toString(), pod);
        QVERIFY(m_app->settle());
    }

    // The dialog is looked up anew on every try, as it may not exist until its button is clicked,
    // and it counts only once "opened" is true. Null after the timeout lets the caller's QVERIFY
    // fail in the test itself.
    QObject *openedDialog(const QString &name) {
        QObject *dialog = nullptr;
        if (!QTest::qWaitFor([&] {
                dialog = m_app->object(name);
                return dialog && dialog->property("opened").toBool();
            }))
            return nullptr;
        return dialog;
    }

    // The rollout's panel is a popup: shown is opened, not an item in the window's tree.
    bool panelShown() const {
        QObject *panel = m_app->object(QStringLiteral("rolloutPanel"));
        return panel && panel->property("visible").toBool();
    }

    // Empty while there is no snack bar, so callers can poll it until the expected text arrives.
    QString snackText() const {
        QQuickItem *text = m_app->item(QStringLiteral("snackBarText"));
        return text ? text->property("text").toString() : QString();
    }

private Q_SLOTS:
    // QTest runs this after each test function and each data row, also after a failed one, so no
    // application or followed kubectl outlives its test.
    void cleanup() {
        m_app.reset();
        m_kubectl.reset();
    }

    // Restart for the three kinds that roll out; scale only where there are replicas; nothing
    // for a Job or for an owner whose name could be read as an option.
    void offeredFor_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("scale");
        QTest::newRow("deployment") << "web-5d8f9c7b6-aaaa1" << true << true;
        QTest::newRow("statefulset") << "db-0" << true << true;
        QTest::newRow("daemonset") << "agent-x7k2p" << true << false;
        QTest::newRow("job") << "report-q8w2e" << false << false;
        // The owner's kind is the same as in the deployment row, which offers both buttons; here
        // the owner is named "--all".
        QTest::newRow("hostile owner name") << "odd-1" << false << false;
    }
    void offeredFor() {
        QFETCH(QString, pod);
        QFETCH(bool, restart);
        QFETCH(bool, scale);
        start();
        select(pod);
        // The delete button shows that the selected pod's actions are up. Without this wait, a
        // missing restart or scale button could just mean that it has not appeared yet.
        QTRY_VERIFY(m_app->visibleItem(QStringLiteral("deletePodButton")));
        QCOMPARE(m_app->visibleItem(QStringLiteral("restartWorkloadButton")) != nullptr, restart);
        QCOMPARE(m_app->visibleItem(QStringLiteral("scaleWorkloadButton")) != nullptr, scale);
    }

    void restartConfirmedThenFollowed() {
        // The scripted status run prints its two lines and ends, so the rollout finishes by
        // itself.
        start([](FakeKubectl &k) {
            k.respond({"rollout", "restart"}, "deployment.apps/web restarted\n");
            k.respond({"rollout", "status"},
                      "Waiting for deployment \"web\" rollout to finish: 1 out of 2 new replicas "
                      "have been updated...\ndeployment \"web\" successfully rolled out\n");
        });
        select(QStringLiteral("web-5d8f9c7b6-aaaa1"));

        // Cancelled: nothing runs.
        m_app->click(m_app->visibleItem(QStringLiteral("restartWorkloadButton")));
        QObject *dialog = openedDialog(QStringLiteral("workloadConfirmDialog"));
        QVERIFY(dialog);
        const QString question =
            m_app->item(QStringLiteral("workloadConfirmQuestion"))->property("text").toString();
        QCOMPARE(question, QStringLiteral("Restart deployment \"web\" in namespace \"shop\"?"));
        // Both web pods belong to the deployment, not just the selected one, hence 2.
        QVERIFY(m_app->item(QStringLiteral("workloadConfirmDetail"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Its 2 pods are replaced")));
        m_app->click(m_app->visibleItem(QStringLiteral("workloadConfirmCancel")));
        // The dialog object is gone after closing, so the next openedDialog() cannot find the
        // cancelled one.
        QTRY_VERIFY(!m_app->object(QStringLiteral("workloadConfirmDialog")));
        QVERIFY(runsOf(*m_kubectl, QStringLiteral("rollout")).isEmpty());

        m_app->click(m_app->visibleItem(QStringLiteral("restartWorkloadButton")));
        QVERIFY(openedDialog(QStringLiteral("workloadConfirmDialog")));
        m_app->click(m_app->visibleItem(QStringLiteral("workloadConfirmAccept")));
        QTRY_COMPARE(snackText(), QStringLiteral("deployment.apps/web restarted"));
        QTRY_VERIFY(panelShown());
        QObject *actions = m_app->object(QStringLiteral("workloadActions"))
                               ->property("actions")
                               .value<QObject *>();
        QVERIFY(actions);
        // The panel is already shown, so the rollout has begun and a false here means that its
        // kubectl has ended.
        QTRY_VERIFY(!actions->property("rolloutRunning").toBool());
        QVERIFY(actions->property("rolloutSucceeded").toBool());
        QCOMPARE(m_app->item(QStringLiteral("rolloutText"))->property("text").toString(),
                 QStringLiteral("Waiting for deployment \"web\" rollout to finish: 1 out of 2 new "
                                "replicas have been updated...\ndeployment \"web\" successfully "
                                "rolled out"));
        // The whole list is compared: one restart, from the accepted dialog, and then one status
        // run that watches with -w. The target is deployment/web although the pod's owner is the
        // ReplicaSet web-5d8f9c7b6, whose hash suffix is left off.
        QCOMPARE(runsOf(*m_kubectl, QStringLiteral("rollout")),
                 (QList<QStringList>{
                     {"rollout", "restart", "-n", "shop", "--", "deployment/web"},
                     {"rollout", "status", "-n", "shop", "-w", "--", "deployment/web"}}));
        m_app->screenshot(QStringLiteral("workload-rollout"));
        m_app->click(m_app->visibleItem(QStringLiteral("rolloutClose")));
        // A finished rollout stays active, with its text on view, until the panel is closed.
        QTRY_VERIFY(!actions->property("rolloutActive").toBool());
        QTRY_VERIFY(!panelShown());
    }

    // kubectl's refusal is shown as it said it; no rollout is followed.
    void restartRefused() {
        start([](FakeKubectl &k) {
            k.respond({"rollout", "restart"}, {},
                      "Error from server (NotFound): deployments.apps \"web\" not found\n", 1);
        });
        // The other pod of the same ReplicaSet, which must lead to the same deployment/web.
        select(QStringLiteral("web-5d8f9c7b6-bbbb2"));
        m_app->click(m_app->visibleItem(QStringLiteral("restartWorkloadButton")));
        QVERIFY(openedDialog(QStringLiteral("workloadConfirmDialog")));
        m_app->click(m_app->visibleItem(QStringLiteral("workloadConfirmAccept")));
        QTRY_COMPARE(snackText(), QStringLiteral("Failed to restart deployment/web: Error from "
                                                 "server (NotFound): deployments.apps \"web\" "
                                                 "not found"));
        QCOMPARE(runsOf(*m_kubectl, QStringLiteral("status")).size(), 0);
        // The panel object exists even when closed; checking this first keeps panelShown() from
        // being false merely because nothing was found.
        QVERIFY(m_app->object(QStringLiteral("rolloutPanel")));
        QVERIFY(!panelShown());
    }

    // Closing the panel ends the kubectl that follows the rollout.
    void closingThePanelEndsKubectl() {
        start([](FakeKubectl &k) {
            k.respond({"rollout", "restart"}, "daemonset.apps/agent restarted\n");
            k.respondStreaming({"rollout", "status"}, {}, "Waiting ", -1, 50);
        });
        select(QStringLiteral("agent-x7k2p"));
        m_app->click(m_app->visibleItem(QStringLiteral("restartWorkloadButton")));
        QVERIFY(openedDialog(QStringLiteral("workloadConfirmDialog")));
        m_app->click(m_app->visibleItem(QStringLiteral("workloadConfirmAccept")));
        // The fake keeps printing numbered lines, so "Waiting 3" proves that output reaches the
        // panel while the run goes on.
        QTRY_VERIFY(m_app->item(QStringLiteral("rolloutText"))
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("Waiting 3")));
        const QList<QStringList> calls = m_kubectl->calls();
        int status = -1;
        // pidOf() takes a position in the full list of calls, so the position is searched here
        // instead of using runsOf(). The last status run wins, and -1 means there was none.
        for (int i = 0; i < calls.size(); ++i)
            status = calls[i].contains(QStringLiteral("status")) ? i : status;
        QVERIFY(status >= 0);
        const qint64 pid = m_kubectl->pidOf(status);
        // kill() treats zero and negative numbers as process groups, so the checks below need a
        // real pid.
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing and only asks whether the process exists: 0 means it does.
        QCOMPARE(::kill(pid_t(pid), 0), 0);
        m_app->click(m_app->visibleItem(QStringLiteral("rolloutClose")));
        QTRY_VERIFY(!panelShown());
        // Polled, because the process may still exist for a moment after the panel has closed.
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    }

    void scale() {
        start([](FakeKubectl &k) { k.respond({"scale"}, "statefulset.apps/db scaled\n"); });
        select(QStringLiteral("db-0"));
        m_app->click(m_app->visibleItem(QStringLiteral("scaleWorkloadButton")));
        QObject *dialog = openedDialog(QStringLiteral("scaleWorkloadDialog"));
        QVERIFY(dialog);
        QCOMPARE(m_app->item(QStringLiteral("scaleWorkloadCurrent"))->property("text").toString(),
                 QStringLiteral("Pods now: 1"));
        // The pointer stays usable through the loop because a refused count leaves the dialog
        // open.
        QQuickItem *input = m_app->item(QStringLiteral("scaleWorkloadCountInput"));
        // Not a count: the dialog stays with a message, nothing runs.
        for (const char *text : {"abc", "-1", "1001", ""}) {
            // Covers text that is no number, a negative one, one above the accepted range and an
            // empty field. Setting the property puts the value in whole, without going through key
            // presses.
            input->setProperty("text", QString::fromLatin1(text));
            m_app->click(m_app->visibleItem(QStringLiteral("scaleWorkloadConfirm")));
            QVERIFY(dialog->property("opened").toBool());
            QVERIFY(!m_app->item(QStringLiteral("scaleWorkloadCountMessage"))
                         ->property("text")
                         .toString()
                         .isEmpty());
        }
        QVERIFY(runsOf(*m_kubectl, QStringLiteral("scale")).isEmpty());
        input->setProperty("text", QStringLiteral("3"));
        m_app->click(m_app->visibleItem(QStringLiteral("scaleWorkloadConfirm")));
        QTRY_COMPARE(snackText(), QStringLiteral("statefulset.apps/db scaled"));
        // Compared at once, without polling: the snack bar already shows kubectl's answer, so the
        // run has been recorded. Having only one entry also proves that the four refused inputs
        // started nothing.
        QCOMPARE(
            runsOf(*m_kubectl, QStringLiteral("scale")),
            (QList<QStringList>{{"scale", "-n", "shop", "--replicas=3", "--", "statefulset/db"}}));
    }

    // Zero asks a second time; only a yes there scales.
    void scaleToZeroAsksAgain() {
        start([](FakeKubectl &k) { k.respond({"scale"}, "deployment.apps/web scaled\n"); });
        select(QStringLiteral("web-5d8f9c7b6-aaaa1"));
        // Cancelling comes first, so that a run it started by mistake would be seen before the
        // accepted round adds its own.
        for (const bool confirm : {false, true}) {
            m_app->click(m_app->visibleItem(QStringLiteral("scaleWorkloadButton")));
            QVERIFY(openedDialog(QStringLiteral("scaleWorkloadDialog")));
            // The field starts from the number of pods, 2, in both rounds; the 0 entered in the
            // cancelled round is not kept.
            QCOMPARE(
                m_app->item(QStringLiteral("scaleWorkloadCountInput"))->property("text").toString(),
                QStringLiteral("2"));
            m_app->item(QStringLiteral("scaleWorkloadCountInput"))
                ->setProperty("text", QStringLiteral("0"));
            m_app->click(m_app->visibleItem(QStringLiteral("scaleWorkloadConfirm")));
            // Confirming the count only opens this second dialog, the same one that restart uses,
            // with its own question.
            QVERIFY(openedDialog(QStringLiteral("workloadConfirmDialog")));
            QCOMPARE(
                m_app->item(QStringLiteral("workloadConfirmQuestion"))->property("text").toString(),
                QStringLiteral("Scale deployment \"web\" in namespace \"shop\" to 0 replicas?"));
            m_app->click(m_app->visibleItem(confirm ? QStringLiteral("workloadConfirmAccept")
                                                    : QStringLiteral("workloadConfirmCancel")));
            // Waiting for it to go keeps the next round from finding this round's dialog.
            QTRY_VERIFY(!m_app->object(QStringLiteral("workloadConfirmDialog")));
            if (!confirm)
                QVERIFY(runsOf(*m_kubectl, QStringLiteral("scale")).isEmpty());
        }
        // Polled, since the run starts some time after the dialog has closed. The single entry
        // shows that only the accepted round scaled.
        QTRY_COMPARE(
            runsOf(*m_kubectl, QStringLiteral("scale")),
            (QList<QStringList>{{"scale", "-n", "shop", "--replicas=0", "--", "deployment/web"}}));
        QTRY_COMPARE(snackText(), QStringLiteral("deployment.apps/web scaled"));
    }
};

// The class has Q_OBJECT inside a source file, so moc's output must be included after it; without
// that the program would not link.
QTEST_MAIN(TestWorkloadOps)
#include "tst_workload_ops.moc"
