// KubectlService against the fake kubectl: command lines, results, listings and ages.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "services/kubectl_service.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QCoroTask>
#include <QTimeZone>
#include <QtTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using OptText = std::optional<QString>;
// Declared at global scope before the first use, so that optional texts can be stored in a
// QVariant. The addColumn<OptText> and QFETCH(OptText, ...) calls below depend on it.
Q_DECLARE_METATYPE(OptText)

using quillmar::test::kNamespacesPage;
using quillmar::test::podPageJson;
using quillmar::test::podsPage;
using quillmar::test::runTask;

namespace {

// The fixed "now" for age checks, in UTC so that the machine's time zone plays no part. The pods
// built by podItem were created at 11:59:15, 45 seconds earlier, which is where the "45s" in
// podFields comes from.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), QTimeZone::utc());

// Builds one pod as raw JSON text. The containers text goes verbatim between the brackets of
// containerStatuses, so an empty text gives an empty list. The extraStatus text follows the
// closing bracket directly and therefore has to begin with a comma. Nothing is escaped: a quote in
// a name would break the JSON.
QByteArray podItem(const QString &name, const QString &ns, const QString &phase,
                   const QString &containers, const QString &extraStatus = {}) {
    // The five texts go into one arg() call, which fills all the places in a single pass. With
    // chained calls, a "%2" inside an earlier value would be replaced by a later one.
    return QStringLiteral(R"({"apiVersion": "v1", "kind": "Pod",
        "metadata": {"creationTimestamp": "2026-03-10T11:59:15Z", "name": "%1", "namespace": "%2",
                     "labels": {"app": "x"}},
        "spec": {"containers": [{"name": "c", "image": "nginx"}]},
        "status": {"phase": "%3", "containerStatuses": [%4]%5}})")
        .arg(name, ns, phase, containers, extraStatus)
        .toUtf8();
}

// Wraps item texts in a List object without looking at them, so a test can pass "42" or a
// malformed pod as an item. No items give "items": [], a valid empty list.
QByteArray itemsOf(const QList<QByteArray> &items) {
    return "{\"apiVersion\": \"v1\", \"items\": [" + items.join(",") + "], \"kind\": \"List\"}";
}

// Runs a listing and gives the text form of what it raised, or nothing.
template <typename T> std::optional<QString> failureOf(QCoro::Task<T> task) {
    // The task is taken by value because a QCoro task can only be moved. Its list is dropped: a
    // listing that succeeds gives nullopt, which then differs from any expected text. Only
    // Exception is caught here, so an exception of an unrelated type goes on to the test
    // framework.
    try {
        runTask(std::move(task));
    } catch (const Exception &e) {
        return e.toString();
    }
    return std::nullopt;
}

} // namespace

// Each slot X_data supplies the rows for the slot X. The tests that run commands create their own
// fake and their own service, so no namespace, kubeconfig or recorded call passes from one test or
// row to the next. Where a test creates a second fake, the newer one answers from then on, even
// for a service made earlier.
class TestKubectlService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commonOptions_data();
    void commonOptions();
    void operationArguments();
    void listingsComeInPages();
    void namesFromTheClusterAreChecked_data();
    void namesFromTheClusterAreChecked();
    void customCommandSplit_data();
    void customCommandSplit();
    void runOutcomes_data();
    void runOutcomes();
    void missingExecutable();
    void crashIsAFailure();
    void invalidUtf8IsReplaced();
    void logFetchBound_data();
    void logFetchBound();
    void endlessLogEndsAtTheBound();
    void errorOutputIsBounded();
    void fieldsAreReadWhenTheRunStarts();
    void dockerConfigJson_data();
    void dockerConfigJson();
    void secretPasswordNeverInArguments_data();
    void secretPasswordNeverInArguments();
    void slowRunIsOfferedAndStopped();
    void stopListingsLeavesCommands();
    void destructionEndsEveryChild();
    void podFields();
    void podListingFailures_data();
    void podListingFailures();
    void namespaces();
    void namespaceListingFailures();
    void age_data();
    void age();
    void ageOfLocalTime();
};

// The rows fix what the runner puts before the words of a command: first --kubeconfig, then -n,
// each only if it is set. A word of the command that is exactly "-n" or "--namespace" suppresses
// the runner's own -n but leaves --kubeconfig in place. Other spellings do not count, so "get pods
// -ndev" with "team-a" selected becomes "-n team-a get pods -ndev".
void TestKubectlService::commonOptions_data() {
    QTest::addColumn<OptText>("kubeconfig");
    QTest::addColumn<OptText>("ns");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");

    // Unset is different from empty: with none there is no -n at all, while OptText("") gives "-n"
    // followed by an empty argument.
    const OptText none;
    QTest::newRow("nothing set") << none << none << "get pods" << QStringList{"get", "pods"};
    QTest::newRow("kubeconfig and default namespace")
        << OptText("/k/a.cfg") << OptText("default") << "get namespaces -o json"
        << QStringList{"--kubeconfig", "/k/a.cfg",   "-n", "default",
                       "get",          "namespaces", "-o", "json"};
    QTest::newRow("empty namespace is a value")
        << none << OptText("") << "get pods -o json"
        << QStringList{"-n", "", "get", "pods", "-o", "json"};
    QTest::newRow("own -n wins") << OptText("C:\\k\\a.cfg") << OptText("team-a")
                                 << "get pods -o json -n dev"
                                 << QStringList{"--kubeconfig", "C:\\k\\a.cfg", "get", "pods",
                                                "-o",           "json",         "-n",  "dev"};
    QTest::newRow("own --namespace wins") << none << OptText("team-a") << "get pods --namespace dev"
                                          << QStringList{"get", "pods", "--namespace", "dev"};
    QTest::newRow("--namespace=dev is not a whole -n")
        << none << OptText("team-a") << "get pods --namespace=dev"
        << QStringList{"-n", "team-a", "get", "pods", "--namespace=dev"};
    QTest::newRow("-ndev is not a whole -n") << none << OptText("team-a") << "get pods -ndev"
                                             << QStringList{"-n", "team-a", "get", "pods", "-ndev"};
    QTest::newRow("-N is not -n") << none << OptText("team-a") << "get pods -N x"
                                  << QStringList{"-n", "team-a", "get", "pods", "-N", "x"};
    QTest::newRow("kubeconfig with spaces stays one argument")
        << OptText("/my dir/k.cfg") << none << "version"
        << QStringList{"--kubeconfig", "/my dir/k.cfg", "version"};
}

void TestKubectlService::commonOptions() {
    QFETCH(OptText, kubeconfig);
    QFETCH(OptText, ns);
    QFETCH(QString, command);
    QFETCH(QStringList, expected);

    FakeKubectl fake;
    KubectlService service;
    service.setKubeconfigPath(kubeconfig);
    service.setNamespaceName(ns);
    const CommandResult result = runTask(service.executeCustomCommand(command));
    QVERIFY(result.success);
    // The whole record of calls is compared, so an additional kubectl run would fail the row just
    // as a wrong argument would.
    QCOMPARE(fake.calls(), QList<QStringList>{expected});
}

