// Port forwards in the whole application over the fake kubectl: "Forward a port" in the pod's
// facts opens the dialog with the ports the pod declares; Forward starts kubectl with the chosen
// ports; the top bar's "Forwards (N)" lists the forward with its state and address, copies it,
// opens it in the browser and stops it; a failure shows kubectl's words as plain text.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "platform/clipboard.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtTest>

namespace {

// A pod whose two containers declare ports: a name shared, one UDP port.
const QByteArray kPod = R"({"metadata": {"name": "web-1", "namespace": "default",
      "creationTimestamp": "2026-03-10T11:00:00Z"},
    "spec": {"containers": [
      {"name": "web", "ports": [{"containerPort": 8080, "name": "http"},
                                {"containerPort": 9090, "name": "metrics"},
                                {"containerPort": 53, "protocol": "UDP"}]},
      {"name": "sidecar", "ports": [{"containerPort": 8080, "name": "http"}]}]},
    "status": {"phase": "Running", "containerStatuses": [
      {"name": "web", "ready": true, "restartCount": 0, "state": {"running": {}}},
      {"name": "sidecar", "ready": true, "restartCount": 0, "state": {"running": {}}}]}})";

// Both tests call this before they build the AppHarness, so the answers are in place when the
// application makes its first calls.
void script(FakeKubectl &kubectl) {
    kubectl.respond({QStringLiteral("namespaces")}, namespacesJson({QStringLiteral("default")}));
    kubectl.respond({QStringLiteral("pods")}, podsJson({kPod}));
    kubectl.respond({QStringLiteral("events")}, R"({"kind": "List", "items": []})");
    kubectl.respond({QStringLiteral("logs")}, "started\n");
}

QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Index of the first port-forward call, or -1 while there is none. The index fits both calls() and
// pidOf(), which lets a test tie the arguments to the process.
int forwardCall(const FakeKubectl &kubectl) {
    const QList<QStringList> calls = kubectl.calls();
    for (int i = 0; i < calls.size(); ++i) {
        if (calls[i].contains(QStringLiteral("port-forward")))
            return i;
    }
    return -1;
}

// The top bar's list of forwards is open, its enter transition done.
bool popupShown(QQuickItem *forwardsButton) {
    // A button without a popup counts as not shown, so a waiting caller times out instead of
    // crashing.
    const QObject *popup = forwardsButton->property("popup").value<QObject *>();
    return popup && popup->property("opened").toBool() &&
           popup->property("opacity").toReal() == 1.0;
}

// Takes what Qt.openUrlExternally hands over: no browser starts in a test.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Has to be a slot: QDesktopServices::setUrlHandler finds it by the name "open" through the
    // meta-object.
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

// Each test declares its FakeKubectl before its AppHarness. Locals are destroyed in reverse order,
// so the fake outlives the application that calls it.
class TestPortForwardApp : public QObject {
    Q_OBJECT

