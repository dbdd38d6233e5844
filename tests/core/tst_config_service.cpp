// ConfigService in temporary directories: finding, creating, reading and writing config.yaml.
#include "services/config_service.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using OptText = std::optional<QString>;
// Lets QtTest carry an optional text in a table column: load_data() declares the "defaultCluster"
// column with this type and load() fetches it under the same type. "No default" and "empty
// default" thus stay two different expected values.
Q_DECLARE_METATYPE(OptText)

using quillmar::test::runTask;

namespace {

// The expected default file is built from this constant, while writtenLayout() and addAndRemove()
// spell the same line out in their expected bytes. A change of the wording has to be made in all
// three places.
const QString kComment = QStringLiteral("# Optional: default cluster to load at startup");

// A file that cannot be opened gives the marker "<missing>" and not empty bytes, so a comparison
// with an expected empty file still fails and the test output shows why.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Replaces whatever the file held, since opening with WriteOnly truncates it. The directory has to
// exist already. A check that fails in here returns from this helper alone: the test is marked as
// failed, but its body goes on.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs a store operation; the text form of what it raised, or nothing.
std::optional<QString> failureOf(QCoro::Task<> task) {
    // The coroutine is run to its end inside this block, so a failure in it arrives here as a C++
    // exception. An exception of a type other than Exception is not turned into text and goes on
    // to the caller.
    try {
        runTask(std::move(task));
    } catch (const Exception &e) {
        // The text form begins with "Exception: ", and a wrapped cause brings its own prefix
        // along. That is why expected texts in the tests read "Exception: Failed to load
        // configuration: Exception: ...".
        return e.toString();
    }
    return std::nullopt;
}

// A working directory, a documents directory and a record of the files agreed to of their own
// for each test.
struct Dirs {
    // Has to stay the first member: members are initialised in the order of declaration, and the
    // three paths below are computed from it. Its destructor removes the whole tree, with all that
    // a test wrote there.
    QTemporaryDir root;
    QString work = root.filePath(QStringLiteral("work"));
    QString docs = root.filePath(QStringLiteral("docs"));
    // Only a path at first: the constructor creates the other two directories but not this, so
    // each test begins with no file agreed to.
    QString agreed = root.filePath(QStringLiteral("agreed"));

    // Both directories must exist before a test calls writeBytes(), because QFile creates a file
    // but not the directories above it.
    Dirs() {
        QDir().mkpath(work);
        QDir().mkpath(docs);
    }
    [[nodiscard]] QString p1() const { return work + QStringLiteral("/config.yaml"); }
    [[nodiscard]] QString p2() const { return docs + QStringLiteral("/config.yaml"); }
    // Gives a new object over the same location on each call. A test can therefore ask what a
    // service built by store() has recorded, without access to the service's own consent object.
    [[nodiscard]] ConfigConsentStore consents() const {
        return ConfigConsentStore([a = agreed] { return a; });
    }
    // A store over these directories. By default the user agreed to the start directory's
    // config.yaml as it is now (on an earlier start), as the tests of loading and saving assume.
    [[nodiscard]] std::unique_ptr<ConfigService> store(bool startFileAgreed = true) const {
        // Agreement is given for a path together with the bytes it holds now, so a test has to
        // write p1() before it calls store(). The isFile() test skips the step when nothing is
        // there, as in the tests where the service creates the default file itself.
        if (startFileAgreed && QFileInfo(p1()).isFile())
            consents().trust(p1(), readFile(p1()));
        // The service gets callables, not fixed paths. The lambdas hold their own copies of the
        // strings, so the service does not refer back to this Dirs object.
        auto service = std::make_unique<ConfigService>(
            [w = work] { return w; }, [d = docs] { return d; }, [a = agreed] { return a; });
        // A fixed clock makes the names of copied files predictable: 2026-03-10 09:05:07 becomes
        // the ending ".unreadable-20260310-090507" that the copy tests look for.
        service->setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 5, 7)); });
        return service;
    }

private:
    // Differs from readBytes() in what a failed open gives: empty bytes and no marker, because the
    // result is recorded as agreed content and not compared with an expected text.
    static QByteArray readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

KubeConfig cluster(const QString &name, const QString &path) {
    return KubeConfig{name, path};
}

} // namespace

// QtTest runs the private slots in the order of their declaration; a slot ending in _data fills
// the table for the slot named without that ending, which then runs once for each row. The tests
// that touch files make their own Dirs, so none of them depends on what an earlier one left on
// disk.
class TestConfigService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultFileWhenMissingEverywhere();
    void documentsDirectoryOnly();
    void workingDirectoryWins();
    void noDocumentsDirectory();
    void load_data();
    void load();
    void failedLoadKeepsFilePath();
    void writtenLayout();
    void roundTrip_data();
    void roundTrip();
    void addAndRemove();
    void beforeInitialize();
    void failedSave_data();
    void failedSave();
    void unreadableFileCopiedAside();
    void hostileFileCopiedAside_data();
    void hostileFileCopiedAside();
    void parseWithoutFiles();
    void startFileWaitsForConsent();
    void startFileRefused_data();
    void startFileRefused();
    void ownFilesNeedNoConsent();
};

void TestConfigService::defaultFileWhenMissingEverywhere() {
    Dirs dirs;
    // The home path lands in a double-quoted value: escape-worthy characters must survive.
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = dirs.root.filePath(QStringLiteral("ho\"me\\x"));
    // The changed HOME must cover both initialize() and defaultContent(), as each puts the home
    // path into its text. It is restored before the first check, because a failing QCOMPARE
    // returns at once and would leave the changed value to the tests that follow.
    qputenv("HOME", QFile::encodeName(home));
    auto store = dirs.store();
    const auto failure = failureOf(store->initialize());
    const QString defaultText = ConfigService::defaultContent();
    qputenv("HOME", oldHome);

    QCOMPARE(failure, std::nullopt);
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    QVERIFY(!QFile::exists(dirs.p2()));
    // The order of the two replacements matters. Backslashes first turns ho"me\x into ho"me\\x and
    // then into ho\"me\\x. The other way round, the backslash added before the quote would itself
    // be doubled and the quote would end the value early.
    const QString expected =
        QStringLiteral("kube-configs:\n  - name: \"default-cluster\"\n    path: \"") +
        QString(home).replace("\\", "\\\\").replace("\"", "\\\"") +
        QStringLiteral("/.kube/config\"\n\n") + kComment +
        QStringLiteral("\ndefault-cluster: \"default-cluster\"");
    // The default text has no line break after its last line, unlike the files written by a save,
    // so it cannot be compared with the layout that writtenLayout() expects.
    QCOMPARE(defaultText, expected);
    QCOMPARE(QString::fromUtf8(readBytes(dirs.p1())), expected);
    QVERIFY(store->config());
    // Reading the created file back must undo the escaping: the path in the configuration holds
    // the plain quote and backslash again.
    QCOMPARE(store->config()->kubeConfigs,
             QList<KubeConfig>{cluster("default-cluster", home + "/.kube/config")});
    QCOMPARE(store->config()->defaultCluster, OptText("default-cluster"));
}

