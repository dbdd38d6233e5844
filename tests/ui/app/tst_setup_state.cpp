// The setup screen's flows on its state object: the name a file suggests, validation order,
// the scripted file picker, the callback's outcome.
#include "platform/file_picker.h"
#include "screens/config_setup_state.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using quillmar::test::runTask;

// Drives the state object directly, without the screen. A test scripts the picker's answers, runs
// a flow to its end with runTask and then reads the state, the messages sent through snackBar and
// the configs the callback received. Answers must be scripted before the flow that uses them.
class TstSetupState : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of the members matters. The picker comes before the state that holds a pointer
        // to it, so it is destroyed later, and the spy comes after the state because it connects
        // to it when constructed.
        FilePicker picker;
        ConfigSetupState state;
        QList<KubeConfig> added;
        // Empty means that the callback succeeds. A test that wants a failure sets the text before
        // it submits.
        std::optional<QString> failWith;
        QSignalSpy snacks{&state, &ConfigSetupState::snackBar};

        Fixture() {
            state.setFilePicker(&picker);
            // The callback reaches the fixture through this, also after its pause, so the fixture
            // must stay in place until the submit task has ended. The config is taken by value,
            // which keeps it alive in the coroutine across the pause.
            state.setOnConfigAdded([this](KubeConfig config) -> QCoro::Task<> {
                added.append(config);
                // The pause makes the callback suspend, so that a test can look at the state while
                // a submit is under way. The config is recorded before it, even when the callback
                // then fails.
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                if (failWith)
                    throw Exception(*failWith);
            });
        }
        // Puts the message and its kind into one string, such as "Please select a config file
        // [warning]", so one comparison checks the number, order, text and kind of the messages.
        [[nodiscard]] QStringList snackTexts() const {
            QStringList texts;
            for (const auto &args : snacks)
                texts << args.at(0).toString() + QStringLiteral(" [") + args.at(1).toString() +
                             u']';
            return texts;
        }
    };