// Runs the operations one after the other and compares the arguments of all of them at the end.
// The calls and the expected list must stay in the same order, and an operation that starts
// kubectl twice needs two entries.
void TestKubectlService::operationArguments() {
    FakeKubectl fake;
    KubectlService service;
    service.setNamespaceName(QString()); // empty text: shows where the runner adds its own -n

    runTask(service.deletePod("web-1", "dev"));
    runTask(service.getLogs("web-1", QStringLiteral("dev")));
    runTask(service.getLogs("web-1", std::nullopt));
    runTask(service.createNamespace("team-b"));
    // Fixes the transport to standard input, so that the expected argument is the constant
    // /dev/stdin and not the path of a temporary file, which could not be written down here.
    service.setSecretThroughFile(false);
    // The password has a blank and a quote and the email is empty, yet neither leaves a trace in
    // the expected arguments: both exist only in the JSON sent on standard input.
    runTask(service.createDockerRegistrySecret("reg", "r.io", "me", "p w\"d", "",
                                               QStringLiteral("dev")));
    runTask(service.createDockerRegistrySecret("reg", "r.io", "me", "pw", "a@b.c", std::nullopt));
    (void)failureOf(service.getPodsList(std::nullopt));
    (void)failureOf(service.getPodsList(QStringLiteral("")));
    (void)failureOf(service.getNamespacesList());
    (void)failureOf(service.getPodEvents("web-1", QStringLiteral("dev")));
    // Only the container and the timestamps are set, so the defaults stay visible in the expected
    // arguments: a tail of 1000 lines, and 16777217 bytes, which is 16 * 1024 * 1024 plus the one
    // extra byte that reveals a longer log. The follow below uses the same options but carries no
    // --limit-bytes.
    LogOptions options;
    options.container = QStringLiteral("proxy");
    options.timestamps = true;
    runTask(service.getLogs("web-1.v2", QStringLiteral("dev"), options));
    runTask(service.followLogs("web-1", QStringLiteral("dev"), options, {}, {}));

    // Options first; a pod's name after "--" wherever kubectl reads what follows as names (the
    // create commands count their names before "--", so theirs stand last without it).
    const QList<QStringList> expected{
        {"delete", "pod", "-n", "dev", "--", "web-1"},
        {"logs", "-n", "dev", "--tail", "1000", "--limit-bytes=16777217", "--", "web-1"},
        {"-n", "", "logs", "--tail", "1000", "--limit-bytes=16777217", "--", "web-1"},
        {"-n", "", "create", "namespace", "team-b"},
        {"create", "secret", "generic", "--type=kubernetes.io/dockerconfigjson",
         "--from-file=.dockerconfigjson=/dev/stdin", "-n", "dev", "reg"},
        {"-n", "", "create", "secret", "generic", "--type=kubernetes.io/dockerconfigjson",
         "--from-file=.dockerconfigjson=/dev/stdin", "reg"},
        // Without a namespace, the one kubectl would pick, read once (the fake prints none).
        {"-n", "", "config", "view", "--minify", "-o", "jsonpath={..namespace}"},
        podsPage("default"),
        podsPage("default"),
        kNamespacesPage,
        {"get", "events", "-n", "dev", "--field-selector", "involvedObject.name=web-1", "-o",
         "json"},
        {"logs", "-n", "dev", "-c", "proxy", "--tail", "1000", "--limit-bytes=16777217",
         "--timestamps", "--", "web-1.v2"},
        {"logs", "-n", "dev", "-c", "proxy", "-f", "--tail=1000", "--timestamps", "--", "web-1"},
    };
    // Two pod listings without a namespace produce three entries: one config view and two page
    // requests. The listings go through failureOf because the fake has no JSON for them here, and
    // output that is not JSON makes a listing raise.
    QCOMPARE(fake.calls(), expected);
}

// Pages follow the server's continue token (percent-encoded: it is the server's, any text) until
// a page has none; an expired token lists again from the first page, once; a listing no longer
// wanted stops after its page; the namespace kubectl would pick is read once per kubeconfig.
void TestKubectlService::listingsComeInPages() {
    FakeKubectl fake;
    KubectlService service;
    service.setKubeconfigPath(QStringLiteral("/k/a.cfg"));
    service.setClock([] { return kNow; });
    // The last argument of a page request is the path given to --raw. The responses below are
    // keyed by that path, so each page gets its own answer.
    const QString first = podsPage("dev").last();
    // This is the token "a+b/c=&limit=1" after encoding. Left as it is, its "&limit=1" would end
    // the token early and become a second limit parameter, and its "+" could be read as a blank.
    const QString second =
        "/api/v1/namespaces/dev/pods?limit=5000&continue=a%2Bb%2Fc%3D%26limit%3D1";
    // The star stands for whatever token follows, so this answer covers the request with
    // continue=t1 that results from the first page of "old".
    const QString expired = "/api/v1/namespaces/old/pods?limit=5000&continue=*";
    const auto item = [](const QString &name) {
        return podItem(name, "dev", "Running", R"({"name": "c", "ready": true})");
    };
    fake.respond({"--raw", second}, podPageJson({item("web-3")}));
    fake.respond({"--raw", first}, podPageJson({item("web-1"), item("web-2")}, "a+b/c=&limit=1", 1));
    fake.respond({"--raw", expired}, {},
                 "Error from server (Expired): The provided continue parameter is too old\n", 1);
    fake.respond({"--raw", podsPage("old").last()}, podPageJson({item("old-1")}, "t1", 5));
    fake.respond({"config", "view"}, "team-x");
    fake.respond({"--raw", podsPage("team-x").last()}, podPageJson({item("x-1")}));

    const auto names = quillmar::test::podNames;
    // The pods of both pages come back as one list, in the order in which the server sent them.
    QCOMPARE(names(runTask(service.getPodsList(QStringLiteral("dev")))),
             (QStringList{"web-1", "web-2", "web-3"}));
    const QStringList kubeconfig{"--kubeconfig", "/k/a.cfg"};
    QCOMPARE(fake.calls(), (QList<QStringList>{kubeconfig + podsPage("dev"),
                                               kubeconfig + QStringList{"get", "--raw", second}}));

    fake.clearCalls();
    int asked = 0;
    // The first question already gives false (asked becomes 1, and 1 < 1 does not hold). The
    // listing then returns the two pods of its first page without raising, although that page
    // carried a token for more.
    const auto stopAfterOne = [&asked] { return ++asked < 1; };
    QCOMPARE(names(runTask(service.getPodsList(QStringLiteral("dev"), stopAfterOne))),
             (QStringList{"web-1", "web-2"}));
    QCOMPARE(fake.calls().size(), 1);

    fake.clearCalls();
    // The second expiry is reported like any other kubectl failure, with the server's text inside.
    // No pods of the first page are handed out, since the listing raises.
    const std::optional<QString> failure = failureOf(service.getPodsList(QStringLiteral("old")));
    QCOMPARE(failure, OptText("Exception: Failed to get pods: Error from server (Expired): The "
                              "provided continue parameter is too old\n"));
    QCOMPARE(fake.calls().size(), 4); // first, expired, first again, expired: no third try

    fake.clearCalls();
    // Both rounds ask without a namespace, but only the first one runs config view. Together with
    // the new kubeconfig below this makes five calls: view, page, page, view, page.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(names(runTask(service.getPodsList(std::nullopt))), QStringList{"x-1"});
    service.setKubeconfigPath(QStringLiteral("/k/b.cfg"));
    // An empty namespace is treated as no namespace here: it too is resolved to "team-x" and does
    // not become part of the path.
    QCOMPARE(names(runTask(service.getPodsList(QStringLiteral("")))), QStringList{"x-1"});
    QList<QStringList> calls = fake.calls();
    QCOMPARE(calls.size(), 5);
    // The first two arguments are --kubeconfig and its path, so mid(2, 2) looks at the command
    // itself.
    QCOMPARE(calls[0].mid(2, 2), (QStringList{"config", "view"}));
    QCOMPARE(calls[1], kubeconfig + podsPage("team-x"));
    QCOMPARE(calls[2], kubeconfig + podsPage("team-x"));
    QCOMPARE(calls[3].mid(2, 2), (QStringList{"config", "view"})); // another kubeconfig
    QCOMPARE(calls[4], (QStringList{"--kubeconfig", "/k/b.cfg"} + podsPage("team-x")));

    fake.clearCalls();
    // Listing the namespaces needs no current namespace, so the single page request is the only
    // call, without a config view before it.
    fake.respond({"--raw", kNamespacesPage.last()}, quillmar::test::namespacesJson({"dev", "old"}));
    QCOMPARE(runTask(service.getNamespacesList()).size(), 2);
    QCOMPARE(fake.calls(), (QList<QStringList>{QStringList{"--kubeconfig", "/k/b.cfg"} +
                                               kNamespacesPage}));
}