void TestConfigService::documentsDirectoryOnly() {
    Dirs dirs;
    writeBytes(dirs.p2(), "kube-configs:\n  - name: docs\n    path: /d\n");
    auto store = dirs.store();
    QCOMPARE(failureOf(store->initialize()), std::nullopt);
    QCOMPARE(store->configPath(), OptText(dirs.p2()));
    QCOMPARE(store->config()->kubeConfigs, QList<KubeConfig>{cluster("docs", "/d")});
    QVERIFY(!QFile::exists(dirs.p1()));

    // A change goes to the file that was loaded, and no second file appears in the start
    // directory. The whole file is written anew: the unquoted values of the original come back in
    // double quotes, and without a default cluster there is neither a comment nor a trailing blank
    // line.
    QCOMPARE(failureOf(store->addKubeConfig(cluster("new", "/n"))), std::nullopt);
    QVERIFY(!QFile::exists(dirs.p1()));
    QCOMPARE(readBytes(dirs.p2()), "kube-configs:\n  - name: \"docs\"\n    path: \"/d\"\n  - name: "
                                   "\"new\"\n    path: \"/n\"\n");
}

void TestConfigService::workingDirectoryWins() {
    Dirs dirs;
    writeBytes(dirs.p1(), "kube-configs:\n  - name: here\n    path: /h\n");
    writeBytes(dirs.p2(), "not: [valid"); // would fail the load if it were read
    auto store = dirs.store();
    QCOMPARE(failureOf(store->initialize()), std::nullopt);
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    // Only the cluster of the start directory's file is there: the first file found is used alone
    // and the two are not merged.
    QCOMPARE(store->config()->kubeConfigs, QList<KubeConfig>{cluster("here", "/h")});
}

void TestConfigService::noDocumentsDirectory() {
    Dirs dirs;
    // Built by hand, since dirs.store() always supplies a documents directory. An empty string
    // from the second callable stands for "there is none", and initialize() fails on it when the
    // start directory has no config.yaml either.
    ConfigService store([w = dirs.work] { return w; }, [] { return QString(); });
    QCOMPARE(failureOf(store.initialize()),
             OptText("Exception: Failed to load configuration: Exception: No documents directory"));
    // After a failed load the configuration is present but empty, which differs from the state
    // before initialize(), where it is absent. The difference decides whether addKubeConfig() is
    // accepted; see beforeInitialize(). No default file is written on this path.
    QCOMPARE(store.config(), std::optional<AppConfig>(AppConfig{}));
    QCOMPARE(store.configPath(), OptText(dirs.p1()));
    QVERIFY(!QFile::exists(dirs.p1()));
}

