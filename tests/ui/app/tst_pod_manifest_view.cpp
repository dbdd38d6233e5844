// A pod's manifest and description beside its logs, in the home screen against the fake
// kubectl: the exact commands, managedFields folded until its line is clicked, find that opens
// a folded block, copy, the live list's change marking the view stale, reload, and another pod.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "manifest/pod_manifest.h"
#include "platform/clipboard.h"

#include <QQuickItem>
#include <QTest>

namespace {

// Fourteen lines, and the row numbers checked below count on this layout: managedFields is row 3,
// its four nested lines are rows 4 to 7, and "kubelet" stands only in row 7. Adding or moving a
// line here shifts those numbers.
const QByteArray kYaml = "apiVersion: v1\n"
                         "kind: Pod\n"
                         "metadata:\n"
                         "  managedFields:\n"
                         "  - apiVersion: v1\n"
                         "    manager: kube-controller-manager\n"
                         "  - apiVersion: v1\n"
                         "    manager: kubelet\n"
                         "  name: web-1\n"
                         "  namespace: default\n"
                         "spec:\n"
                         "  containers:\n"
                         "  - image: nginx:1.27\n"
                         "    name: app\n";
// Five lines, the last of them row 4; the closing newline adds no row of its own.
const QByteArray kDescribe = "Name:         web-1\n"
                             "Namespace:    default\n"
                             "Events:\n"
                             "  Type    Reason   Age  From     Message\n"
                             "  Normal  Started  2m   kubelet  Started container app\n";

// The model is reached through a property of the home state, so a missing property or one of
// another type gives null.
PodManifest *manifestOf(AppHarness &app) {
    return app.homeState()->property("manifest").value<PodManifest *>();
}

// Counts runs, not occurrences. QStringList::contains compares whole arguments, so "yaml" matches
// the argument after -o but not a path that merely ends in it.
int callsWith(const FakeKubectl &kubectl, const QString &word) {
    int n = 0;
    for (const QStringList &call : kubectl.calls())
        n += call.contains(word) ? 1 : 0;
    return n;
}

// `row` counts the rows now shown, so one number can name different lines: row 4 is the pod's name
// while managedFields is folded, and the first nested apiVersion once it is open.
QString rowText(PodManifest *manifest, int row) {
    return manifest->data(manifest->index(row), PodManifest::TextRole).toString();
}

} // namespace