// Combines 11 operations with 9 names. The empty name is left out for the four operations where it
// is a valid namespace, which leaves 95 rows. The noun is the word that the error has to use for
// the refused value.
void TestKubectlService::namesFromTheClusterAreChecked_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("noun");

    // Names a normal API server refuses, which a compromised one (or a proxy) can still send.
    const QStringList names{"--all",
                            "-n",
                            "..",
                            "a b",
                            "a\nb",
                            "Web-1",
                            "web-1,involvedObject.namespace=kube-system",
                            "",
                            QString(254, u'a')};
    // The "selected namespace" is the one stored in the service through setNamespaceName; the
    // other operations get the name as an argument or, for the container, through LogOptions.
    const QList<std::pair<QString, QString>> operations{
        {"delete pod", "pod name"},           {"delete in namespace", "namespace"},
        {"logs of pod", "pod name"},          {"logs of container", "container name"},
        {"follow pod", "pod name"},           {"events of pod", "pod name"},
        {"events in namespace", "namespace"}, {"list pods in namespace", "namespace"},
        {"selected namespace", "namespace"},  {"create namespace", "namespace"},
        {"create secret", "secret name"}};
    for (const auto &[operation, noun] : operations) {
        for (const QString &name : names) {
            // An empty namespace is a value of its own ("-n" and an empty argument).
            if (name.isEmpty() && noun == "namespace" && operation != "create namespace")
                continue;
            // The row title shows a line break as \n and is cut at 50 characters, so the
            // 254-letter name does not flood the test log. A copy is made first because replace()
            // changes the text in place, and the row itself needs the real name.
            QTest::addRow("%s: %s", qPrintable(operation),
                          qPrintable(QString(name).replace('\n', "\\n").left(50)))
                << operation << name << noun;
        }
    }
}

// Leads the name into the one operation of the row and collects the refusal, whichever way it
// arrives: commands, log fetches and follows return a failed result, while the listings and the
// events raise.
void TestKubectlService::namesFromTheClusterAreChecked() {
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, noun);

    FakeKubectl fake;
    KubectlService service;
    // A valid namespace is selected first, so a refusal can only come from the value under test.
    // The "selected namespace" row replaces it later.
    service.setNamespaceName(QStringLiteral("dev"));
    LogOptions inContainer;
    inContainer.container = name;
    // A command that went through gives the text "<ran>". It cannot match the checks below, and it
    // appears in the failure message, so one sees at once that the name was accepted.
    const auto resultOf = [](QCoro::Task<CommandResult> task) {
        const CommandResult result = runTask(std::move(task));
        return result.success ? QStringLiteral("<ran>") : result.error;
    };
    QString error;
    if (operation == "delete pod")
        error = resultOf(service.deletePod(name, "dev"));
    else if (operation == "delete in namespace")
        error = resultOf(service.deletePod("web-1", name));
    else if (operation == "logs of pod")
        error = resultOf(service.getLogs(name, QStringLiteral("dev")));
    else if (operation == "logs of container")
        error = resultOf(service.getLogs("web-1", QStringLiteral("dev"), inContainer));
    else if (operation == "follow pod")
        error = resultOf(service.followLogs(name, QStringLiteral("dev"), {}, {}, {}));
    else if (operation == "events of pod")
        error = failureOf(service.getPodEvents(name, QStringLiteral("dev"))).value_or(QString());
    else if (operation == "events in namespace")
        error = failureOf(service.getPodEvents("web-1", name)).value_or(QString());
    else if (operation == "list pods in namespace")
        error = failureOf(service.getPodsList(name)).value_or(QString());
    else if (operation == "create namespace")
        error = resultOf(service.createNamespace(name));
    else if (operation == "create secret")
        error = resultOf(service.createDockerRegistrySecret(name, "r.io", "me", "pw", "", {}));
    else if (operation == "selected namespace") {
        // The setter reports nothing. A bad namespace shows up in the result of the next command
        // that would use it.
        service.setNamespaceName(name);
        error = resultOf(service.executeCustomCommand("get pods"));
    }
    // Searched anywhere in the text and not only at its start, because the listings put their own
    // "Exception: Failed to ..." in front of the refusal.
    QVERIFY2(error.contains("Not run: the " + noun + " \""), qPrintable(error));
    QVERIFY2(error.contains("is not a valid Kubernetes name"), qPrintable(error));
    QVERIFY2(!error.contains('\n'), qPrintable(error)); // a control character is shown escaped
    // The check comes before any child process, including the config view of a listing: a refused
    // name leaves no call behind.
    QCOMPARE(fake.calls(), QList<QStringList>{});
}