void TestConfigService::load_data() {
    QTest::addColumn<QByteArray>("content");
    // Names and paths run in parallel: load() walks the names and takes the path at the same
    // index, so both lists of a row must have the same length.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<OptText>("defaultCluster");
    QTest::addColumn<QString>("error"); // exact text form; "prefix:" + text for a prefix match

    // The two prefixes show at which stage a row fails. Failures of the text or of its structure
    // (syntax, root type, keys, aliases) carry only the load prefix. Failures in reading the
    // clusters out of a sound tree carry the parse prefix as well.
    const QString load = QStringLiteral("Exception: Failed to load configuration: Exception: ");
    const QString parse = load + QStringLiteral("Failed to parse AppConfig: Exception: ");
    const QStringList none;
    const OptText absent;

    // A file with no content at all is a valid, empty configuration. That holds for blank and
    // comment-only files too, but not for a file that has other keys and lacks "kube-configs",
    // which is an error in the rows further down.
    QTest::newRow("empty file") << QByteArray() << none << none << absent << QString();
    QTest::newRow("white space") << QByteArray("  \n\n\t\n") << none << none << absent << QString();
    QTest::newRow("comments only")
        << QByteArray("# one\n  # two\n") << none << none << absent << QString();
    QTest::newRow("empty list") << QByteArray("kube-configs: []") << none << none << absent
                                << QString();
    QTest::newRow("plain values, extra keys ignored")
        << QByteArray("# mine\nversion: 3\nkube-configs:\n  - name: prod\n    path: /k/prod\n"
                      "    colour: red\n  - {name: dev, path: /k/dev}\ndefault-cluster: dev\n")
        << QStringList{"prod", "dev"} << QStringList{"/k/prod", "/k/dev"} << OptText("dev")
        << QString();
    // Relative paths are read against the directory of the file ({dir}).
    QTest::newRow("numbers and truth values as names")
        << QByteArray("kube-configs:\n  - name: 42\n    path: 3.50\n  - name: true\n    path: x\n"
                      "default-cluster: 42\n")
        << QStringList{"42", "true"} << QStringList{"{dir}/3.50", "{dir}/x"} << OptText("42")
        << QString();
    QTest::newRow("relative, Windows and UNC paths")
        << QByteArray("kube-configs:\n  - {name: a, path: ./k/../a.yaml}\n"
                      "  - {name: b, path: '..\\up.cfg'}\n  - {name: c, path: 'C:\\k\\c.cfg'}\n"
                      "  - {name: d, path: '\\\\host\\d.cfg'}\n  - {name: e, path: 'c:/e.cfg'}\n")
        << QStringList{"a", "b", "c", "d", "e"}
        << QStringList{"{dir}/a.yaml", "{dir}/..\\up.cfg", "C:\\k\\c.cfg", "\\\\host\\d.cfg",
                       "c:/e.cfg"}
        << absent << QString();
    // Since only names and paths lose their surrounding white space, the default " prod " of this
    // row is not equal to the cluster name "prod".
    QTest::newRow("names and paths trimmed, default kept as written")
        << QByteArray("kube-configs:\n  - name: \"  prod  \"\n    path: \"\\t/k \"\n"
                      "default-cluster: \" prod \"\n")
        << QStringList{"prod"} << QStringList{"/k"} << OptText(" prod ") << QString();
    // A default without a value, or one given as a tilde, reads as absent. The later row with an
    // empty quoted text must give a present but empty default instead.
    QTest::newRow("null default") << QByteArray("kube-configs: []\ndefault-cluster:\n") << none
                                  << none << absent << QString();
    QTest::newRow("tilde default") << QByteArray("kube-configs: []\ndefault-cluster: ~\n") << none
                                   << none << absent << QString();
    // Quotes turn the null look-alikes into plain texts. The "~" is then an ordinary relative
    // path, joined to the file's directory and not replaced by the home directory.
    QTest::newRow("quoted null is a text")
        << QByteArray("kube-configs:\n  - name: \"null\"\n    path: \"~\"\n") << QStringList{"null"}
        << QStringList{"{dir}/~"} << absent << QString();
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFkube-configs:\n  - name: a\n    path: /a\n") << QStringList{"a"}
        << QStringList{"/a"} << absent << QString();
    // The mark stands in the middle of the file, directly before a key. If it were kept as part of
    // that key, "kube-configs" would not be found and the load would fail.
    QTest::newRow("byte-order mark before a later key")
        << QByteArray("default-cluster: a\n\xEF\xBB\xBFkube-configs: []\n") << none << none
        << OptText("a") << QString();
    QTest::newRow("CRLF line ends")
        << QByteArray("kube-configs:\r\n  - name: a\r\n    path: /a\r\n") << QStringList{"a"}
        << QStringList{"/a"} << absent << QString();
    // Aliases have to be followed wherever a value is read: for a path, for a whole cluster and
    // for the default. The additional key x that arrives with the second cluster is ignored like
    // any other unknown key.
    QTest::newRow("aliases in the read parts")
        << QByteArray("paths:\n  prod: &prod /k/prod\nbase: &item {name: dev, path: /k/dev, x: y}\n"
                      "kube-configs:\n  - name: &n prod\n    path: *prod\n  - *item\n"
                      "default-cluster: *n\n")
        << QStringList{"prod", "dev"} << QStringList{"/k/prod", "/k/dev"} << OptText("prod")
        << QString();
    // Here even the key "name" is an alias. The space before the colon is needed, because a colon
    // could otherwise be read as part of the alias name.
    QTest::newRow("cluster list and a key through aliases")
        << QByteArray("k: &k name\nall: &all [{*k : a, path: /a}]\nkube-configs: *all\n")
        << QStringList{"a"} << QStringList{"/a"} << absent << QString();
    // The key "a" occurs twice within "notes" and the file still loads: duplicates are refused in
    // the root map and in the cluster items, but not inside values that are not read.
    QTest::newRow("unused values of any shape, duplicates in them too")
        << QByteArray("x2: &x2 [deep, [deeper, {k: v}]]\n"
                      "notes: {a: [1, {b: c}], a: &x [e, *x2], d: !!binary aGk=}\n"
                      "kube-configs: [{name: a, path: /a, extra: [1, {x: y}], x: 1}]\n")
        << QStringList{"a"} << QStringList{"/a"} << absent << QString();
    QTest::newRow("only the first document")
        << QByteArray("kube-configs: []\n---\nkube-configs: [{name: a, path: /a}]\n") << none
        << none << absent << QString();
    QTest::newRow("empty quoted default") << QByteArray("kube-configs: []\ndefault-cluster: \"\"\n")
                                          << none << none << OptText("") << QString();

    // A key without a value gives the same message as a missing key. An empty list has to be
    // written as [], which is what a save writes for an empty configuration.
    QTest::newRow("kube-configs null") << QByteArray("kube-configs:\n") << none << none << absent
                                       << parse + "Missing \"kube-configs\" field in configuration";
    QTest::newRow("kube-configs missing")
        << QByteArray("default-cluster: a\n") << none << none << absent
        << parse + "Missing \"kube-configs\" field in configuration";
    QTest::newRow("kube-configs a map") << QByteArray("kube-configs:\n  a: b\n") << none << none
                                        << absent << parse + "\"kube-configs\" must be a list";
    QTest::newRow("kube-configs a text") << QByteArray("kube-configs: many\n") << none << none
                                         << absent << parse + "\"kube-configs\" must be a list";
    QTest::newRow("first cluster without name")
        << QByteArray("kube-configs:\n  - path: /a\n") << none << none << absent
        << parse + "Error parsing kube-configs[0]: Exception: Missing or empty \"name\" field";
    QTest::newRow("name tested before path")
        << QByteArray("kube-configs:\n  - colour: red\n") << none << none << absent
        << parse + "Error parsing kube-configs[0]: Exception: Missing or empty \"name\" field";
    QTest::newRow("second cluster without path")
        << QByteArray("kube-configs:\n  - name: a\n    path: /a\n  - name: b\n") << none << none
        << absent
        << parse + "Error parsing kube-configs[1]: Exception: Missing or empty \"path\" field";
    QTest::newRow("blank name")
        << QByteArray("kube-configs:\n  - name: \"   \"\n    path: /a\n") << none << none << absent
        << parse + "Error parsing kube-configs[0]: Exception: Missing or empty \"name\" field";
    QTest::newRow("null path")
        << QByteArray("kube-configs:\n  - name: a\n    path:\n") << none << none << absent
        << parse + "Error parsing kube-configs[0]: Exception: Missing or empty \"path\" field";
    QTest::newRow("item not a map")
        << QByteArray("kube-configs:\n  - name: a\n    path: /a\n  - just-text\n") << none << none
        << absent
        << parse + "Error parsing kube-configs[1]: Exception: kube-configs[1] must be a map";
    QTest::newRow("root a list")
        << QByteArray("- a\n- b\n") << none << none << absent
        << load + "Config file must contain a YAML map/object at root level. Got: list";
    QTest::newRow("root a text")
        << QByteArray("hello\n") << none << none << absent
        << load + "Config file must contain a YAML map/object at root level. Got: string";
    QTest::newRow("root a number")
        << QByteArray("42\n") << none << none << absent
        << load + "Config file must contain a YAML map/object at root level. Got: number";
    QTest::newRow("root a truth value")
        << QByteArray("true\n") << none << none << absent
        << load + "Config file must contain a YAML map/object at root level. Got: boolean";
    // The detail after the prefix is not pinned down, so the row asks only for a prefix match;
    // load() still requires that some detail follows.
    QTest::newRow("syntax error") << QByteArray("kube-configs: [\n") << none << none << absent
                                  << "prefix:" + load;
    // The byte E9 is a Latin-1 letter and not valid UTF-8. It stands in a comment, so the row
    // shows that the whole text is checked and not just the values.
    QTest::newRow("invalid UTF-8") << QByteArray("kube-configs: []\n# caf\xe9\n") << none << none
                                   << absent << "prefix:" + load;
    QTest::newRow("item key not a text")
        << QByteArray("kube-configs:\n  - name: a\n    path: /a\n    [x]: y\n") << none << none
        << absent << load + "map keys must be texts";
    // The first item has no name, yet the duplicate in the second item is what gets reported, and
    // with the load prefix. The keys of all items are therefore checked before any item is read as
    // a cluster.
    QTest::newRow("item keys checked before the records")
        << QByteArray("kube-configs:\n  - path: /a\n  - {name: a, path: /a, name: b}\n") << none
        << none << absent << load + "duplicate key \"name\" at line 3 (first at line 3)";
    // Keys are compared by their value, so the plain and the quoted spelling are the same key. The
    // message gives the line of the repetition and that of the first use.
    QTest::newRow("duplicate key, quoted the second time")
        << QByteArray("kube-configs: []\ndefault-cluster: a\n\"default-cluster\": b\n") << none
        << none << absent << load + "duplicate key \"default-cluster\" at line 3 (first at line 2)";
    QTest::newRow("duplicate key through an alias")
        << QByteArray("k: &k x\nx: 1\nkube-configs: []\n*k : y\n") << none << none << absent
        << load + "duplicate key \"x\" at line 4 (first at line 2)";
    QTest::newRow("cycle inside a cluster")
        << QByteArray("kube-configs:\n  - &i {name: a, path: *i}\n") << none << none << absent
        << load + "alias *i at line 2 refers to a node that contains it (a cycle)";
    QTest::newRow("cycle through a redefined anchor")
        << QByteArray("kube-configs: &k []\nx: &k [*k]\n") << none << none << absent
        << load + "alias *k at line 2 refers to a node that contains it (a cycle)";
    QTest::newRow("name a list")
        << QByteArray("kube-configs:\n  - name: [a]\n    path: /a\n") << none << none << absent
        << parse + "Error parsing kube-configs[0]: Exception: \"name\" must be a scalar value";
    // The brackets are balanced, so the depth is the only reason for the refusal. The parser has
    // to report it as invalid YAML and not run out of stack.
    QTest::newRow("nesting too deep")
        << QByteArray("kube-configs: " + QByteArray(5000, '[') + QByteArray(5000, ']') + "\n")
        << none << none << absent << "prefix:" + load + "Invalid YAML: ";
    QTest::newRow("root key not a text") << QByteArray("? [a, b]\n: c\nkube-configs: []\n") << none
                                         << none << absent << "prefix:" + load;
}

