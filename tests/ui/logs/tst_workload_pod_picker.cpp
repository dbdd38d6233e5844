// Choosing the pods of a workload too big to merge whole: the details panel's "Logs of all N
// pods" opens the picker, whose choice (and nothing else) reaches kubectl. In an offscreen
// window over the fake kubectl, driven by real mouse and key events.
#include "fake_kubectl_control.h"
#include "log_panel_harness.h"
#include "screens/home_screen_state.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

const QString kReplicaSet = QStringLiteral("web-5d8f9c7b6");

// Pod `n` of the Deployment: web-5d8f9c7b6-p00, -p01, ... (the listing's order is by name).
QString podName(int n) {
    return kReplicaSet + QStringLiteral("-p%1").arg(n, 2, 10, QLatin1Char('0'));
}

QStringList podNames(const QList<int> &numbers) {
    QStringList names;
    for (const int n : numbers)
        names.append(podName(n));
    return names;
}

QList<int> range(int from, int to) { // [from, to)
    QList<int> numbers;
    for (int n = from; n < to; ++n)
        numbers.append(n);
    return numbers;
}

// `count` running pods of the Deployment's ReplicaSet and a bare pod.
QByteArray listing(int count) {
    QByteArrayList items;
    for (int n = 0; n < count; ++n)
        items.append(QStringLiteral(R"({"metadata": {"name": "%1", "namespace": "shop",
            "creationTimestamp": "2026-03-10T11:00:00Z", "ownerReferences": [{"kind": "ReplicaSet",
            "name": "%2", "controller": true}]}, "status": {"phase": "Running",
            "containerStatuses": [{"ready": true, "restartCount": 0}]}})")
                         .arg(podName(n), kReplicaSet)
                         .toUtf8());
    items.append(R"({"metadata": {"name": "solo", "namespace": "shop",
        "creationTimestamp": "2026-03-10T11:00:00Z"}, "status": {"phase": "Running"}})");
    return "{\"items\": [" + items.join(',') + "]}";
}

} // namespace