// The rows fix a simple split: one lower-case "kubectl " with its blank is taken off the front,
// the rest is trimmed and split at blanks, and empty pieces are dropped. No other character
// separates or groups words. For example, "kubectl    " loses its prefix, and the blanks that
// remain yield no arguments, while a bare "kubectl" has no blank after it and stays as a word.
void TestKubectlService::customCommandSplit_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("prefix stripped")
        << "kubectl get pods -n dev" << QStringList{"get", "pods", "-n", "dev"};
    QTest::newRow("runs of spaces") << "get   pods" << QStringList{"get", "pods"};
    QTest::newRow("capitalised prefix kept")
        << "Kubectl get pods" << QStringList{"Kubectl", "get", "pods"};
    QTest::newRow("bare kubectl kept") << "kubectl" << QStringList{"kubectl"};
    QTest::newRow("prefix then blanks trimmed")
        << "kubectl   get\tpods  " << QStringList{"get\tpods"};
    QTest::newRow("tab and newline stay inside words")
        << "get\tpods x\ny" << QStringList{"get\tpods", "x\ny"};
    QTest::newRow("quotes are plain characters")
        << "logs \"a b\" c\\d" << QStringList{"logs", "\"a", "b\"", "c\\d"};
    QTest::newRow("nothing left") << "kubectl    " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

// The expected record is one call holding the given words. So an empty command still starts
// kubectl once, with no arguments, and is not skipped.
void TestKubectlService::customCommandSplit() {
    QFETCH(QString, command);
    QFETCH(QStringList, expected);
    FakeKubectl fake;
    KubectlService service;
    runTask(service.executeCustomCommand(command));
    QCOMPARE(fake.calls(), QList<QStringList>{expected});
}

// The exit status alone decides about success. Text on standard error with exit 0 is kept as a
// warning in error, and output printed before an exit 1 is kept as well.
void TestKubectlService::runOutcomes_data() {
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("expectedExit");

    QTest::newRow("success") << QByteArray("ok\n") << QByteArray() << 0 << true << qint64(0);
    QTest::newRow("stderr with exit 0")
        << QByteArray("x") << QByteArray("Warning: y\n") << 0 << true << qint64(0);
    QTest::newRow("exit 2") << QByteArray() << QByteArray("error: nope\n") << 2 << false
                            << qint64(2);
    QTest::newRow("exit 1 with output")
        << QByteArray("partial") << QByteArray("bad") << 1 << false << qint64(1);
}

void TestKubectlService::runOutcomes() {
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    QFETCH(bool, success);
    QFETCH(qint64, expectedExit);

    FakeKubectl fake;
    // An empty pattern answers any command line.
    fake.respond({}, out, err, exitCode);
    KubectlService service;
    const CommandResult result = runTask(service.executeCustomCommand("version"));
    QCOMPARE(result.success, success);
    QCOMPARE(result.exitCode, expectedExit);
    // Both streams arrive unchanged, including the line break at the end of the output.
    QCOMPARE(result.output, QString::fromUtf8(out));
    QCOMPARE(result.error, QString::fromUtf8(err));
}

// When kubectl cannot be started there is no exit status to pass on. The result then has the
// failure form: exit code 1, no output, and a message from the runner.
void TestKubectlService::missingExecutable() {
    FakeKubectl fake;
    fake.hideFromPath();
    KubectlService service;
    service.setKubeconfigPath(QStringLiteral("/k"));
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt));
    QCOMPARE(result.success, false);
    QCOMPARE(result.exitCode, qint64(1));
    QCOMPARE(result.output, QString());
    // The fixed beginning is 35 characters long with its last blank, so a size above 35 shows that
    // a reason follows it.
    QVERIFY2(result.error.startsWith("Failed to execute kubectl command: ") &&
                 result.error.size() > 35,
             qPrintable(result.error));

    // The listings carry the runner's message inside their own.
    const auto failure = failureOf(service.getPodsList(std::nullopt));
    // Must stand before the text is used below: it leaves the test when the listing did not raise,
    // and an empty optional would otherwise be dereferenced.
    QVERIFY(failure);
    QVERIFY2(
        failure->startsWith("Exception: Failed to get pods: Failed to execute kubectl command: "),
        qPrintable(*failure));
}

void TestKubectlService::crashIsAFailure() {
    // A kubectl killed by a signal has no exit status; it must never read as success.
    FakeKubectl fake;
    // The negative number makes the fake end by signal 9 after it has printed its output, in place
    // of a normal exit.
    fake.respond({"logs"}, "half a log", {}, -9);
    KubectlService service;
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt));
    QCOMPARE(result.success, false);
    // The code -1 keeps a killed child apart from one that could not be started, which gives 1.
    // What the child had printed by then is kept.
    QCOMPARE(result.exitCode, qint64(-1));
    QCOMPARE(result.output, QStringLiteral("half a log"));
    QVERIFY2(result.error.startsWith("Failed to execute kubectl command: "),
             qPrintable(result.error));

    // This time there is text on standard error, and it takes the place of the runner's own
    // message. The output is a valid empty list, but it is not used: a listing from a killed
    // kubectl has to fail, or the view would show a cluster without pods. The pattern "pods"
    // matches inside the --raw path and leaves the config view call alone.
    fake.respond({"pods"}, itemsOf({}), "killed", -9);
    QCOMPARE(failureOf(service.getPodsList(std::nullopt)),
             std::optional<QString>("Exception: Failed to get pods: killed"));
}

// A fetch keeps at most its bound and says when there was more; kubectl is asked for one byte
// more than that, so a log of exactly the bound reads as whole.
void TestKubectlService::logFetchBound_data() {
    // The sizes are chosen around the bound of 10 bytes set in logFetchBound. "012345678\n" has
    // exactly 10 bytes and is whole; with an X behind it there are 11, so the X is dropped and the
    // result marked as truncated. The 100,000 bytes of the last row are cut in the middle of their
    // line, as the bound counts bytes and not lines.
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("shorter") << QByteArray("0123\n") << QStringLiteral("0123\n") << false;
    QTest::newRow("exactly the bound")
        << QByteArray("012345678\n") << QStringLiteral("012345678\n") << false;
    QTest::newRow("one byte more")
        << QByteArray("012345678\nX") << QStringLiteral("012345678\n") << true;
    QTest::newRow("a long line, cut") << QByteArray(100'000, 'x') << QString(10, u'x') << true;
}

void TestKubectlService::logFetchBound() {
    QFETCH(QByteArray, out);
    QFETCH(QString, kept);
    QFETCH(bool, truncated);
    FakeKubectl fake;
    fake.respond({"logs"}, out);
    KubectlService service;
    LogOptions options;
    options.limitBytes = 10;
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt, options));
    // Reaching the bound is not a failure: the result stays successful with exit code 0, and only
    // truncated tells that something is missing.
    QVERIFY(result.success);
    QCOMPARE(result.exitCode, qint64(0));
    QCOMPARE(result.output, kept);
    QCOMPARE(result.truncated, truncated);
    QVERIFY(fake.calls().value(0).contains(QStringLiteral("--limit-bytes=11")));
}

// A kubectl that does not hold to --limit-bytes (or a server that ignores it) is ended there.
void TestKubectlService::endlessLogEndsAtTheBound() {
    FakeKubectl fake;
    // Prints "start" and then numbered lines without end, so the run can finish only if the
    // service ends the child itself once it has its 200 bytes.
    fake.respondStreaming({"logs"}, "start\n", "line ", -1, 1);
    KubectlService service;
    LogOptions options;
    options.limitBytes = 200;
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt, options));
    QVERIFY(result.success);
    QVERIFY(result.truncated);
    // The fake prints plain ASCII, so 200 bytes are also 200 characters.
    QCOMPARE(result.output.size(), 200);
    QVERIFY(result.output.startsWith(QStringLiteral("start\nline 1\nline 2\n")));
    // Waits for the child to disappear, since the result may be delivered slightly before the
    // process is gone.
    QTRY_VERIFY(!processAlive(fake.pidOf(0)));
}