void TestConfigService::load() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QStringList, paths);
    QFETCH(OptText, defaultCluster);
    QFETCH(QString, error);

    Dirs dirs;
    writeBytes(dirs.p1(), content);
    auto store = dirs.store();
    const auto failure = failureOf(store->initialize());
    if (error.isEmpty()) {
        QCOMPARE(failure, std::nullopt);
    } else if (error.startsWith("prefix:")) {
        QVERIFY(failure);
        // Seven is the length of "prefix:". The size check below makes sure that the message goes
        // on after the expected part.
        const QString prefix = error.mid(7);
        QVERIFY2(failure->startsWith(prefix) && failure->size() > prefix.size(),
                 qPrintable(*failure));
    } else {
        QCOMPARE(failure, OptText(error));
    }
    QVERIFY(store->config());
    // Rows that expect an error have empty lists, so the same comparison checks that a failed load
    // leaves no clusters behind, not even those read before the faulty one.
    QList<KubeConfig> expected;
    for (qsizetype i = 0; i < names.size(); ++i)
        expected.append(cluster(names[i], QString(paths[i]).replace("{dir}", dirs.work)));
    QCOMPARE(store->config()->kubeConfigs, expected);
    QCOMPARE(store->config()->defaultCluster, defaultCluster);
    QCOMPARE(readBytes(dirs.p1()), content); // loading never writes an existing file
}

void TestConfigService::failedLoadKeepsFilePath() {
    // After a failure that came after reading, saves go to the file that was read.
    Dirs dirs;
    writeBytes(dirs.p2(), "- a list\n");
    auto store = dirs.store();
    QVERIFY(failureOf(store->initialize()));
    // The documents directory's file stays the target although its root is a list. In
    // noDocumentsDirectory(), where no file was found, the path is that of the start directory.
    QCOMPARE(store->configPath(), OptText(dirs.p2()));
    QCOMPARE(store->config(), std::optional<AppConfig>(AppConfig{}));
    QVERIFY(!QFile::exists(dirs.p1()));
}

void TestConfigService::writtenLayout() {
    Dirs dirs;
    writeBytes(dirs.p1(), "kube-configs: []\n");
    auto store = dirs.store();
    QCOMPARE(failureOf(store->initialize()), std::nullopt);

    AppConfig config;
    config.kubeConfigs = {cluster("a\"b", "C:\\Users\\me\\.kube\\config"),
                          cluster("dev", "/k/dev")};
    config.defaultCluster = QStringLiteral("dev");
    QCOMPARE(failureOf(store->saveConfig(config)), std::nullopt);
    // Every name and path is written in double quotes with backslashes and quotes escaped, in the
    // order of the list. The blank line and the comment belong to the default cluster and appear
    // only together with it.
    QCOMPARE(readBytes(dirs.p1()), "kube-configs:\n"
                                   "  - name: \"a\\\"b\"\n"
                                   "    path: \"C:\\\\Users\\\\me\\\\.kube\\\\config\"\n"
                                   "  - name: \"dev\"\n"
                                   "    path: \"/k/dev\"\n"
                                   "\n"
                                   "# Optional: default cluster to load at startup\n"
                                   "default-cluster: \"dev\"\n");
    QCOMPARE(store->config(), std::optional<AppConfig>(config));

    // An empty list has to be written as [], because a bare "kube-configs:" would read back as
    // null and fail the next load.
    QCOMPARE(failureOf(store->saveConfig(AppConfig{})), std::nullopt);
    QCOMPARE(readBytes(dirs.p1()), "kube-configs: []\n");
}

