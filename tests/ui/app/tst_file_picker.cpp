// The real file-open dialog, not the scripted seam: opened from the setup screen and from the
// add-cluster dialog under a home folder of our own, navigated, typed into, filtered, cancelled;
// a dialog that cannot load is a failed pick, not a crash.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "platform/file_picker.h"
#include "screens/config_setup_state.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

// HOME points at a folder of ours for the lifetime of the object:
//   .kube/config  .kube/staging.yaml  .bashrc  .hidden-dir/  projects/prod.yml  notes.txt
class FakeHome {
public:
    // `m_old` takes the previous HOME before the body replaces it. Create the object before the
    // AppHarness, so that the app sees the new folder from its start. `withKube` false leaves out
    // .kube, for the case where the dialog has to start at home.
    explicit FakeHome(bool withKube = true) : m_old(qgetenv("HOME")) {
        QDir root(m_dir.path());
        if (withKube) {
            // The folder has to come first: opening a file for writing does not create its missing
            // parents.
            root.mkpath(QStringLiteral(".kube"));
            touch(QStringLiteral(".kube/config"));
            touch(QStringLiteral(".kube/staging.yaml"));
        }
        root.mkpath(QStringLiteral(".hidden-dir"));
        root.mkpath(QStringLiteral("projects"));
        touch(QStringLiteral(".bashrc"));
        touch(QStringLiteral("notes.txt"));
        touch(QStringLiteral("projects/prod.yml"));
        // Set last, when the tree is complete. encodeName() turns the path into the bytes the file
        // system uses, which is what an environment variable holds.
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }
    // Runs before the members are destroyed, so HOME stops pointing at the folder before
    // QTemporaryDir deletes it. Two objects in one scope unwind in reverse order, the inner one
    // giving back the outer one's folder.
    ~FakeHome() { qputenv("HOME", m_old); }
    // A copy would put HOME back while the first object is still in use.
    FakeHome(const FakeHome &) = delete;
    FakeHome &operator=(const FakeHome &) = delete;

    // Without an argument this is the folder itself with no slash at its end. The dialog's field
    // shows folders with one, so the tests add it where they compare with the field.
    [[nodiscard]] QString path(const QString &relative = {}) const {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }

private:
    // Writes the same short kubeconfig into each file, whatever its name. A failing QVERIFY
    // records the failure and returns from this helper alone, so the constructor carries on with
    // the next entry.
    void touch(const QString &relative) {
        QFile file(m_dir.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("apiVersion: v1\nkind: Config\n");
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Items of a dialog by objectName.
QQuickItem *part(QObject *dialog, const QString &name) {
    return quillmar::test::findItem(dialog, name);
}

// The file dialog once it is fully open.
QObject *openFileDialog(AppHarness &app) {
    // The host object exists apart from the dialog, whose property may still be null, so each poll
    // asks for both again. The result of the wait is dropped; the return line repeats the test and
    // gives null when the dialog did not open within ten seconds.
    QObject *dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            QObject *host = app.object(QStringLiteral("filePickerDialog"));
            dialog = host ? host->property("dialog").value<QObject *>() : nullptr;
            return dialog && dialog->property("opened").toBool();
        },
        10000);
    return dialog && dialog->property("opened").toBool() ? dialog : nullptr;
}

// The names the dialog lists once its folder is read.
QStringList entries(QObject *dialog) {
    // Problems come back as marker texts instead of an empty list, which stands for an empty
    // folder; a failed comparison then prints which step went wrong. Rows keep the model's order,
    // so comparing the result also checks the sorting.
    QQuickItem *list = part(dialog, QStringLiteral("fileDialogList"));
    auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
    if (!model)
        return {QStringLiteral("<no list>")};
    // FolderListModel.Ready
    if (!QTest::qWaitFor([&] { return model->property("status").toInt() == 1; }, 5000))
        return {QStringLiteral("<not ready>")};
    // roleNames() maps numbers to names; key() searches it backwards, so the test does not depend
    // on the number the model gives the role.
    const int role = model->roleNames().key("fileName");
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data(role).toString();
    return names;
}

QString fieldText(QObject *dialog) {
    return part(dialog, QStringLiteral("fileDialogPath"))->property("text").toString();
}

// Replaces the path field's text the way a user does, then presses Enter.
void typePath(AppHarness &app, QObject *dialog, const QString &text) {
    // The dialog has to give the field the focus by itself: this waits for it and does not click.
    // Ctrl+A selects the old text, so the first typed character replaces it. If the focus does not
    // come, the macro returns from this helper alone and nothing is typed.
    QQuickItem *field = part(dialog, QStringLiteral("fileDialogPath"));
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
    QTest::keyClick(app.window(), Qt::Key_Return);
}

// Maps the item's centre to scene coordinates, which are the window coordinates the mouse event
// needs. The item must lie inside the visible part of the list for the click to hit it.
void doubleClick(AppHarness &app, QQuickItem *item) {
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseDClick(app.window(), Qt::LeftButton, {}, centre);
}

// Rows share one objectName, so the file name is read from a property of the row. A list view
// creates items just for rows in or near its visible part, and a little after its model is ready;
// null can therefore mean "not yet", and callers poll.
QQuickItem *entryItem(QObject *dialog, const QString &name) {
    QQuickItem *list = part(dialog, QStringLiteral("fileDialogList"));
    QQuickItem *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return nullptr;
    for (QQuickItem *row : content->childItems()) {
        if (row->objectName() == QLatin1String("fileDialogEntry") &&
            row->property("fileName").toString() == name)
            return row;
    }
    return nullptr;
}

// Null when the setup screen is not there, for example once the app has gone on to the home page.
ConfigSetupState *setupState(AppHarness &app) {
    QQuickItem *screen = app.item(QStringLiteral("configSetupScreen"));
    return screen ? screen->property("setupState").value<ConfigSetupState *>() : nullptr;
}

} // namespace