// Standard error has a bound of its own: of 3 MiB, 1024 * 1024 characters are kept. Standard
// output is not shortened by it, so "out" arrives whole next to the cut error text.
void TestKubectlService::errorOutputIsBounded() {
    FakeKubectl fake;
    fake.respond({"logs"}, "out\n", QByteArray(3 * 1024 * 1024, 'e'), 1);
    KubectlService service;
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt));
    QVERIFY(!result.success);
    QCOMPARE(result.output, QStringLiteral("out\n"));
    QCOMPARE(result.error, QString(1024 * 1024, u'e'));
}

// Bytes that are not valid UTF-8 become U+FFFD, one for each, and the text around them stays
// intact. The lone \xc3 begins a two-byte character that never ends, so the decoder must also
// flush what it still holds when the stream closes.
void TestKubectlService::invalidUtf8IsReplaced() {
    FakeKubectl fake;
    fake.respond({"logs"}, QByteArray("line one\nbad \xff\xfe byte\nlast"), QByteArray("warn \xc3"),
                 0);
    KubectlService service;
    const CommandResult result = runTask(service.getLogs("web-1", std::nullopt));
    QVERIFY(result.success);
    QCOMPARE(result.output, QString::fromUtf8("line one\nbad \uFFFD\uFFFD byte\nlast"));
    QCOMPARE(result.error, QString::fromUtf8("warn \uFFFD"));

    // A stray byte inside the JSON of a listing does not fail it either.
    FakeKubectl listing;
    listing.respond({"pods"}, itemsOf({podItem("we\xff"
                                               "b",
                                               "dev", "Running", "")}));
    const QList<Pod> pods = runTask(service.getPodsList(std::nullopt));
    QCOMPARE(pods.size(), 1);
    QCOMPARE(pods[0].name, QString::fromUtf8("we\uFFFDb"));
}

void TestKubectlService::fieldsAreReadWhenTheRunStarts() {
    // A change of the namespace while a run is under way does not touch that run.
    FakeKubectl fake;
    fake.respond({"version"}, "slow", {}, 0, 300);
    KubectlService service;
    service.setNamespaceName(QStringLiteral("first"));
    // A QCoro task begins to run when it is called, not when it is awaited. The arguments with
    // "first" are therefore fixed by the time the next line changes the namespace, while the child
    // is still busy.
    auto task = service.executeCustomCommand("version");
    service.setNamespaceName(QStringLiteral("second"));
    const CommandResult result = runTask(std::move(task));
    QCOMPARE(result.output, QStringLiteral("slow"));
    QCOMPARE(fake.calls(), (QList<QStringList>{{"-n", "first", "version"}}));
}

void TestKubectlService::dockerConfigJson_data() {
    QTest::addColumn<QStringList>("values"); // server, username, password, email
    QTest::addColumn<QByteArray>("expected");
    // Decoded from "kubectl create secret docker-registry … --dry-run=client -o json" (1.32).
    QTest::newRow("HTML characters escaped")
        << QStringList{"r.io", "me", "p<w>&d", "a@b.c"}
        << QByteArray(R"({"auths":{"r.io":{"username":"me","password":"p\u003cw\u003e\u0026d",)"
                      R"("email":"a@b.c","auth":"bWU6cDx3PiZk"}}})");
    QTest::newRow("controls, separators, UTF-8; empty email left out")
        << QStringList{"r.io", "me", QString::fromUtf8("p\"\\\n\x01\u2028\u00e9"), ""}
        << QByteArray(R"({"auths":{"r.io":{"username":"me","password":"p\"\\\n\u0001\u2028)"
                      "\xc3\xa9"
                      R"(","auth":"bWU6cCJcCgHigKjDqQ=="}}})");
    // Backspace and form feed have the short forms \b and \f, while DEL is passed through as a raw
    // byte. The slash in the auth value shows the standard Base64 alphabet and not the URL
    // variant.
    QTest::newRow("short escapes, DEL kept")
        << QStringList{"r.io", "me", QString::fromUtf8("a\bb\fc\x7f\u2029"), "e@x.io"}
        << QByteArray(R"({"auths":{"r.io":{"username":"me","password":"a\bb\fc)"
                      "\x7f"
                      R"(\u2029","email":"e@x.io","auth":"bWU6YQhiDGN/4oCp"}}})");
}

void TestKubectlService::dockerConfigJson() {
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);
    QCOMPARE(KubectlService::dockerConfigJson(values[0], values[1], values[2], values[3]),
             expected);
}

// Both ways are set explicitly, so both are tested whatever the default of the service is.
void TestKubectlService::secretPasswordNeverInArguments_data() {
    QTest::addColumn<bool>("throughFile");
    QTest::newRow("standard input") << false;
    QTest::newRow("temporary file") << true;
}

// The JSON reaches kubectl on its standard input (or in a private file removed right after);
// the password is never one of its arguments.
void TestKubectlService::secretPasswordNeverInArguments() {
    QFETCH(bool, throughFile);
    FakeKubectl fake;
    fake.respond({"create", "secret"}, "secret/reg created\n");
    KubectlService service;
    service.setSecretThroughFile(throughFile);
    const CommandResult result = runTask(
        service.createDockerRegistrySecret("reg", "r.io", "me", "hunter2", "a@b.c", std::nullopt));
    QVERIFY(result.success);
    QCOMPARE(result.output, QStringLiteral("secret/reg created\n"));

    // The expected JSON comes from the service's own function; its exact text is checked by the
    // dockerConfigJson test, so here only the way it travels matters.
    const QByteArray json = KubectlService::dockerConfigJson("r.io", "me", "hunter2", "a@b.c");
    const QStringList argv = fake.calls().value(0);
    // The arguments are joined before the search, so the password is also found when it is just a
    // part of a longer argument.
    QVERIFY2(!argv.join('\n').contains(QStringLiteral("hunter2")), qPrintable(argv.join(' ')));
    QCOMPARE(argv.mid(0, 3), (QStringList{"create", "secret", "generic"}));
    QCOMPARE(argv.last(), QStringLiteral("reg"));
    QVERIFY(argv.contains(QStringLiteral("--type=kubernetes.io/dockerconfigjson")));
    // No namespace is given or selected, so nothing stands between --from-file and the secret's
    // name, and the option is the last argument but one.
    const QString fromFile = argv.value(argv.size() - 2);
    QVERIFY(fromFile.startsWith(QStringLiteral("--from-file=.dockerconfigjson=")));
    // "--from-file=" takes up the positions 0 to 11. Searching from 12 skips its equals sign and
    // finds the one after ".dockerconfigjson"; the path begins right behind that.
    const QString path = fromFile.mid(fromFile.indexOf('=', 12) + 1);
    if (throughFile) {
        QVERIFY(path != QStringLiteral("/dev/stdin"));
        // The fake keeps the content it read during the run. By now the file itself is gone, as
        // the check of its path below requires, so it could not be read here.
        QCOMPARE(fake.fromFileOf(0), json);
        QCOMPARE(fake.inputOf(0), QByteArray());
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    } else {
        QCOMPARE(path, QStringLiteral("/dev/stdin"));
        QCOMPARE(fake.inputOf(0), json);
    }
}