void TestConfigService::roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("quotes and backslashes") << "say \"hi\" \\o/"
                                            << "C:\\k\\\"x\".cfg";
    QTest::newRow("line breaks and tabs") << "two\nlines\tand\rreturn"
                                          << "/k/a\nb";
    // The NUL is appended as a QChar, since a C string would end at it. 0x85 and 0x9F are from the
    // second range of control characters; 0x85 is a line break to YAML 1.1, so it must not reach
    // the file unescaped.
    QTest::newRow("other control characters")
        << QString("bell\x07 esc\x1b del\x7f nul") + QChar(0) + "x"
        << QString("c1") + QChar(0x85) + QChar(0x9f);
    QTest::newRow("non-ASCII") << QString::fromUtf8("prød-集群-😀")
                               << QString::fromUtf8("/home/zoë/.kube/cønfig");
    // Each of these would mean something else to a YAML parser if it were written without quotes:
    // a list item, a comment, an anchor, an alias or a tag.
    QTest::newRow("YAML look-alikes") << "- [a]: {b} # c"
                                      << "&anchor *alias !tag %x @y `z";
    // A byte-order mark is accepted and dropped in front of a key, but inside a quoted name it is
    // content and has to come back.
    QTest::newRow("separators") << QString::fromUtf8("a\u2028b\u2029c\uFEFF") << "'single'";
}

void TestConfigService::roundTrip() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    Dirs dirs;
    writeBytes(dirs.p1(), "kube-configs: []\n");
    {
        auto store = dirs.store();
        QCOMPARE(failureOf(store->initialize()), std::nullopt);
        AppConfig config;
        config.kubeConfigs = {cluster(name, path)};
        config.defaultCluster = name;
        QCOMPARE(failureOf(store->saveConfig(config)), std::nullopt);
    }
    // The first service is gone at this point, so the second one can know the values only from the
    // file. dirs.store() records agreement to the newly written bytes, which keeps the question of
    // consent out of this test.
    auto reread = dirs.store();
    QCOMPARE(failureOf(reread->initialize()), std::nullopt);
    // A relative path comes back read against the file's directory.
    const QString read =
        path.startsWith('/') || path.startsWith("C:") ? path : dirs.work + '/' + path;
    QCOMPARE(reread->config()->kubeConfigs, QList<KubeConfig>{cluster(name, read)});
    // The default is compared with the name as it was saved: unlike the path, neither of them is
    // changed by the directory of the file.
    QCOMPARE(reread->config()->defaultCluster, OptText(name));
}

void TestConfigService::addAndRemove() {
    Dirs dirs;
    writeBytes(dirs.p1(), "kube-configs:\n  - name: a\n    path: /1\ndefault-cluster: a\n");
    auto store = dirs.store();
    QCOMPARE(failureOf(store->initialize()), std::nullopt);

    // Duplicates are kept, in order; adding never touches the default cluster.
    QCOMPARE(failureOf(store->addKubeConfig(cluster("b", "/2"))), std::nullopt);
    QCOMPARE(failureOf(store->addKubeConfig(cluster("a", "/3"))), std::nullopt);
    QCOMPARE(store->config()->kubeConfigs,
             (QList<KubeConfig>{cluster("a", "/1"), cluster("b", "/2"), cluster("a", "/3")}));
    QCOMPARE(store->config()->defaultCluster, OptText("a"));
    QCOMPARE(readBytes(dirs.p1()),
             "kube-configs:\n  - name: \"a\"\n    path: \"/1\"\n  - name: \"b\"\n    path: \"/2\"\n"
             "  - name: \"a\"\n    path: \"/3\"\n\n# Optional: default cluster to load at startup\n"
             "default-cluster: \"a\"\n");

    // A name matching nothing still rewrites the file, unchanged.
    writeBytes(dirs.p1(), "edited by hand\n");
    // The file is written from the configuration in memory and is not read again first, so the
    // text put there by hand is replaced by the three clusters.
    QCOMPARE(failureOf(store->removeKubeConfig("zzz")), std::nullopt);
    QCOMPARE(store->config()->kubeConfigs.size(), 3);
    QVERIFY(readBytes(dirs.p1()).startsWith("kube-configs:\n  - name: \"a\""));

    // Removing a shared name removes every cluster of it, and the default goes with it.
    QCOMPARE(failureOf(store->removeKubeConfig("a")), std::nullopt);
    QCOMPARE(store->config()->kubeConfigs, QList<KubeConfig>{cluster("b", "/2")});
    // A default naming a cluster that is gone would point to nothing, so it is cleared in the same
    // step, and its blank line and comment disappear from the file with it.
    QCOMPARE(store->config()->defaultCluster, std::nullopt);
    QCOMPARE(readBytes(dirs.p1()), "kube-configs:\n  - name: \"b\"\n    path: \"/2\"\n");

    // Case matters.
    QCOMPARE(failureOf(store->removeKubeConfig("B")), std::nullopt);
    QCOMPARE(store->config()->kubeConfigs.size(), 1);

    // Adding to an empty list does not make the new cluster the default.
    QCOMPARE(failureOf(store->removeKubeConfig("b")), std::nullopt);
    QCOMPARE(readBytes(dirs.p1()), "kube-configs: []\n");
    QCOMPARE(failureOf(store->addKubeConfig(cluster("c", "/c"))), std::nullopt);
    QCOMPARE(store->config()->defaultCluster, std::nullopt);
}