// The tests that start the app declare FakeHome first and AppHarness last. HOME is thus in place
// before the app reads it, and is given back after the app is gone.
class TstFilePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The filter choices, the globs of one choice, and the typed path as the dialog reads it.
    void pathHelpers() {
        QCOMPARE(
            FilePicker::nameFilters({QStringLiteral("yaml"), QStringLiteral("yml")}),
            QStringList({QStringLiteral("Files (*.yaml *.yml)"), QStringLiteral("All files (*)")}));
        // With no extensions there is no "Files" choice at all, not one with an empty pair of
        // brackets.
        QCOMPARE(FilePicker::nameFilters({}), QStringList{QStringLiteral("All files (*)")});
        // The globs are read back out of the label's brackets, so the label is the format these
        // two functions share: a change to one has to be made in the other.
        QCOMPARE(FilePicker::filterGlobs(QStringLiteral("Files (*.yaml *.yml)")),
                 QStringList({QStringLiteral("*.yaml"), QStringLiteral("*.yml")}));
        QCOMPARE(FilePicker::filterGlobs(QStringLiteral("All files (*)")),
                 QStringList{QStringLiteral("*")});

        FakeHome home;
        const QUrl kube = QUrl::fromLocalFile(home.path(QStringLiteral(".kube")));
        // Needs `home` to be alive: the start folder is worked out from HOME when it is asked for,
        // and is .kube if that exists.
        QCOMPARE(FilePicker::startFolder(), kube);
        QCOMPARE(FilePicker::parentFolder(kube), QUrl::fromLocalFile(home.path()));
        // The root gives an empty URL, not itself again, so a caller can tell that there is
        // nothing above.
        QCOMPARE(FilePicker::parentFolder(QUrl::fromLocalFile(QStringLiteral("/"))), QUrl());

        struct Case {
            QString typed;
            QString kind;
            QString path;
        };
        // Relative names are resolved against .kube. "../notes.txt" leads one level up and comes
        // back without the dots; blanks and the line break around "config" are dropped; an empty
        // text means the folder shown. A slash at the end is not part of the result. A missing
        // file still gets its full path, which a message can then show.
        const QList<Case> cases{
            {QStringLiteral("config"), QStringLiteral("file"), home.path(".kube/config")},
            {QStringLiteral("  config\n"), QStringLiteral("file"), home.path(".kube/config")},
            {QStringLiteral("~"), QStringLiteral("folder"), home.path()},
            {QStringLiteral("~/projects/prod.yml"), QStringLiteral("file"),
             home.path("projects/prod.yml")},
            {QStringLiteral("../notes.txt"), QStringLiteral("file"), home.path("notes.txt")},
            {home.path(".hidden-dir") + u'/', QStringLiteral("folder"), home.path(".hidden-dir")},
            {QString(), QStringLiteral("folder"), home.path(".kube")},
            {QStringLiteral("nope.yaml"), QStringLiteral("missing"), home.path(".kube/nope.yaml")},
        };
        for (const Case &c : cases) {
            const QVariantMap resolved = FilePicker::resolvePath(c.typed, kube);
            QCOMPARE(resolved.value("kind").toString(), c.kind);
            QCOMPARE(resolved.value("path").toString(), c.path);
            // The URL and the path name the same place for the missing kind too.
            QCOMPARE(resolved.value("url").toUrl(), QUrl::fromLocalFile(c.path));
        }

        // Without ~/.kube the dialog starts at home.
        FakeHome bare(false);
        // `bare` has taken over HOME while `home` still exists; at the end of the test they undo
        // this in reverse order.
        QCOMPARE(FilePicker::startFolder(), QUrl::fromLocalFile(bare.path()));
    }

    // The setup screen's button opens the real dialog in ~/.kube with the extension filter
    // first; "All files" shows `config`; Up shows the hidden entries; Cancel changes nothing.
    void setupScreenDialogBrowseAndCancel() {
        FakeHome home;
        FakeKubectl kubectl;
        // Without a cluster in the configuration the app starts on the setup page. No kubectl
        // answers are scripted because this test needs none.
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());

        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QObject *dialog = openFileDialog(app);
        QVERIFY2(dialog, "the file dialog did not open");
        QVERIFY(app.filePicker()->isOpen());
        QCOMPARE(dialog->property("title").toString(),
                 QStringLiteral("Select Kubernetes Config File"));
        // A folder is shown with a slash at its end, so a name can be typed straight after it.
        QCOMPARE(fieldText(dialog), home.path(QStringLiteral(".kube/")));
        QQuickItem *filter = part(dialog, QStringLiteral("fileDialogFilter"));
        QCOMPARE(filter->property("count").toInt(), 2);
        QCOMPARE(filter->property("currentText").toString(),
                 QStringLiteral("Files (*.yaml *.yml)"));
        // `config` has no extension and is held back by the filter, which leaves the one YAML
        // file.
        QTRY_COMPARE(entries(dialog), QStringList{QStringLiteral("staging.yaml")});
        app.screenshot(QStringLiteral("file-dialog"));

        // The second choice through the combo's own popup, by keyboard.
        app.click(filter);
        // The keys must not be sent before the popup is open, or they would not reach its list.
        // Down then moves from the first choice to the second and Return takes it.
        QTRY_VERIFY(filter->property("popup").value<QObject *>()->property("opened").toBool());
        QTest::keyClick(app.window(), Qt::Key_Down);
        QTest::keyClick(app.window(), Qt::Key_Return);
        QTRY_COMPARE(filter->property("currentText").toString(), QStringLiteral("All files (*)"));
        QTRY_COMPARE(entries(dialog),
                     QStringList({QStringLiteral("config"), QStringLiteral("staging.yaml")}));

        app.click(part(dialog, QStringLiteral("fileDialogUp")));
        QTRY_COMPARE(fieldText(dialog), home.path() + u'/');
        // Folders first, hidden ones included.
        QTRY_COMPARE(entries(dialog),
                     QStringList({".hidden-dir", ".kube", "projects", ".bashrc", "notes.txt"}));
        QQuickItem *kube = nullptr;
        // The row is looked up again until it exists: the model can have its names before the view
        // has made the items.
        QTRY_VERIFY((kube = entryItem(dialog, QStringLiteral(".kube"))));
        doubleClick(app, kube);
        QTRY_COMPARE(fieldText(dialog), home.path(QStringLiteral(".kube/")));

        app.click(part(dialog, QStringLiteral("cancelButton")));
        QTRY_VERIFY(!app.filePicker()->isOpen());
        // Closing is seen in two steps, the picker's state and then the host letting go of the
        // dialog. The second matters to a later pick, which reads the same property.
        QTRY_VERIFY(
            !app.object(QStringLiteral("filePickerDialog"))->property("dialog").value<QObject *>());
        // Nothing chosen is an invalid QVariant, which differs from an empty string.
        QVERIFY(!setupState(app)->property("selectedFilePath").isValid());
        // Cancelling is an answer, not an error, so no message appears.
        QVERIFY(!app.visibleItem(QStringLiteral("snackBar")));
        QCOMPARE(app.page(), QStringLiteral("setup"));
    }

    // A typed path: a file ends the dialog with it (the setup screen takes the name from it); a
    // folder is shown; a missing path is reported and the dialog stays.
    void typedPath_data() {
        // The column names are the ones QFETCH asks for in typedPath(); the two must stay the
        // same.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // relative to home
        QTest::addColumn<QString>("name");
        QTest::newRow("name in the folder shown") << "config"
                                                  << ".kube/config"
                                                  << "config";
        // The proposed cluster name drops ".yml", so "prod.yml" becomes "prod", while the next row
        // keeps "notes.txt" whole.
        QTest::newRow("from home") << "~/projects/prod.yml"
                                   << "projects/prod.yml"
                                   << "prod";
        // The temporary folder does not exist yet when the rows are built, so "<home>" holds its
        // place until the test runs.
        QTest::newRow("absolute, no matching extension") << "<home>/notes.txt"
                                                         << "notes.txt"
                                                         << "notes.txt";
    }
    // Types four paths into one open dialog, and each starts from the state the one before it
    // left: a missing path, a folder, a folder relative to that one, and last the row's file,
    // which ends the pick.
    void typedPath() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        FakeHome home;
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());
        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QObject *dialog = openFileDialog(app);
        QVERIFY(dialog);

        typePath(app, dialog, QStringLiteral("~/missing/kubeconfig"));
        QQuickItem *message = part(dialog, QStringLiteral("fileDialogMessage"));
        QTRY_VERIFY(message->isVisible());
        // The message carries the resolved path, with "~" replaced by the home folder, not the
        // text as typed.
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("No such file or folder: ") + home.path("missing/kubeconfig"));
        QVERIFY(dialog->property("opened").toBool());

        typePath(app, dialog, QStringLiteral("~/projects"));
        QTRY_COMPARE(fieldText(dialog), home.path(QStringLiteral("projects/")));
        // Going to a folder that exists also takes away the message of the failed attempt.
        QVERIFY(!message->isVisible());
        // Relative to ~/projects, the folder now shown. It also brings the dialog back to .kube,
        // where the row that types the bare name "config" expects to be.
        typePath(app, dialog, QStringLiteral("../.kube"));
        QTRY_COMPARE(fieldText(dialog), home.path(QStringLiteral(".kube/")));

        // Rows without the placeholder pass through unchanged.
        typePath(app, dialog, typed.replace(QStringLiteral("<home>"), home.path()));
        QTRY_VERIFY(!app.filePicker()->isOpen());
        ConfigSetupState *state = setupState(app);
        // The path reaches the setup screen through the waiting pick, which may finish shortly
        // after the dialog has closed.
        QTRY_COMPARE(state->property("selectedFilePath").toString(), home.path(chosen));
        QCOMPARE(state->name(), name);
    }

    // The add-cluster dialog's picker: its own title, no extension filter, a file chosen by
    // double-click lands in the path field.
    void addClusterDialogPicksAnyFile() {
        FakeHome home;
        FakeKubectl kubectl;
        // A configured cluster takes the app to the home page, which lists namespaces and pods, so
        // both need an answer here.
        kubectl.respond({QStringLiteral("get"), QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("get"), QStringLiteral("pods")}, podsJson({}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        app.click(app.visibleItem(QStringLiteral("clusterSelector")));
        QObject *clusters = nullptr;
        // `lastOpened` is null until a dialog has been opened; the && keeps the second half from
        // reading a property of null. The assignment is repeated on each try.
        QTRY_VERIFY((clusters = app.object(QStringLiteral("homeDialogs"))
                                    ->property("lastOpened")
                                    .value<QObject *>()) &&
                    clusters->property("opened").toBool());
        app.click(part(clusters, QStringLiteral("addConfigButton")));
        QObject *add = nullptr;
        // The add dialog opens over the cluster list, which owns it.
        QTRY_VERIFY((add = clusters->property("addDialog").value<QObject *>()) &&
                    add->objectName() == QLatin1String("addClusterConfigDialog") &&
                    add->property("opened").toBool());
        app.click(part(add, QStringLiteral("browseButton")));

        QObject *dialog = openFileDialog(app);
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Select Kubeconfig File"));
        QQuickItem *filter = part(dialog, QStringLiteral("fileDialogFilter"));
        // One choice means no extension filter, so `config` is listed from the start, unlike on
        // the setup screen.
        QCOMPARE(filter->property("count").toInt(), 1);
        QCOMPARE(filter->property("currentText").toString(), QStringLiteral("All files (*)"));
        QTRY_COMPARE(entries(dialog),
                     QStringList({QStringLiteral("config"), QStringLiteral("staging.yaml")}));
        QQuickItem *config = nullptr;
        QTRY_VERIFY((config = entryItem(dialog, QStringLiteral("config"))));
        doubleClick(app, config);
        QTRY_VERIFY(!app.filePicker()->isOpen());
        QTRY_COMPARE(part(add, QStringLiteral("kubeconfigFileInput"))->property("text").toString(),
                     home.path(QStringLiteral(".kube/config")));
        // Choosing the file ends the picker alone; the form beneath stays open with its path
        // filled in.
        QVERIFY(add->property("opened").toBool());
    }

    // The save form starts in the proposed path's folder with the path typed, takes a new file
    // in a folder that exists, and says so when the folder is missing.
    void saveFormChoosesAFileToWrite() {
        FakeHome home;
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());
        // An empty optional cannot tell "still waiting" from "ended without a file", so `answered`
        // records the end separately.
        std::optional<QString> chosen;
        bool answered = false;
        // The coroutine captures nothing and takes what it needs as parameters. Captures live in
        // the lambda object, a temporary that is gone after this statement, while parameters are
        // kept in the coroutine's own frame. It runs up to the co_await and hands control back, so
        // the test can go on and play the user.
        [](FilePicker *picker, QString proposed, std::optional<QString> *out,
           bool *done) -> QCoro::Task<> {
            *out = co_await picker->pickSave(QStringLiteral("Save Logs As"), proposed);
            *done = true;
        }(app.filePicker(), home.path(QStringLiteral("projects/web.log")), &chosen, &answered);
        QObject *dialog = openFileDialog(app);
        QVERIFY(dialog);
        // The field holds the whole proposed path, file name included, while the list shows the
        // folder that contains it.
        QCOMPARE(fieldText(dialog), home.path(QStringLiteral("projects/web.log")));
        QTRY_COMPARE(entries(dialog), QStringList{QStringLiteral("prod.yml")});
        QCOMPARE(part(dialog, QStringLiteral("openButton"))->property("text").toString(),
                 QStringLiteral("Choose"));

        // A file to write need not exist, but its folder must. The message speaks of the folder
        // and shows the full path that was typed.
        typePath(app, dialog, QStringLiteral("~/missing/web.log"));
        QQuickItem *message = part(dialog, QStringLiteral("fileDialogMessage"));
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("No such folder: ") + home.path("missing/web.log"));
        // The refused path has not ended the pick; the coroutine is still waiting.
        QVERIFY(!answered);

        // Resolved against ~/projects, where the form started. The file does not exist and is
        // accepted, and it is not created by the test.
        typePath(app, dialog, QStringLiteral("new.log"));
        QTRY_VERIFY(answered);
        QCOMPARE(chosen, std::optional<QString>(home.path(QStringLiteral("projects/new.log"))));
    }

    // A dialog whose QML cannot load (here: a module that is not installed) is the picker's
    // failure: the setup screen's red snack bar, and the app goes on.
    void dialogThatCannotLoadFailsThePick() {
        FakeHome home;
        FakeKubectl kubectl;
        QTemporaryDir dir;
        // Lies in its own temporary folder, which outlives the app because it is declared before
        // it.
        QFile broken(dir.filePath(QStringLiteral("BrokenDialog.qml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("import QtQuick\nimport Not.Installed.Anywhere\nItem {}\n");
        // Closing writes out the buffered text; the file has to be complete before the QML engine
        // reads it.
        broken.close();

        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());
        QObject *host = app.object(QStringLiteral("filePickerDialog"));
        // setProperty() returns false for a property the object does not declare, so this check
        // notices if `dialogSource` is renamed. The source must be in place before the button is
        // clicked.
        QVERIFY(host->setProperty("dialogSource", QUrl::fromLocalFile(broken.fileName())));

        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("snackBar")));
        const QString text = app.item(QStringLiteral("snackBarText"))->property("text").toString();
        // The first part comes from the setup screen; the module's name shows that the engine's
        // own reason is passed on.
        QVERIFY2(text.startsWith(QStringLiteral("Error selecting file: Exception: ")) &&
                     text.contains(QStringLiteral("Not.Installed.Anywhere")),
                 qPrintable(text));
        // The picker must count as closed after a failure, just as after a cancel, and nothing may
        // have been chosen.
        QVERIFY(!app.filePicker()->isOpen());
        QVERIFY(!setupState(app)->property("selectedFilePath").isValid());

        // The next pick works again once the dialog can load.
        host->setProperty("dialogSource",
                          QUrl(QStringLiteral("qrc:/Quillmar/widgets/dialogs/FileOpenDialog.qml")));
        // The same host is used again with its normal source, so the failed load has left nothing
        // behind that blocks it.
        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QObject *dialog = openFileDialog(app);
        QVERIFY(dialog);
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!app.filePicker()->isOpen());
    }
};

// Supplies main(); the .moc include after it holds the generated code for the class above.
QTEST_MAIN(TstFilePicker)
#include "tst_file_picker.moc"