// A command that never ends: offered in slowRuns() once past the threshold, with its command
// line; stopping it ends the child, and the run gives the failure form.
void TestKubectlService::slowRunIsOfferedAndStopped() {
    FakeKubectl fake;
    // The long delay keeps the child alive far beyond the test, so only stop() can end this run.
    fake.respond({"-w"}, "web-1 Running\n", {}, 0, 600000);
    KubectlService service;
    service.setKubeconfigPath(QStringLiteral("/k/my cfg"));
    service.setSlowRunThreshold(std::chrono::milliseconds(50));
    int changes = 0;
    // Counts how often the list of slow runs changes: once when the run passes the threshold and
    // once when it leaves the list. A notification at the start of a run or on each timer tick
    // would break the counts below.
    service.setSlowRunsChanged([&changes] { ++changes; });

    auto task = service.executeCustomCommand(QStringLiteral("get pods -w"));
    // The child starts in the background, so its process number has to be waited for before it can
    // be used to check whether the process lives.
    QTRY_VERIFY(fake.pidOf(0) > 0);
    const qint64 pid = fake.pidOf(0);
    QTRY_COMPARE(service.slowRuns().size(), 1);
    QCOMPARE(changes, 1);
    // The text is meant for reading, so the path with a blank is put in quotes. kubectl itself
    // gets it as one argument without quotes, as the rows of commonOptions show.
    QCOMPARE(service.slowRuns().at(0).commandLine,
             QStringLiteral("kubectl --kubeconfig '/k/my cfg' get pods -w"));
    QVERIFY(processAlive(pid));

    service.stop(service.slowRuns().at(0).id);
    const CommandResult result = runTask(std::move(task));
    QCOMPARE(result, CommandResult::failure(QStringLiteral("Stopped by the user")));
    // Checked at once and without waiting: when a stopped run delivers its result, its child must
    // already have ended.
    QVERIFY(!processAlive(pid));
    QVERIFY(service.slowRuns().isEmpty());
    QCOMPARE(changes, 2);

    // Log fetches and pod deletions are not offered: the loading view does not wait on them.
    // The log fetch starts first, so it is past the threshold when the command is.
    fake.respond({"logs"}, "", {}, 0, 600000);
    auto logs = service.getLogs(QStringLiteral("web-1"), std::nullopt);
    QTRY_VERIFY(fake.pidOf(1) > 0);
    // Both runs are still going when the test returns. The service is destroyed before the fake,
    // and that ends their children.
    auto again = service.executeCustomCommand(QStringLiteral("get pods -w"));
    QTRY_COMPARE(service.slowRuns().size(), 1);
    QCOMPARE(service.slowRuns().at(0).commandLine,
             QStringLiteral("kubectl --kubeconfig '/k/my cfg' get pods -w"));
}

// A cluster change ends the listings under way, never a command of the user.
void TestKubectlService::stopListingsLeavesCommands() {
    FakeKubectl fake;
    fake.respond({"pods"}, itemsOf({}), {}, 0, 600000);
    // The creation takes a moment, so it is still under way when the listings are stopped. Had it
    // already finished, the test would prove nothing about commands.
    fake.respond({"create"}, "namespace/x created\n", {}, 0, 500);
    KubectlService service;
    // With a namespace given there is no config view beforehand, so exactly two children are
    // started, numbers 0 and 1.
    auto listing = service.getPodsList(QStringLiteral("dev"));
    auto command = service.createNamespace(QStringLiteral("x"));
    // Both have to be running before the stop; otherwise it could come before there is a child to
    // end.
    QTRY_VERIFY(fake.pidOf(0) > 0 && fake.pidOf(1) > 0);
    // The two children may have claimed their numbers in either order.
    const int listingCall = fake.calls().value(0).contains(QStringLiteral("--raw")) ? 0 : 1;
    service.stopListings();
    QVERIFY(failureOf(std::move(listing))
                .value_or(QString())
                .startsWith(QStringLiteral("Exception: Failed to get pods: Stopped")));
    QVERIFY(!processAlive(fake.pidOf(listingCall)));
    // The command runs to its normal end after the stop and delivers its whole output.
    QCOMPARE(runTask(std::move(command)).output, QStringLiteral("namespace/x created\n"));
}

// Destroying the service (as at quit) ends every child and completes the waiting runs.
void TestKubectlService::destructionEndsEveryChild() {
    FakeKubectl fake;
    fake.respond({"logs"}, "", {}, 0, 600000);
    fake.respond({"port-forward"}, "", {}, 0, 600000);
    // Held by pointer so that the test can destroy the service in the middle, while the two tasks
    // live on.
    auto service = std::make_unique<KubectlService>();
    auto logs = service->getLogs(QStringLiteral("web-1"), std::nullopt);
    auto forward = service->executeCustomCommand(QStringLiteral("port-forward pod/web-1 8080"));
    QTRY_VERIFY(fake.pidOf(0) > 0 && fake.pidOf(1) > 0);
    QVERIFY(processAlive(fake.pidOf(0)) && processAlive(fake.pidOf(1)));
    service.reset();
    // Follows directly on the reset, with no event loop in between: the destructor itself must
    // wait until the children have ended.
    QVERIFY(!processAlive(fake.pidOf(0)));
    QVERIFY(!processAlive(fake.pidOf(1)));
    // The tasks are complete as soon as the destructor returns. A coroutine still waiting here
    // could later resume and use a service that no longer exists.
    QVERIFY(logs.isReady() && forward.isReady());
    QCOMPARE(runTask(std::move(forward)).success, false);
}