void TestConfigService::beforeInitialize() {
    Dirs dirs;
    auto store = dirs.store();
    QCOMPARE(failureOf(store->addKubeConfig(cluster("a", "/a"))),
             OptText("Exception: AppConfig is not initialized. Cannot add kube config."));
    // Removing before initialize() succeeds and does nothing, whereas adding raises an exception.
    // Neither may create a file, nor a configuration that looks as if it had been loaded.
    QCOMPARE(failureOf(store->removeKubeConfig("a")), std::nullopt);
    QCOMPARE(store->config(), std::nullopt);
    QCOMPARE(store->configPath(), std::nullopt);
    QVERIFY(!QFile::exists(dirs.p1()));

    // A save with no path yet goes to the working directory of that moment.
    QCOMPARE(failureOf(store->saveConfig(AppConfig{{cluster("a", "/a")}, std::nullopt})),
             std::nullopt);
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    QCOMPARE(readBytes(dirs.p1()), "kube-configs:\n  - name: \"a\"\n    path: \"/a\"\n");
}

void TestConfigService::failedSave_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("directory replaced by a file") << "dir-is-file";
    QTest::newRow("config path is a directory") << "path-is-dir";
    QTest::newRow("read-only file") << "read-only";
}

void TestConfigService::failedSave() {
    QFETCH(QString, how);
    Dirs dirs;
    const QByteArray original = "kube-configs:\n  - name: a\n    path: /a\n";
    writeBytes(dirs.p1(), original);
    auto store = dirs.store();
    QCOMPARE(failureOf(store->initialize()), std::nullopt);
    // A copy taken before the failure. The checks below compare against it, because a change whose
    // save fails must not stay in memory: otherwise the configuration would show a cluster that
    // the file does not have.
    const auto before = store->config();

    if (how == "dir-is-file") {
        // The directory has to be removed first, as a file cannot be created under a name that a
        // directory still holds.
        QVERIFY(QDir(dirs.work).removeRecursively());
        writeBytes(dirs.work, "a file where the directory was");
    } else if (how == "path-is-dir") {
        QVERIFY(QFile::remove(dirs.p1()));
        QVERIFY(QDir().mkpath(dirs.p1()));
    } else {
        // The permission bits do not stop root from writing, so the save would succeed and the row
        // would fail for no fault of the service.
        if (::geteuid() == 0)
            QSKIP("root may write read-only files");
        // Only the file is made read-only and its directory stays writable. The save must
        // therefore respect the permissions of the file itself and not get past them by putting a
        // new file in its place.
        QVERIFY(QFile::setPermissions(dirs.p1(), QFile::ReadOwner | QFile::ReadUser));
    }

    const auto failure = failureOf(store->addKubeConfig(cluster("b", "/b")));
    QVERIFY(failure);
    QVERIFY2(failure->startsWith("Exception: Failed to save configuration: Exception: "),
             qPrintable(*failure));
    QCOMPARE(store->config(), before);
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    if (how == "read-only")
        QCOMPARE(readBytes(dirs.p1()), original);
    if (how == "path-is-dir")
        QVERIFY(QFileInfo(dirs.p1()).isDir());

    // Removing takes its own way to the save, so it is checked separately: the same prefix, and
    // cluster "a" still in memory afterwards.
    const auto removal = failureOf(store->removeKubeConfig("a"));
    QVERIFY(removal && removal->startsWith("Exception: Failed to save configuration: "));
    QCOMPARE(store->config(), before);
}

void TestConfigService::unreadableFileCopiedAside() {
    Dirs dirs;
    // The second cluster has no path, which fails the whole load. The valid "prod" entry is then
    // missing from memory too, and without a copy the next save would lose it.
    const QByteArray handWritten =
        "kube-configs:\n  - name: prod\n    path: /p\n  - name: broken\n";
    writeBytes(dirs.p1(), handWritten);
    auto store = dirs.store();
    QVERIFY(failureOf(store->initialize()));
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    // Nothing is copied while nothing is rewritten.
    QCOMPARE(QDir(dirs.work).entryList(QDir::Files), QStringList{"config.yaml"});

    QCOMPARE(failureOf(store->addKubeConfig(cluster("new", "/n"))), std::nullopt);
    // The ending is the time of the service's clock at the rewrite, which Dirs::store() fixes.
    const QString copy = dirs.p1() + ".unreadable-20260310-090507";
    QCOMPARE(readBytes(copy), handWritten);
    QCOMPARE(readBytes(dirs.p1()), "kube-configs:\n  - name: \"new\"\n    path: \"/n\"\n");

    // Only the first rewrite keeps a copy: later ones replace the store's own file.
    QCOMPARE(failureOf(store->addKubeConfig(cluster("more", "/m"))), std::nullopt);
    // Two files means config.yaml and a single copy. After the first rewrite the file holds what
    // the service wrote, and there is nothing more to keep.
    QCOMPARE(QDir(dirs.work).entryList(QDir::Files).size(), 2);
    QCOMPARE(readBytes(copy), handWritten);

    // A copy of that name already there (an earlier run in the same second) is not replaced.
    Dirs again;
    writeBytes(again.p1(), "- not a map\n");
    writeBytes(again.p1() + ".unreadable-20260310-090507", "older copy");
    auto second = again.store();
    QVERIFY(failureOf(second->initialize()));
    // Removing an unknown name is enough to rewrite the file, and thus to make a copy. As the
    // plain name is taken, the new copy gets "-2" at its end and the older one keeps its bytes.
    QCOMPARE(failureOf(second->removeKubeConfig("x")), std::nullopt);
    QCOMPARE(readBytes(again.p1() + ".unreadable-20260310-090507"), "older copy");
    QCOMPARE(readBytes(again.p1() + ".unreadable-20260310-090507-2"), "- not a map\n");
}