class TestWorkloadPodPicker : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;

    // The details panel over a listing of `count` pods of one Deployment, its first pod shown.
    void start(int count) {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, R"({"items": []})");
        m_kubectl->respond({"get", "pods"}, listing(count));
        m_kubectl->respond({"logs", "--timestamps"}, "2026-03-10T11:00:01Z up\n");
        m_kubectl->respond({"logs"}, "one pod\n");
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        m_state = m_panel->state();
        QVERIFY(m_state);
        m_window = m_panel->window();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCoro::waitFor(m_panel->provider()->loadPods());
        QCOMPARE(m_panel->provider()->pods().size(), count + 1);
        m_state->selectPod(m_panel->provider()->pods().constFirst());
        QCOMPARE(m_state->logSession()->workloadPodCount(), count);
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_kubectl->clearCalls();
    }

    QQuickItem *item(const QString &name) const { return m_panel->item(name); }
    QObject *picker() const { return m_panel->object(QStringLiteral("workloadPodPicker")); }
    // Fully open; and there at all (made at each opening, it stays until it has closed).
    bool pickerOpen() const { return picker() && picker()->property("opened").toBool(); }
    bool pickerShown() const { return picker() != nullptr; }

    void click(const QString &name) { m_panel->click(name); }
    void clickPod(int n) { click(QStringLiteral("pickPod_") + podName(n)); }
    void openPicker() {
        click(QStringLiteral("workloadLogsButton"));
        QTRY_VERIFY(pickerOpen());
        QTRY_VERIFY(item(QStringLiteral("podPickerFilter"))->hasActiveFocus());
    }
    void setFilter(const QString &text) {
        click(QStringLiteral("podPickerFilter"));
        QTRY_VERIFY(item(QStringLiteral("podPickerFilter"))->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        QCOMPARE(item(QStringLiteral("podPickerFilter"))->property("text").toString(), text);
    }
    QString countText() const {
        return item(QStringLiteral("podPickerCount"))->property("text").toString();
    }
    int shownRows() const {
        return item(QStringLiteral("podPickerList"))->property("count").toInt();
    }
    bool canShow() const { return item(QStringLiteral("podPickerShow"))->isEnabled(); }
    bool isChecked(int n) const {
        QQuickItem *row = item(QStringLiteral("pickPod_") + podName(n));
        return row && row->property("checked").toBool();
    }

    // The pods whose logs the merged view fetched, sorted.
    QStringList fetchedPods() const {
        QStringList pods;
        for (const QStringList &call : m_kubectl->calls()) {
            if (call.contains(QStringLiteral("--timestamps")))
                pods.append(call.last()); // the pod's name ends the command, after "--"
        }
        pods.sort();
        return pods;
    }

    void saveScreenshot(const QString &name) {
        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    }

    void cleanup() {
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }

    // Up to the limit the button merges every pod at once; above it the picker asks first.
    void pickerOnlyAboveTheLimit_data() {
        QTest::addColumn<int>("pods");
        QTest::addColumn<bool>("asks");
        QTest::newRow("50 pods: merged at once") << 50 << false;
        QTest::newRow("51 pods: picked first") << 51 << true;
    }
    void pickerOnlyAboveTheLimit() {
        QFETCH(int, pods);
        QFETCH(bool, asks);
        start(pods);
        QCOMPARE(m_state->logSession()->workloadPodLimit(), 50);
        click(QStringLiteral("workloadLogsButton"));
        if (asks) {
            QTRY_VERIFY(pickerOpen());
            QVERIFY(!m_state->logSession()->showingWorkload());
            QCOMPARE(item(QStringLiteral("podPickerSummary"))->property("text").toString(),
                     QStringLiteral("Up to 50 of the 51 pods of Deployment web go into the "
                                    "merged view."));
        } else {
            QTRY_VERIFY(m_state->logSession()->showingWorkload());
            QVERIFY(!pickerShown());
            QTRY_COMPARE(fetchedPods(), podNames(range(0, 50)));
        }
    }

    // The first 50 come checked; the filter narrows the rows (any case); the count follows each
    // check; above the limit neither the button nor Enter shows anything; Enter then merges
    // exactly the chosen pods.
    void chosenPodsAreMerged() {
        start(60);
        openPicker();
        QCOMPARE(shownRows(), 60);
        QCOMPARE(countText(), QStringLiteral("50 chosen"));
        QVERIFY(canShow());
        QVERIFY(isChecked(0));
        QVERIFY(isChecked(3));
        saveScreenshot(QStringLiteral("workload_pod_picker"));

        setFilter(QStringLiteral("P5"));
        QTRY_COMPARE(shownRows(), 10); // p50 ... p59
        QVERIFY(!isChecked(55));
        clickPod(55);
        QTRY_COMPARE(countText(), QStringLiteral("51 chosen: at most 50"));
        QVERIFY(isChecked(55));
        QVERIFY(!canShow());
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(pickerOpen());

        setFilter(QStringLiteral("zzz"));
        QTRY_COMPARE(shownRows(), 0);
        QVERIFY(item(QStringLiteral("podPickerNoMatch"))->isVisible());

        setFilter(QString());
        QTRY_COMPARE(shownRows(), 60);
        QVERIFY(isChecked(3));
        clickPod(3);
        QTRY_COMPARE(countText(), QStringLiteral("50 chosen"));
        QVERIFY(canShow());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!pickerShown());
        QTRY_VERIFY(m_state->logSession()->showingWorkload());
        QStringList expected = podNames(range(0, 50)) + QStringList{podName(55)};
        expected.removeOne(podName(3));
        QTRY_COMPARE(fetchedPods(), expected);
        QTRY_VERIFY(!m_state->isLoadingLogs());
    }

    // "Uncheck all" and "Check shown" make a choice that a cancel (Escape or the button)
    // drops: nothing is fetched, and the next opening starts afresh with the first 50, whose
    // "Show Logs" merges those.
    void cancelFetchesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }
    void cancelFetchesNothing() {
        QFETCH(bool, escape);
        start(60);
        openPicker();
        click(QStringLiteral("podPickerUncheckAll"));
        QTRY_COMPARE(countText(), QStringLiteral("0 chosen"));
        QVERIFY(!canShow());
        setFilter(QStringLiteral("p1"));
        QTRY_COMPARE(shownRows(), 10);
        click(QStringLiteral("podPickerCheckShown"));
        QTRY_COMPARE(countText(), QStringLiteral("10 chosen"));
        QVERIFY(canShow());

        if (escape)
            QTest::keyClick(m_window, Qt::Key_Escape);
        else
            click(QStringLiteral("podPickerCancel"));
        QTRY_VERIFY(!pickerShown());
        QVERIFY(!m_state->logSession()->showingWorkload());

        openPicker();
        QCOMPARE(item(QStringLiteral("podPickerFilter"))->property("text").toString(), QString());
        QCOMPARE(shownRows(), 60);
        QCOMPARE(countText(), QStringLiteral("50 chosen"));
        click(QStringLiteral("podPickerShow"));
        QTRY_VERIFY(!pickerShown());
        QTRY_VERIFY(m_state->logSession()->showingWorkload());
        QTRY_COMPARE(fetchedPods(), podNames(range(0, 50)));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QCOMPARE(fetchedPods(), podNames(range(0, 50))); // none from before the cancel
    }
};

QTEST_MAIN(TestWorkloadPodPicker)
#include "tst_workload_pod_picker.moc"