void TestKubectlService::podFields() {
    FakeKubectl fake;
    // Four shapes: a complete pod, one with empty metadata and status, one whose container fields
    // have unexpected types, and one with explicit nulls. All of them must be accepted, since only
    // ready may have a wrong type without failing the listing.
    const QList<QByteArray> items{
        podItem("web-1", "dev", "Running",
                R"({"ready": true, "restartCount": 1}, {"ready": true},
                   {"ready": false, "restartCount": 4})",
                R"(, "hostIP": "10.0.0.7")"),
        // No containerStatuses, no phase, no metadata fields at all.
        R"({"metadata": {}, "status": {}})",
        podItem("job-1", "dev", "Pending", R"({"ready": "true", "restartCount": 0}, {"ready": 1})"),
        R"({"metadata": {"name": "n", "creationTimestamp": null}, "status": {"containerStatuses": null, "hostIP": null}})",
    };
    fake.respond({"pods"}, itemsOf(items));
    KubectlService service;
    service.setClock([] { return kNow; });
    const QList<Pod> pods = runTask(service.getPodsList(QStringLiteral("dev")));
    QCOMPARE(pods.size(), 4);

    QCOMPARE(pods[0].name, QStringLiteral("web-1"));
    QCOMPARE(pods[0].namespaceName, QStringLiteral("dev"));
    QCOMPARE(pods[0].status, QStringLiteral("Running"));
    // Two of the three containers have ready true, hence "2/3". The restarts are summed over all
    // of them, with the missing count of the second taken as 0: 1 + 0 + 4 = 5.
    QCOMPARE(pods[0].ready, QStringLiteral("2/3"));
    QCOMPARE(pods[0].restarts, qint64(5));
    QCOMPARE(pods[0].age, QStringLiteral("45s"));
    QCOMPARE(pods[0].hostIP, std::optional<QString>("10.0.0.7"));

    // Missing text fields become empty strings and a missing creation time gives "Unknown". Only
    // hostIP keeps the difference between absent and empty, as an optional.
    QCOMPARE(pods[1].name, QString());
    QCOMPARE(pods[1].namespaceName, QString());
    QCOMPARE(pods[1].status, QString());
    QCOMPARE(pods[1].ready, QStringLiteral("0/0"));
    QCOMPARE(pods[1].restarts, qint64(0));
    QCOMPARE(pods[1].age, QStringLiteral("Unknown"));
    QCOMPARE(pods[1].hostIP, std::nullopt);

    // The text "true" and the number 1 do not count as ready.
    QCOMPARE(pods[2].ready, QStringLiteral("0/2"));
    QCOMPARE(pods[2].status, QStringLiteral("Pending"));

    // An explicit null counts as absent for these fields, so null containerStatuses give "0/0" and
    // do not raise. The items list itself is stricter: a null there is an error.
    QCOMPARE(pods[3].name, QStringLiteral("n"));
    QCOMPARE(pods[3].ready, QStringLiteral("0/0"));
    QCOMPARE(pods[3].age, QStringLiteral("Unknown"));
    QCOMPARE(pods[3].hostIP, std::nullopt);

    FakeKubectl emptyCluster;
    emptyCluster.respond({}, itemsOf({}));
    // An empty list is a valid answer and not a failure. The newer fake answers here, although the
    // service is the one created before it.
    QCOMPARE(runTask(service.getPodsList(QStringLiteral("empty"))), QList<Pod>{});
}

// There are two kinds of failure: kubectl itself fails, and its error text is passed on, or it
// succeeds with output that does not have the expected shape. In the second case the message gives
// the path to the offending value with its index, so that it can be found in a long listing.
void TestKubectlService::podListingFailures_data() {
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // whole text, or a prefix when it ends with "…"

    // The word "Exception: " occurs twice because the parser's error is placed, in its text form,
    // inside that of the listing.
    const QString parse = QStringLiteral("Exception: Failed to parse pods: Exception: ");
    // Marks rows where only the beginning is compared, because the rest is the JSON parser's own
    // wording.
    const QString any = QStringLiteral("…");
    QTest::newRow("tool fails") << QByteArray() << QByteArray("error: forbidden") << 1
                                << QStringLiteral(
                                       "Exception: Failed to get pods: error: forbidden");
    QTest::newRow("not JSON") << QByteArray("No resources found") << QByteArray() << 0
                              << parse + "invalid JSON: " + any;
    QTest::newRow("empty output") << QByteArray() << QByteArray() << 0
                                  << parse + "invalid JSON: " + any;
    // Cutting three characters ends the text inside the word "List". The pod before it is
    // complete, but the listing must not hand it out from a text that broke off.
    QTest::newRow("truncated") << itemsOf({podItem("ok", "dev", "Running", "")}).chopped(3)
                               << QByteArray() << 0 << parse + "invalid JSON: " + any;
    QTest::newRow("no items") << QByteArray(R"({"kind": "List"})") << QByteArray() << 0
                              << parse + "missing \"items\" field";
    QTest::newRow("items not a list") << QByteArray(R"({"items": {}})") << QByteArray() << 0
                                      << parse + "\"items\" must be a list";
    QTest::newRow("items null") << QByteArray(R"({"items": null})") << QByteArray() << 0
                                << parse + "\"items\" must be a list";
    QTest::newRow("top level a list")
        << QByteArray("[]") << QByteArray() << 0 << parse + "the top-level value must be an object";
    QTest::newRow("item not an object")
        << itemsOf({"42"}) << QByteArray() << 0 << parse + "items[0] must be an object";
    QTest::newRow("no metadata") << itemsOf({R"({"status": {}})"}) << QByteArray() << 0
                                 << parse + "items[0].metadata must be an object";
    QTest::newRow("no status") << itemsOf({R"({"metadata": {}})"}) << QByteArray() << 0
                               << parse + "items[0].status must be an object";
    QTest::newRow("metadata a list")
        << itemsOf({R"({"metadata": [], "status": {}})"}) << QByteArray() << 0
        << parse + "items[0].metadata must be an object";
    QTest::newRow("name a number")
        << itemsOf({R"({"metadata": {"name": 7}, "status": {}})"}) << QByteArray() << 0
        << parse + "items[0].metadata.name must be a string";
    QTest::newRow("phase a bool") << itemsOf({R"({"metadata": {}, "status": {"phase": true}})"})
                                  << QByteArray() << 0
                                  << parse + "items[0].status.phase must be a string";
    QTest::newRow("creationTimestamp a number")
        << itemsOf({R"({"metadata": {"creationTimestamp": 5}, "status": {}})"}) << QByteArray() << 0
        << parse + "items[0].metadata.creationTimestamp must be a string";
    QTest::newRow("hostIP a list")
        << itemsOf({R"({"metadata": {}, "status": {"hostIP": []}})"}) << QByteArray() << 0
        << parse + "items[0].status.hostIP must be a string";
    QTest::newRow("containerStatuses an object")
        << itemsOf({R"({"metadata": {}, "status": {"containerStatuses": {}}})"}) << QByteArray()
        << 0 << parse + "items[0].status.containerStatuses must be a list";
    // The index in the message is 1: the empty object before it is accepted, because no field of a
    // container is required.
    QTest::newRow("container not an object")
        << itemsOf({R"({"metadata": {}, "status": {"containerStatuses": [{}, "c"]}})"})
        << QByteArray() << 0 << parse + "items[0].status.containerStatuses[1] must be an object";
    QTest::newRow("restartCount a text")
        << itemsOf(
               {R"({"metadata": {}, "status": {"containerStatuses": [{"restartCount": "1"}]}})"})
        << QByteArray() << 0
        << parse + "items[0].status.containerStatuses[0].restartCount must be an integer";
    QTest::newRow("restartCount a fraction")
        << itemsOf(
               {R"({"metadata": {}, "status": {"containerStatuses": [{"restartCount": 1.5}]}})"})
        << QByteArray() << 0
        << parse + "items[0].status.containerStatuses[0].restartCount must be an integer";
    // This is 2 to the power of 64, minus 1. It is a whole number in JSON but does not fit the
    // signed 64-bit restart count, so it is refused and not wrapped to a negative value.
    QTest::newRow("restartCount too large")
        << itemsOf(
               {R"({"metadata": {}, "status": {"containerStatuses": [{"restartCount": 18446744073709551615}]}})"})
        << QByteArray() << 0
        << parse + "items[0].status.containerStatuses[0].restartCount must be an integer";
    // One bad item fails the whole listing; the good pod before it is not returned as a partial
    // result.
    QTest::newRow("one bad item of two")
        << itemsOf({podItem("ok", "dev", "Running", ""), R"({"metadata": 1, "status": {}})"})
        << QByteArray() << 0 << parse + "items[1].metadata must be an object";
}