void TestConfigService::hostileFileCopiedAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // after the load prefix; {path} is the file's path

    const QByteArray clusters = "kube-configs:\n  - name: prod\n    path: /k/prod\n";
    // Eight levels of ten: 10^8 nodes once expanded.
    QByteArray fanOut = clusters + "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 8; ++level) {
        QByteArray aliases;
        for (int i = 0; i < 10; ++i)
            aliases += (i ? ", *l" : "*l") + QByteArray::number(level - 1);
        fanOut += 'l' + QByteArray::number(level) + ": &l" + QByteArray::number(level) + " [" +
                  aliases + "]\n";
    }
    QByteArray oversized = clusters + "# ";
    // The filling brings the text to exactly the limit and the line break adds one byte. All of it
    // is inside a comment, so the size alone is what gets the file refused.
    oversized += QByteArray(ConfigService::kMaxFileBytes - oversized.size(), 'x') + '\n';

    QTest::newRow("alias cycle")
        << clusters + "notes: &a [*a]\n"
        << "alias *a at line 4 refers to a node that contains it (a cycle)";
    QTest::newRow("alias fan-out")
        << fanOut << "aliases expand to more than 100000 nodes (alias *l3 at line 8)";
    QTest::newRow("duplicate root key")
        << "kube-configs: []\n" + clusters
        << "duplicate key \"kube-configs\" at line 2 (first at line 1)";
    QTest::newRow("duplicate item key")
        << clusters + "  - name: dev\n    path: /k/dev\n    name: staging\n"
        << "duplicate key \"name\" at line 6 (first at line 4)";
    QTest::newRow("oversized") << oversized
                               << "{path} is larger than 1 MiB (" +
                                      QString::number(ConfigService::kMaxFileBytes + 1) + " bytes)";
    // The length is given because the bytes contain NULs, at which a plain C string would end. The
    // literal is split after \x7f since the E that follows would be taken as another hexadecimal
    // digit. FF cannot occur in UTF-8, and C3 needs a continuation byte, which 28 is not.
    QTest::newRow("binary garbage")
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x00\x01\xc3\x28",
                      16) +
               clusters
        << "config.yaml is not valid UTF-8";
}

void TestConfigService::hostileFileCopiedAside() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Dirs dirs;
    writeBytes(dirs.p1(), content);
    auto store = dirs.store();
    const QString cause = "Exception: " + QString(message).replace("{path}", dirs.p1());
    std::optional<QString> failure = failureOf(store->initialize());
    // A file too big to read cannot be remembered as agreed to: it is asked about each time.
    QCOMPARE(store->pendingConsent().has_value(), content.size() > ConfigService::kMaxFileBytes);
    if (store->pendingConsent()) {
        QCOMPARE(failure, std::nullopt);
        // The question carries the bare cause. The "Failed to load configuration" wrapper is added
        // only when the user agrees and the load is really tried, so both ways end in the same
        // text below.
        QCOMPARE(store->pendingConsent()->problem, OptText(cause));
        failure = failureOf(store->answerConsent(true));
    }
    QCOMPARE(failure, OptText("Exception: Failed to load configuration: " + cause));
    QCOMPARE(store->config(), std::optional<AppConfig>(AppConfig{}));
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    QCOMPARE(readBytes(dirs.p1()), content);

    // The first change keeps the whole file aside, byte for byte, before replacing it.
    QCOMPARE(failureOf(store->addKubeConfig(cluster("new", "/n"))), std::nullopt);
    // The oversized row is covered as well: the limit applies to reading a configuration and must
    // not cut the copy short.
    QCOMPARE(readBytes(dirs.p1() + ".unreadable-20260310-090507"), content);
    QCOMPARE(readBytes(dirs.p1()), "kube-configs:\n  - name: \"new\"\n    path: \"/n\"\n");
}

void TestConfigService::parseWithoutFiles() {
    // The entry point for fuzzing: bytes in, a configuration or the unwrapped failure out.
    const AppConfig config = ConfigService::parseConfig(
        "kube-configs:\n  - name: a\n    path: &p /a\n  - {name: b, path: *p}\n");
    QCOMPARE(config.kubeConfigs, (QList<KubeConfig>{cluster("a", "/a"), cluster("b", "/a")}));

    // failureOf() takes a coroutine task, while parseConfig() throws directly, so it needs a catch
    // of its own. The texts come without the "Failed to load configuration" wrapper, which belongs
    // to loading from a file.
    const auto failure = [](const QByteArray &bytes) -> OptText {
        try {
            (void)ConfigService::parseConfig(bytes);
        } catch (const Exception &e) {
            return e.toString();
        }
        return std::nullopt;
    };
    QCOMPARE(failure("x: &a {y: *a}\n"),
             OptText("Exception: alias *a at line 1 refers to a node that contains it (a cycle)"));
    // Blanks alone would be a valid empty configuration, so it is the length that is refused. The
    // limit is 1048576 bytes and the text is one byte longer. With no path at hand, the message
    // speaks of "config.yaml".
    QCOMPARE(failure(QByteArray(ConfigService::kMaxFileBytes + 1, ' ')),
             OptText("Exception: config.yaml is larger than 1 MiB (1048577 bytes)"));
}