class TstPodManifestView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The steps share one application and depend on their order: find opens the block that is
    // folded again afterwards, and the stale mark can only be tested on a text already fetched.
    void yamlAndDescribe() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default")),
                                  podJson(QStringLiteral("web-2"), QStringLiteral("default"))}));
        kubectl.respond({QStringLiteral("-o"), QStringLiteral("yaml")}, kYaml);
        kubectl.respond({QStringLiteral("describe")}, kDescribe);
        // Declared after kubectl and so destroyed before it, and built once the answers are in
        // place, since the lists are loaded on the way to a settled home page.
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_web-1")));
        QVERIFY(app.settle());
        PodManifest *manifest = manifestOf(app);
        QVERIFY(manifest);
        // Nothing is fetched while the logs show.
        QCOMPARE(callsWith(kubectl, QStringLiteral("yaml")), 0);

        // Drops the runs made while loading, so the single call counted below comes from the
        // click.
        kubectl.clearCalls();
        app.click(app.visibleItem(QStringLiteral("viewYaml")));
        QTRY_VERIFY(manifest->hasText());
        QCOMPARE(kubectl.calls().size(), 1);
        const QStringList call = kubectl.calls().constFirst();
        // Cutting at "get" leaves out the options put before it. The "--" ends kubectl's options,
        // so what follows can only be read as a name.
        QCOMPARE(call.mid(call.indexOf(QStringLiteral("get"))),
                 (QStringList{"get", "pod", "-n", "default", "-o", "yaml", "--", "web-1"}));
        QVERIFY(app.visibleItem(QStringLiteral("manifestView")));
        QVERIFY(!app.visibleItem(QStringLiteral("logArea")));
        // managedFields shows as its one line until clicked.
        QCOMPARE(manifest->count(), 14 - 4);
        QCOMPARE(rowText(manifest, 3), QStringLiteral("  managedFields:"));
        QCOMPARE(rowText(manifest, 4), QStringLiteral("  name: web-1"));
        app.screenshot(QStringLiteral("pod-manifest-yaml"));

        // Find opens the folded block that holds the match.
        QTest::keyClick(app.window(), Qt::Key_F, Qt::ControlModifier);
        QQuickItem *field = app.visibleItem(QStringLiteral("manifestFindField"));
        QVERIFY(field && field->hasActiveFocus());
        // The keys go to the window and reach the field through its focus. Part-way, "kube" also
        // fits kube-controller-manager; the full word leaves one match.
        for (const char c : QByteArray("kubelet"))
            QTest::keyClick(app.window(), c);
        QCOMPARE(manifest->count(), 14);
        QCOMPARE(rowText(manifest, 7), QStringLiteral("    manager: kubelet"));
        // findRow counts in the unfolded rows: the header is 3, and the match is the fourth line
        // under it, so 7.
        QCOMPARE(app.visibleItem(QStringLiteral("manifestView"))->property("findRow").toInt(), 7);
        QCOMPARE(app.visibleItem(QStringLiteral("manifestFindCount"))->property("text").toString(),
                 QStringLiteral("1 match"));
        QTest::keyClick(app.window(), Qt::Key_Escape);

        // Its line's click folds it again.
        manifest->toggleFold(3);
        // Row 3 is the header in both states, because the lines it hides come after it: 14 - 4 =
        // 10.
        QCOMPARE(manifest->count(), 10);

        // Copy takes the whole text, folded lines too.
        Clipboard::setText(QString());
        // The clipboard was emptied first, so text left there earlier cannot make the comparison
        // pass.
        app.click(app.visibleItem(QStringLiteral("manifestCopyButton")));
        // The copied text comes without the final newline, which is added back to compare it with
        // the source.
        QCOMPARE(Clipboard::text() + u'\n', QString::fromUtf8(kYaml));

        // The pod's newer record from the list marks what is shown; reload fetches again.
        QVERIFY(!manifest->isStale());
        Pod changed = app.provider()->podModel()->podAt(0);
        QCOMPARE(changed.name, QStringLiteral("web-1"));
        changed.restarts += 1;
        // Same pod with one more restart: the text stays and is only marked stale, whereas a
        // change of pod fetches at once.
        manifest->setPod(changed);
        QTRY_VERIFY(app.visibleItem(QStringLiteral("manifestStale")));
        kubectl.clearCalls();
        // The mark is itself what is clicked to reload.
        app.click(app.visibleItem(QStringLiteral("manifestStale")));
        QTRY_VERIFY(!manifest->isStale());
        QCOMPARE(callsWith(kubectl, QStringLiteral("yaml")), 1);

        // Describe; another pod is fetched at once while a view of it shows.
        kubectl.clearCalls();
        app.click(app.visibleItem(QStringLiteral("viewDescribe")));
        // The YAML fills 10 or 14 rows, so a count of 5 tells that the description has replaced
        // it.
        QTRY_COMPARE(manifest->count(), 5);
        QCOMPARE(kubectl.calls().constFirst().mid(
                     kubectl.calls().constFirst().indexOf(QStringLiteral("describe"))),
                 (QStringList{"describe", "pod", "-n", "default", "--", "web-1"}));
        QCOMPARE(rowText(manifest, 4),
                 QStringLiteral("  Normal  Started  2m   kubelet  Started container app"));
        kubectl.clearCalls();
        // (The start size's band of lists shows web-2's row only in part.)
        QVERIFY(QMetaObject::invokeMethod(app.homeState(), "selectPod", Q_ARG(int, 1)));
        QTRY_COMPARE(callsWith(kubectl, QStringLiteral("describe")), 1);
        // Runs of other kinds are passed over; the wait above ensures that one describe run is
        // there to check.
        for (const QStringList &run : kubectl.calls())
            if (run.contains(QStringLiteral("describe")))
                QCOMPARE(run.constLast(), QStringLiteral("web-2"));

        // Back to the logs: the log area shows again and nothing more is fetched.
        app.click(app.visibleItem(QStringLiteral("viewLogs")));
        QVERIFY(app.visibleItem(QStringLiteral("logArea")));
        QVERIFY(!app.visibleItem(QStringLiteral("manifestView")));
    }

    void failureIsShownBesideTheText() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default"))}));
        // Scripted as a failed run: no output, the message on the error stream and exit code 1.
        kubectl.respond({QStringLiteral("-o"), QStringLiteral("yaml")}, {},
                        "Error from server (NotFound): pods \"web-1\" not found\n", 1);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_web-1")));
        QVERIFY(app.settle());
        app.click(app.visibleItem(QStringLiteral("viewYaml")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("manifestError")));
        // kubectl's message follows the view's own "Error: ", with its newline dropped.
        QCOMPARE(app.visibleItem(QStringLiteral("manifestError"))->property("text").toString(),
                 QStringLiteral("Error: Error from server (NotFound): pods \"web-1\" not found"));
        QVERIFY(!manifestOf(app)->hasText());
    }
};

QTEST_MAIN(TstPodManifestView)
#include "tst_pod_manifest_view.moc"