void TestKubectlService::podListingFailures() {
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    FakeKubectl fake;
    fake.respond({"pods"}, out, err, exitCode);
    KubectlService service;
    const auto failure = failureOf(service.getPodsList(std::nullopt));
    QVERIFY(failure);
    // The mark is removed, and the message must then be longer than the prefix, so that the
    // parser's reason is really there.
    if (expected.endsWith(QStringLiteral("…"))) {
        const QString prefix = expected.chopped(1);
        QVERIFY2(failure->startsWith(prefix) && failure->size() > prefix.size(),
                 qPrintable(*failure));
    } else {
        QCOMPARE(*failure, expected);
    }
}

void TestKubectlService::namespaces() {
    FakeKubectl fake;
    fake.respond(
        {"namespaces"},
        itemsOf({R"({"metadata": {"name": "dev", "creationTimestamp": "2020-01-01T00:00:00Z"},
                              "status": {"phase": "Active"}})",
                 R"({"metadata": {}, "status": {}})",
                 R"({"metadata": {"name": "caf\u00e9"}, "status": {"phase": null}})"}));
    KubectlService service;
    const QList<Namespace> namespaces = runTask(service.getNamespacesList());
    QCOMPARE(namespaces.size(), 3);
    QCOMPARE(namespaces[0].name, QStringLiteral("dev"));
    QCOMPARE(namespaces[0].namespaceName, QStringLiteral("dev"));
    QCOMPARE(namespaces[1].name, QString());
    QCOMPARE(namespaces[1].namespaceName, QString());
    QCOMPARE(namespaces[2].name, QString::fromUtf8("café"));
}

void TestKubectlService::namespaceListingFailures() {
    FakeKubectl fake;
    fake.respond({"namespaces"}, {}, "Unable to connect", 1);
    KubectlService service;
    QCOMPARE(failureOf(service.getNamespacesList()),
             std::optional<QString>("Exception: Failed to get namespaces: Unable to connect"));

    // Output that is not JSON, an item without status, and a phase and a creation time of the
    // wrong type. Items are held to the same rules as those of the pod listing.
    const QList<QByteArray> bad{
        "<html>",
        R"({"items": [{"metadata": {"name": "a"}}]})",
        R"({"items": [{"metadata": {"name": "a"}, "status": {"phase": 1}}]})",
        R"({"items": [{"metadata": {"creationTimestamp": false}, "status": {}}]})",
    };
    // Each round has a fake of its own that takes over from the one outside, so the service gets
    // this round's text and no longer "Unable to connect".
    for (const QByteArray &out : bad) {
        FakeKubectl inner;
        inner.respond({"namespaces"}, out);
        const auto failure = failureOf(service.getNamespacesList());
        QVERIFY2(failure &&
                     failure->startsWith("Exception: Failed to parse namespaces: Exception: "),
                 out.constData());
    }
}

// An age has a single unit and is rounded down: seconds below 60, minutes below 60, hours below
// 24, then days without a larger unit. 59 minutes 59 seconds are 3599 seconds, which gives "59m",
// and 36 hours give "1d".
void TestKubectlService::age_data() {
    QTest::addColumn<OptText>("created");
    QTest::addColumn<QString>("expected");
    // Produces a text ending in Z, as kNow is in UTC. A negative number of seconds gives a time in
    // the future.
    const auto before = [](qint64 seconds) {
        return OptText(kNow.addSecs(-seconds).toString(Qt::ISODate));
    };
    QTest::newRow("45 s") << before(45) << "45s";
    QTest::newRow("0 s") << before(0) << "0s";
    QTest::newRow("59 s") << before(59) << "59s";
    QTest::newRow("60 s") << before(60) << "1m";
    QTest::newRow("59 m 59 s") << before(59 * 60 + 59) << "59m";
    QTest::newRow("60 m") << before(3600) << "1h";
    QTest::newRow("23 h 59 m") << before(23 * 3600 + 59 * 60) << "23h";
    QTest::newRow("36 h") << before(36 * 3600) << "1d";
    QTest::newRow("400 d") << before(400LL * 86400) << "400d";
    // A creation time ahead of the clock, as with clocks that disagree, gives a negative number.
    // It is below 60, so it stays in seconds however large it is: "-7200s" and not "-2h".
    QTest::newRow("2 h ahead") << before(-7200) << "-7200s";
    QTest::newRow("2 days ahead") << before(-2 * 86400) << "-172800s";
    // Half a second ahead is cut to zero, so no "-1s" or "-0s" appears.
    QTest::newRow("fraction of a second ahead") << OptText("2026-03-10T12:00:00.500Z") << "0s";
    // From 11:58:59.250 to 12:00:00 there are 60.75 seconds, cut to 60 and so "1m". In the next
    // row, 59.88 seconds give "59s": the fraction counts, but it is not rounded up.
    QTest::newRow("with milliseconds") << OptText("2026-03-10T11:58:59.250Z") << "1m";
    QTest::newRow("with microseconds") << OptText("2026-03-10T11:59:00.123456Z") << "59s";
    QTest::newRow("space instead of T") << OptText("2026-03-10 10:00:00Z") << "2h";
    // 13:00 at +02:00 is 11:00 in UTC, one hour before kNow. If the offset were ignored, the time
    // would lie in the future.
    QTest::newRow("with offset") << OptText("2026-03-10T13:00:00+02:00") << "1h";
    QTest::newRow("not a date") << OptText("yesterday") << "Unknown";
    QTest::newRow("empty text") << OptText("") << "Unknown";
    QTest::newRow("impossible date") << OptText("2026-02-30T00:00:00Z") << "Unknown";
    QTest::newRow("absent") << OptText() << "Unknown";
}

void TestKubectlService::age() {
    QFETCH(OptText, created);
    QFETCH(QString, expected);
    QCOMPARE(KubectlService::ageAt(created, kNow), expected);
}

void TestKubectlService::ageOfLocalTime() {
    // A time without zone designator is local wall-clock time.
    const QDateTime localNow = QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0), Qt::LocalTime);
    QCOMPARE(KubectlService::ageAt(QStringLiteral("2026-06-01T08:30:00"), localNow),
             QStringLiteral("1h"));
}

// Runs without a display but with a core application, whose event loop the child processes and the
// waiting macros need. The .moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestKubectlService)
#include "tst_kubectl_service.moc"