void TestConfigService::startFileWaitsForConsent() {
    Dirs dirs;
    const QByteArray content = "kube-configs:\n  - name: repo\n    path: k.yaml\n"
                               "  - name: abs\n    path: /k/abs.yaml\ndefault-cluster: repo\n";
    writeBytes(dirs.p1(), content);
    writeBytes(dirs.p2(), "kube-configs:\n  - name: mine\n    path: /k/mine\n");
    const QList<KubeConfig> resolved{cluster("repo", dirs.work + "/k.yaml"),
                                     cluster("abs", "/k/abs.yaml")};

    // Asked first: the question names the file and its kubeconfigs, nothing is in force.
    auto store = dirs.store(false);
    // Waiting for an answer is not a failure: initialize() succeeds and the caller has to look at
    // pendingConsent(). The valid file in the documents directory is not used in the meantime, so
    // the configuration and its path stay absent.
    QCOMPARE(failureOf(store->initialize()), std::nullopt);
    QVERIFY(store->pendingConsent());
    QCOMPARE(store->pendingConsent()->path, dirs.p1());
    // The question shows the paths already resolved: "k.yaml" appears with the start directory in
    // front, so the user sees which file would really be opened.
    QCOMPARE(store->pendingConsent()->kubeConfigs, resolved);
    QCOMPARE(store->pendingConsent()->defaultCluster, OptText("repo"));
    QCOMPARE(store->pendingConsent()->problem, std::nullopt);
    QCOMPARE(store->config(), std::nullopt);
    QCOMPARE(store->configPath(), std::nullopt);

    // Agreed: in force, saves go to it, and its content is remembered.
    QCOMPARE(failureOf(store->answerConsent(true)), std::nullopt);
    QCOMPARE(store->pendingConsent(), std::nullopt);
    QCOMPARE(store->config()->kubeConfigs, resolved);
    QCOMPARE(store->configPath(), OptText(dirs.p1()));
    QVERIFY(dirs.consents().isTrusted(dirs.p1(), content));
    // Passing false matters, for otherwise the helper would record the agreement itself. Here the
    // record left by the first service has to be what makes the question unnecessary.
    auto again = dirs.store(false);
    QCOMPARE(failureOf(again->initialize()), std::nullopt);
    QCOMPARE(again->pendingConsent(), std::nullopt);
    QCOMPARE(again->config()->kubeConfigs, resolved);

    // What the store writes there itself is agreed to as well.
    QCOMPARE(failureOf(again->addKubeConfig(cluster("new", "/k/new"))), std::nullopt);
    auto afterSave = dirs.store(false);
    QCOMPARE(failureOf(afterSave->initialize()), std::nullopt);
    QCOMPARE(afterSave->pendingConsent(), std::nullopt);
    QCOMPARE(afterSave->config()->kubeConfigs.size(), 3);

    // Changed by someone else: asked again, and a file that cannot be loaded says why.
    writeBytes(dirs.p1(), "kube-configs:\n  - name: repo\n");
    auto changed = dirs.store(false);
    QCOMPARE(failureOf(changed->initialize()), std::nullopt);
    QVERIFY(changed->pendingConsent());
    // The file cannot be read as a configuration, so the question has no clusters to show and
    // gives the reason in "problem" instead.
    QCOMPARE(changed->pendingConsent()->kubeConfigs, QList<KubeConfig>{});
    QVERIFY(changed->pendingConsent()->problem &&
            changed->pendingConsent()->problem->endsWith("Missing or empty \"path\" field"));
    // Agreed all the same: it fails to load as any unreadable file does.
    const auto failure = failureOf(changed->answerConsent(true));
    QVERIFY(failure && failure->startsWith("Exception: Failed to load configuration: "));
    QCOMPARE(changed->configPath(), OptText(dirs.p1()));
    QCOMPARE(changed->config(), std::optional<AppConfig>(AppConfig{}));
}

void TestConfigService::startFileRefused_data() {
    QTest::addColumn<bool>("ownFileExists");
    QTest::newRow("own file in the documents directory") << true;
    QTest::newRow("no own file yet") << false;
}

void TestConfigService::startFileRefused() {
    QFETCH(bool, ownFileExists);
    Dirs dirs;
    const QByteArray content = "kube-configs:\n  - name: repo\n    path: k.yaml\n";
    writeBytes(dirs.p1(), content);
    if (ownFileExists)
        writeBytes(dirs.p2(), "kube-configs:\n  - name: mine\n    path: mine.yaml\n");

    auto store = dirs.store(false);
    QCOMPARE(failureOf(store->initialize()), std::nullopt);
    QVERIFY(store->pendingConsent());
    QCOMPARE(failureOf(store->answerConsent(false)), std::nullopt);
    QCOMPARE(store->pendingConsent(), std::nullopt);
    // A refusal moves the service to the documents directory, and the path says so in both rows.
    // If no file is there, the default one is created in that place and not in the start
    // directory.
    QCOMPARE(store->configPath(), OptText(dirs.p2()));
    if (ownFileExists) // relative to the documents directory, where that file is
        QCOMPARE(store->config()->kubeConfigs,
                 QList<KubeConfig>{cluster("mine", dirs.docs + "/mine.yaml")});
    else
        QCOMPARE(readBytes(dirs.p2()), ConfigService::defaultContent().toUtf8());

    // Saves go to the user's own file; the start directory's file is never written nor agreed to.
    QCOMPARE(failureOf(store->addKubeConfig(cluster("new", "/k/new"))), std::nullopt);
    QVERIFY(readBytes(dirs.p2()).contains("/k/new"));
    QCOMPARE(readBytes(dirs.p1()), content);
    QVERIFY(!dirs.consents().isTrusted(dirs.p1(), content));
    // Asked again at the next start.
    auto next = dirs.store(false);
    // Neither the refusal nor the save after it leaves an agreement for the start file, so a new
    // service has the same question pending.
    QCOMPARE(failureOf(next->initialize()), std::nullopt);
    QVERIFY(next->pendingConsent());
}

void TestConfigService::ownFilesNeedNoConsent() {
    // Started in the documents directory itself (through a link to it, too): the user's own file.
    Dirs dirs;
    writeBytes(dirs.p2(), "kube-configs:\n  - name: mine\n    path: /k/mine\n");
    const QString link = dirs.root.filePath("link-to-docs");
    QVERIFY(QFile::link(dirs.docs, link));
    // The second pass starts from a path whose text differs from that of the documents directory.
    // The service has to notice that both lead to the same place; comparing the strings would make
    // it ask about the user's own file.
    for (const QString &start : {dirs.docs, link}) {
        ConfigService store([start] { return start; }, [d = dirs.docs] { return d; },
                            [a = dirs.agreed] { return a; });
        QCOMPARE(failureOf(store.initialize()), std::nullopt);
        QCOMPARE(store.pendingConsent(), std::nullopt);
        QCOMPARE(store.config()->kubeConfigs, QList<KubeConfig>{cluster("mine", "/k/mine")});
    }

    // The default file the store creates in the start directory is its own writing.
    Dirs fresh;
    // The temporary service lives until the end of the full expression, and failureOf() has
    // finished the task by then.
    QCOMPARE(failureOf(fresh.store(false)->initialize()), std::nullopt);
    QVERIFY(QFile::exists(fresh.p1()));
    auto next = fresh.store(false);
    QCOMPARE(failureOf(next->initialize()), std::nullopt);
    // The file now exists in the start directory and the helper was told not to agree to it. That
    // no question comes up means that the first service recorded its own default file when it
    // created it.
    QCOMPARE(next->pendingConsent(), std::nullopt);
    QCOMPARE(next->config()->kubeConfigs.size(), 1);
}

// Supplies main() with a QCoreApplication and no GUI, so the tests run without a display. The
// include after it is needed because a class with Q_OBJECT is defined in this .cpp file and its
// generated code must be compiled along with it.
QTEST_GUILESS_MAIN(TestConfigService)
#include "tst_config_service.moc"