    // Selects the pod and opens the forward dialog from its facts; null when that fails.
    static QObject *openDialog(AppHarness &app) {
        QQuickItem *row = app.item(QStringLiteral("podRow_web-1"));
        if (!row)
            return nullptr;
        app.click(row);
        // The facts appear some time after the row is clicked, so the button is waited for; the
        // wait yields only a bool, hence the second lookup below.
        if (!QTest::qWaitFor([&] { return app.visibleItem(QStringLiteral("forwardPortButton")); }))
            return nullptr;
        QQuickItem *button = app.visibleItem(QStringLiteral("forwardPortButton"));
        // A click on a disabled button would do nothing, and the wait for the dialog would then
        // run out without saying why.
        if (!button->isEnabled())
            return nullptr;
        app.click(button);
        // The button itself carries the object that opens its dialogs, so the lookup starts from
        // there.
        return quillmar::test::openedDialog(button->property("dialogs").value<QObject *>(),
                                            QStringLiteral("portForwardDialog"));
    }

private Q_SLOTS:
    void forwardListedCopiedOpenedStopped() {
        FakeKubectl kubectl;
        script(kubectl);
        // Prints the first line, then another every 500 ms without end, so the process keeps
        // running until it is stopped. Port 43127 appears only in this output, so the address
        // shown later must have been read from it.
        kubectl.respondStreaming({QStringLiteral("port-forward")},
                                 "Forwarding from 127.0.0.1:43127 -> 9090\n",
                                 "Handling connection for 9090 #", -1, 500);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // Looked up with item(), since the button exists but is hidden while there are no
        // forwards. The same pointer serves for the rest of the test.
        QQuickItem *forwards = app.item(QStringLiteral("portForwardsButton"));
        QVERIFY(forwards);
        QVERIFY(!forwards->isVisible());

        QObject *dialog = openDialog(app);
        QVERIFY(dialog);
        // The TCP ports the pod declares, each number once; the first one proposed.
        QCOMPARE(text(quillmar::test::findItem(dialog, QStringLiteral("portChoice0"))),
                 QStringLiteral("8080 http · web, sidecar"));
        QCOMPARE(text(quillmar::test::findItem(dialog, QStringLiteral("portChoice1"))),
                 QStringLiteral("9090 metrics · web"));
        // Four declarations give two choices: 8080 appears in both containers and is merged, and
        // the UDP port 53 is dropped.
        QVERIFY(!quillmar::test::findItem(dialog, QStringLiteral("portChoice2")));
        QQuickItem *remote = quillmar::test::findItem(dialog, QStringLiteral("remotePortInput"));
        QCOMPARE(text(remote), QStringLiteral("8080"));
        app.screenshot(QStringLiteral("port-forward-dialog"));
        // Choosing a port writes its number into the remote field, replacing the proposed 8080.
        app.click(quillmar::test::findItem(dialog, QStringLiteral("portChoice1")));
        QCOMPARE(text(remote), QStringLiteral("9090"));
        app.click(quillmar::test::findItem(dialog, QStringLiteral("forwardButton")));

        // kubectl runs with the chosen ports, over the cluster's kubeconfig, on 127.0.0.1.
        QTRY_VERIFY(forwardCall(kubectl) >= 0);
        // Kept for the process checks at the end, which need the pid of this same call.
        const int call = forwardCall(kubectl);
        const QStringList argv = kubectl.calls().at(call);
        // The local field was left empty, so the pair is ":9090" and kubectl picks the local port
        // itself.
        QCOMPARE(argv.mid(argv.indexOf(QStringLiteral("port-forward"))),
                 (QStringList{"port-forward", "pod/web-1", "-n", "default", ":9090", "--address",
                              "127.0.0.1"}));
        // Only the flag is checked here, not the path that follows it.
        QCOMPARE(argv.first(), QStringLiteral("--kubeconfig"));

        QTRY_VERIFY(forwards->isVisible());
        QCOMPARE(text(forwards), QStringLiteral("Forwards (1)"));
        app.click(forwards);
        QTRY_VERIFY(popupShown(forwards));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("portForwardRow0")));
        QQuickItem *row = app.item(QStringLiteral("portForwardRow0"));
        // Searches inside this row only, so the part names need not be unique in the window.
        const auto rowPart = [&](const char *name) {
            return quillmar::test::findItem(row, QLatin1String(name));
        };
        QCOMPARE(text(rowPart("forwardTarget")), QStringLiteral("web-1 : 9090"));
        // The state is waited for first; once it is Active, the address can be compared without
        // waiting.
        QTRY_COMPARE(text(rowPart("forwardState")), QStringLiteral("Active"));
        QCOMPARE(text(rowPart("forwardAddress")), QStringLiteral("127.0.0.1:43127"));
        QVERIFY(!rowPart("forwardError")->isVisible());
        app.screenshot(QStringLiteral("port-forwards-list"));

        // Puts a known other text on the clipboard, so the comparison below can pass only if the
        // button copied.
        Clipboard::setText(QStringLiteral("before"));
        app.click(rowPart("copyForwardButton"));
        QCOMPARE(Clipboard::text(), QStringLiteral("127.0.0.1:43127"));

        UrlCatcher catcher;
        // The handler is registered for the whole process and does not own the catcher, so it is
        // removed right after the click, before the catcher goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        app.click(rowPart("openForwardButton"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Comparing the whole list also shows that one click opened exactly one address.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:43127/"))});

        // Without this check, the one at the end would also pass for a process that had died by
        // itself.
        QVERIFY(processAlive(kubectl.pidOf(call)));
        app.click(rowPart("stopForwardButton"));
        QTRY_VERIFY(!forwards->isVisible());
        // The forward has left the list by now, but its process may take a little longer to end,
        // so that is waited for below.
        QCOMPARE(app.provider()->portForwards()->count(), 0);
        QTRY_VERIFY(!processAlive(kubectl.pidOf(call)));
    }

    // kubectl's words, shown as they are (never markup), until the row is removed.
    void failureShowsKubectlsWords() {
        FakeKubectl kubectl;
        script(kubectl);
        // Nothing on standard output, the message on standard error, and exit code 1.
        kubectl.respond({QStringLiteral("port-forward")}, {},
                        "Unable to listen on port 5000: <b>bind</b>: address already in use\n"
                        "error: unable to listen on any of the requested ports: [{5000 8080}]\n",
                        1);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QObject *dialog = openDialog(app);
        QVERIFY(dialog);
        // Only the local port is filled in. The remote field keeps the proposed 8080, so kubectl
        // is given "5000:8080".
        quillmar::test::findItem(dialog, QStringLiteral("localPortInput"))
            ->setProperty("text", QStringLiteral("5000"));
        app.click(quillmar::test::findItem(dialog, QStringLiteral("forwardButton")));

        QQuickItem *forwards = app.item(QStringLiteral("portForwardsButton"));
        // A failed forward stays listed, so the button shows up here as well.
        QTRY_VERIFY(forwards->isVisible());
        QCOMPARE(kubectl.calls().at(forwardCall(kubectl)).contains(QStringLiteral("5000:8080")),
                 true);
        app.click(forwards);
        QTRY_VERIFY(popupShown(forwards));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("portForwardRow0")));
        QQuickItem *row = app.item(QStringLiteral("portForwardRow0"));
        QQuickItem *state = quillmar::test::findItem(row, QStringLiteral("forwardState"));
        // The error text is read only after this wait, when kubectl's output has been taken in.
        QTRY_COMPARE(text(state), QStringLiteral("Failed"));
        QQuickItem *error = quillmar::test::findItem(row, QStringLiteral("forwardError"));
        QVERIFY(error->isVisible());
        // The line break between the two messages is kept, the final one is trimmed.
        QCOMPARE(text(error),
                 QStringLiteral("Unable to listen on port 5000: <b>bind</b>: address already in "
                                "use\nerror: unable to listen on any of the requested ports: "
                                "[{5000 8080}]"));
        // The text property holds the tags whatever the format is, so the comparison above cannot
        // tell whether they are rendered. Qt Quick's default, AutoText, could turn <b> into bold.
        QCOMPARE(error->property("textFormat").toInt(), int(Qt::PlainText));
        // There is no local address to copy or open after a failure, so both buttons are hidden.
        QVERIFY(!quillmar::test::findItem(row, QStringLiteral("copyForwardButton"))->isVisible());
        QVERIFY(!quillmar::test::findItem(row, QStringLiteral("openForwardButton"))->isVisible());
        app.screenshot(QStringLiteral("port-forward-failed"));
        // The same button that stops a running forward; for a failed one its label changes to
        // "Remove".
        QQuickItem *remove = quillmar::test::findItem(row, QStringLiteral("stopForwardButton"));
        QCOMPARE(text(remove), QStringLiteral("Remove"));
        app.click(remove);
        // This was the only row, so removing it hides the top bar's button again.
        QTRY_VERIFY(!forwards->isVisible());
    }
};

QTEST_MAIN(TestPortForwardApp)
#include "tst_port_forward_app.moc"