private Q_SLOTS:
    void nameFromFileName_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        QTest::newRow("yml") << "staging.yml"
                             << "staging";
        QTest::newRow("yaml") << "prod.yaml"
                              << "prod";
        // The extension is removed wherever it stands, not just at the end: "my.yaml.bak" loses
        // ".yaml" from its middle.
        QTest::newRow("inside") << "my.yaml.bak"
                                << "my.bak";
        // The match is case-sensitive, so an upper-case extension stays in the name.
        QTest::newRow("case") << "PROD.YAML"
                              << "PROD.YAML";
        // Both extensions go, one after the other: "a.yaml.yml" ends as "a".
        QTest::newRow("both") << "a.yaml.yml"
                              << "a";
        // Removing ".yml" leaves "xyaml". What remains has no dot before "yaml", so it is not
        // taken for an extension.
        QTest::newRow("only yml inside") << "x.ymlyaml"
                                         << "xyaml";
        QTest::newRow("no extension") << "config"
                                      << "config";
    }

    void nameFromFileName() {
        QFETCH(QString, fileName);
        QFETCH(QString, name);
        QCOMPARE(ConfigSetupState::nameFromFileName(fileName), name);
    }

    void pickFillsOnlyAnEmptyName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "staging";
        // Spaces count as a typed name here and are left alone, although submitting treats the
        // same name as missing.
        QTest::newRow("spaces only") << "   "
                                     << "   ";
        QTest::newRow("typed") << "mine"
                               << "mine";
    }

    void pickFillsOnlyAnEmptyName() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Fixture f;
        f.state.setName(typed);
        f.picker.scriptPick(QStringLiteral("/home/u/.kube/staging.yml"));
        runTask(f.state.pickConfigFileFlow());
        QCOMPARE(f.state.name(), expected);
        QCOMPARE(f.state.selectedFilePath(),
                 std::optional<QString>(QStringLiteral("/home/u/.kube/staging.yml")));
        // One flow opens the picker once, with this title and these extensions in this order.
        QCOMPARE(f.picker.requests().size(), 1);
        QCOMPARE(f.picker.requests().at(0).title, QStringLiteral("Select Kubernetes Config File"));
        QCOMPARE(f.picker.requests().at(0).extensions,
                 (QStringList{QStringLiteral("yaml"), QStringLiteral("yml")}));
    }

    // The name filled in by the first pick counts like a typed one: the second pick changes the
    // path and leaves "prod" as it is.
    void secondPickKeepsTheName() {
        Fixture f;
        f.picker.scriptPick(QStringLiteral("/a/prod.yaml"));
        f.picker.scriptPick(QStringLiteral("/b/other.yaml"));
        runTask(f.state.pickConfigFileFlow());
        runTask(f.state.pickConfigFileFlow());
        QCOMPARE(f.state.name(), QStringLiteral("prod"));
        QCOMPARE(f.state.selectedFilePathVariant().toString(), QStringLiteral("/b/other.yaml"));
    }

    void cancelAndFailureKeepThePreviousChoice() {
        Fixture f;
        // The three answers are used up in this order, one for each run of the flow below.
        f.picker.scriptPick(QStringLiteral("/a/prod.yaml"));
        f.picker.scriptCancel();
        f.picker.scriptFailure(QStringLiteral("portal gone"));
        runTask(f.state.pickConfigFileFlow());
        runTask(f.state.pickConfigFileFlow());
        QCOMPARE(f.state.selectedFilePathVariant().toString(), QStringLiteral("/a/prod.yaml"));
        // A cancel is not an error: it keeps the earlier path and sends no message. Checked before
        // the third run, which does send one.
        QVERIFY(f.snacks.isEmpty());
        runTask(f.state.pickConfigFileFlow());
        QCOMPARE(f.state.selectedFilePathVariant().toString(), QStringLiteral("/a/prod.yaml"));
        QCOMPARE(f.snackTexts(), QStringList{QStringLiteral(
                                     "Error selecting file: Exception: portal gone [error]")});
    }

    void pickerWithoutDialogReportsAFailure() {
        // Nothing is scripted either, so the flow must end by itself with a message. If it waited
        // for an answer, runTask would have nothing to finish on.
        FilePicker picker; // nobody shows its dialog
        ConfigSetupState state;
        state.setFilePicker(&picker);
        QSignalSpy snacks(&state, &ConfigSetupState::snackBar);
        runTask(state.pickConfigFileFlow());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(),
                 QStringLiteral("Error selecting file: Exception: No file dialog available"));
        // A null variant stands for no file chosen, as opposed to an empty path.
        QVERIFY(state.selectedFilePathVariant().isNull());
    }

    void validationOrder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Please enter a name for the configuration [warning]";
        // A file alone is not enough: a name of spaces is refused as if it were empty.
        QTest::newRow("spaces, file") << "   "
                                      << "/a.yaml"
                                      << "Please enter a name for the configuration [warning]";
        QTest::newRow("name, no file") << "prod"
                                       << ""
                                       << "Please select a config file [warning]";
        // The path of two spaces is not empty, so it does go through the picker, and the submit
        // must then refuse it as blank.
        QTest::newRow("name, blank file") << "prod"
                                          << "  "
                                          << "Please select a config file [warning]";
    }

    void validationOrder() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, message);
        Fixture f;
        f.state.setName(name);
        // An empty path means that no file is picked at all, so the state keeps its initial lack
        // of a choice.
        if (!path.isEmpty()) {
            f.picker.scriptPick(path);
            runTask(f.state.pickConfigFileFlow());
            f.state.setName(name); // the pick may have filled it
        }
        runTask(f.state.submitConfigFlow());
        // Exactly one message, even when both values are missing: the name is checked first and
        // ends the submit.
        QCOMPARE(f.snackTexts(), QStringList{message});
        QVERIFY(f.added.isEmpty());
        QVERIFY(!f.state.isSubmitting());
    }

    void submitPassesTrimmedNameAndPathAsChosen() {
        Fixture f;
        // The spaces in the file name are deliberate: the name is trimmed on submit, but a trimmed
        // path would point to another file.
        f.picker.scriptPick(QStringLiteral("/k/ dev .yaml"));
        runTask(f.state.pickConfigFileFlow());
        f.state.setName(QStringLiteral("  dev cluster  "));
        // The task runs at once up to its first suspension, so the submitting flag is already set
        // before anyone waits for it.
        auto task = f.state.submitConfigFlow();
        QVERIFY(f.state.isSubmitting());
        f.state.submitConfig(); // ignored while submitting
        // The task is moved because a coroutine task cannot be copied. A single added config then
        // shows that the second submit had no effect.
        runTask(std::move(task));
        QCOMPARE(f.added.size(), 1);
        QCOMPARE(f.added.at(0),
                 (KubeConfig{QStringLiteral("dev cluster"), QStringLiteral("/k/ dev .yaml")}));
        QVERIFY(f.snacks.isEmpty());
        // Success: the router replaces the screen; until then it stays submitting.
        QVERIFY(f.state.isSubmitting());
    }

    void failedCallbackEndsSubmittingAndReports() {
        Fixture f;
        f.failWith = QStringLiteral("Failed to save configuration: disk full");
        f.picker.scriptPick(QStringLiteral("/k/prod.yaml"));
        runTask(f.state.pickConfigFileFlow());
        runTask(f.state.submitConfigFlow());
        // After a failure the flag must drop, or later submits would be ignored. The name and the
        // path are kept, so the user can try again without entering them anew.
        QVERIFY(!f.state.isSubmitting());
        QCOMPARE(f.snackTexts(),
                 QStringList{QStringLiteral("Error adding configuration: Exception: Failed to save "
                                            "configuration: disk full [error]")});
        QCOMPARE(f.state.name(), QStringLiteral("prod"));
        QCOMPARE(f.state.selectedFilePathVariant().toString(), QStringLiteral("/k/prod.yaml"));
    }
};

QTEST_MAIN(TstSetupState)
#include "tst_setup_state.moc"
