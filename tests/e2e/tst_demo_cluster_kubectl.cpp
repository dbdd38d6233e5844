// The demo cluster's lists in pages and its watches through the real kubectl, once per version
// of the matrix: `kubectl get -w` (as a table and as JSON events) shows a change made
// meanwhile, paged lists equal whole ones, and a raw list followed by a raw watch from its
// version adds up to what the cluster holds while it changes.
#include "demo_cluster_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run kubectl(const DemoClusterProcess &cluster, const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("kubectl"),
                  QStringList{QStringLiteral("--kubeconfig"), cluster.kubeconfigPath()} +
                      arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The JSON objects kubectl printed one after another, each starting with "{" on a line.
QList<QJsonObject> printedObjects(const QByteArray &text) {
    QList<QJsonObject> out;
    static const QRegularExpression start(QStringLiteral("^\\{"),
                                          QRegularExpression::MultilineOption);
    const QString all = QString::fromUtf8(text);
    QList<qsizetype> starts;
    for (auto it = start.globalMatch(all); it.hasNext();)
        starts.append(it.next().capturedStart());
    starts.append(all.size());
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const QJsonDocument document =
            QJsonDocument::fromJson(all.mid(starts[i], starts[i + 1] - starts[i]).toUtf8());
        if (document.isObject())
            out.append(document.object());
    }
    return out;
}

// Lines of a table that show `name` as a word.
qsizetype rowsNaming(const QByteArray &table, const QString &name) {
    const QRegularExpression word(
        QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(name)));
    qsizetype count = 0;
    for (const QByteArray &line : table.split('\n'))
        count += word.match(QString::fromUtf8(line)).hasMatch() ? 1 : 0;
    return count;
}

// Events applied in order, objects by uid.
using State = QMap<QString, QJsonObject>;

QString uidOf(const QJsonObject &object) {
    return object["metadata"].toObject()["uid"].toString();
}

qint64 versionOf(const QJsonObject &object) {
    return object["metadata"].toObject()["resourceVersion"].toString().toLongLong();
}

} // namespace

class TestDemoClusterKubectl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // `kubectl get -w` lists, then watches from the list's version: a change made after it
    // started shows up, as a table row or as a JSON event.
    void getWatchShowsChanges_data() {
        QTest::addColumn<QStringList>("watch");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type"); // of the change's event
        struct Case {
            const char *tag;
            QStringList watch, change;
            QString name, type;
        };
        const QList<Case> cases{
            {"pods of a namespace",
             {"get", "pods", "-n", "dev", "-w"},
             {"delete", "pod", "dev-shell", "-n", "dev", "--wait=false"},
             "dev-shell",
             "DELETED"},
            {"pods of all namespaces",
             {"get", "pods", "-A", "-w"},
             {"delete", "pod", "search-indexer-0", "-n", "staging", "--wait=false"},
             "search-indexer-0",
             "DELETED"},
            {"namespaces",
             {"get", "namespaces", "-w"},
             {"create", "namespace", "watched-here"},
             "watched-here",
             "ADDED"},
        };
        for (const Case &c : cases) {
            QTest::addRow("%s, table", c.tag) << c.watch << c.change << c.name << c.type;
            QTest::addRow("%s, JSON events", c.tag)
                << c.watch + QStringList{"--output-watch-events", "-o", "json"} << c.change
                << c.name << c.type;
        }
    }

    void getWatchShowsChanges() {
        QFETCH(QStringList, watch);
        QFETCH(QStringList, change);
        QFETCH(QString, name);
        QFETCH(QString, type);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const bool json = watch.contains(QStringLiteral("json"));
        const bool deletion = type == QLatin1String("DELETED");

        QProcess watcher;
        watcher.start(QStringLiteral("kubectl"),
                      QStringList{QStringLiteral("--kubeconfig"), cluster.kubeconfigPath()} +
                          watch);
        QByteArray out;
        const auto read = [&] {
            out += watcher.readAllStandardOutput();
            return watcher.state() == QProcess::Running;
        };
        // The list is out: its header, or its objects as ADDED events.
        QTRY_VERIFY_WITH_TIMEOUT((read(), out.contains(json ? "\"ADDED\"" : "NAME")), 60000);

        const Run changed = kubectl(cluster, change);
        QVERIFY2(changed.exitCode == 0, changed.err.constData());
        if (json) {
            const auto seen = [&] {
                for (const QJsonObject &event : printedObjects(out)) {
                    if (event["type"].toString() == type &&
                        event["object"]["metadata"]["name"].toString() == name)
                        return true;
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT((read(), seen()), 60000);
        } else {
            // A deleted object's row comes again; a created one's for the first time.
            QTRY_COMPARE_WITH_TIMEOUT((read(), rowsNaming(out, name)), qsizetype(deletion ? 2 : 1),
                                      60000);
        }
        QVERIFY2(watcher.state() == QProcess::Running, watcher.readAllStandardError().constData());
        watcher.terminate();
        QVERIFY(watcher.waitForFinished(15000));
        const QByteArray err = watcher.readAllStandardError();
        QVERIFY2(!err.contains("rror"), err.constData());
    }

    // kubectl pages its lists (--chunk-size, 500 by default): small pages give what one page
    // gives, as a table and as names.
    void pagedListsEqualWholeLists_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("chunk");
        QTest::newRow("pods of a namespace") << QStringList{"get", "pods", "-n", "default"} << "4";
        QTest::newRow("pods of all namespaces") << QStringList{"get", "pods", "-A"} << "7";
        QTest::newRow("namespaces") << QStringList{"get", "namespaces"} << "3";
    }

    void pagedListsEqualWholeLists() {
        QFETCH(QStringList, list);
        QFETCH(QString, chunk);
        DemoClusterProcess cluster(40);
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        for (const QStringList &output : {QStringList{"-o", "name"}, QStringList{"--no-headers"}}) {
            const Run whole = kubectl(cluster, list + output + QStringList{"--chunk-size=0"});
            const Run paged =
                kubectl(cluster, list + output + QStringList{"--chunk-size=" + chunk});
            QVERIFY2(whole.exitCode == 0, whole.err.constData());
            QVERIFY2(paged.exitCode == 0, paged.err.constData());
            // The name columns (ages may tick between the two lists).
            const auto names = [&list](const QByteArray &text) {
                QStringList out;
                for (const QByteArray &line : text.trimmed().split('\n')) {
                    const QStringList words =
                        QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    out.append(words.mid(0, list.contains(QStringLiteral("-A")) ? 2 : 1)
                                   .join(QLatin1Char(' ')));
                }
                return out;
            };
            QVERIFY(names(whole.out).size() > chunk.toInt());
            QCOMPARE(names(paged.out), names(whole.out));
        }
    }

    // While the cluster changes, `kubectl get --raw` pages of a list, then a watch from the
    // list's version, add up to a fresh list: nothing lost, nothing doubled.
    void rawListThenWatchAddsUpToTheTruth() {
        DemoClusterProcess cluster({"--pods", "200", "--churn", "200", "--seed", "11"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        State state;
        QString version;
        QString token;
        int pages = 0;
        do {
            const Run page =
                kubectl(cluster, {"get", "--raw",
                                  "/api/v1/pods?limit=60" +
                                      (token.isEmpty() ? QString() : "&continue=" + token)});
            QVERIFY2(page.exitCode == 0, page.err.constData());
            const QJsonObject list = QJsonDocument::fromJson(page.out).object();
            const QJsonObject meta = list["metadata"].toObject();
            if (version.isEmpty())
                version = meta["resourceVersion"].toString();
            QCOMPARE(meta["resourceVersion"].toString(), version);
            for (const QJsonValue &item : list["items"].toArray())
                state.insert(uidOf(item.toObject()), item.toObject());
            token = meta["continue"].toString();
            ++pages;
        } while (!token.isEmpty());
        QVERIFY(pages > 3);

        const Run fresh = kubectl(cluster, {"get", "--raw", "/api/v1/pods"});
        QVERIFY2(fresh.exitCode == 0, fresh.err.constData());
        const QJsonObject truthList = QJsonDocument::fromJson(fresh.out).object();
        const qint64 freshVersion = versionOf(truthList);
        QVERIFY(freshVersion > version.toLongLong());

        // The watch ends by itself after its timeout; what it printed covers the fresh list.
        const Run watch = kubectl(cluster, {"get", "--raw",
                                            "/api/v1/pods?watch=1&timeoutSeconds=3&"
                                            "resourceVersion=" +
                                                version});
        QVERIFY2(watch.exitCode == 0, watch.err.constData());
        qint64 last = version.toLongLong();
        for (const QByteArray &line : watch.out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            const QJsonObject object = event["object"].toObject();
            QVERIFY2(versionOf(object) > last, line.left(200).constData());
            last = versionOf(object);
            if (last > freshVersion)
                break;
            if (event["type"].toString() == QLatin1String("DELETED"))
                QCOMPARE(state.remove(uidOf(object)), 1);
            else
                state.insert(uidOf(object), object);
        }
        QVERIFY2(last > freshVersion, "the watch did not reach the fresh list's version");
        State truth;
        for (const QJsonValue &item : truthList["items"].toArray())
            truth.insert(uidOf(item.toObject()), item.toObject());
        QCOMPARE(state.size(), truth.size());
        QVERIFY(state == truth);
    }

    // --log-rate: the flood pod's log holds RATE lines in every whole second it has written
    // (give or take one step's lines, as each step falls somewhere in its interval), stamped in
    // the order they were written; without the option there is no such pod.
    void floodPodWritesAtItsRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("slack"); // the lines of one step
        QTest::newRow("no option") << 0 << 0;
        QTest::newRow("below 100 a second: a line a step") << 40 << 1;
        QTest::newRow("2,000 a second: 20 lines every 10 ms") << 2000 << 20;
    }
    void floodPodWritesAtItsRate() {
        QFETCH(int, rate);
        QFETCH(int, slack);
        const QStringList options =
            rate > 0 ? QStringList{QStringLiteral("--log-rate"), QString::number(rate)}
                     : QStringList{};
        DemoClusterProcess cluster(options);
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Run logs = kubectl(
            cluster, {QStringLiteral("logs"), QStringLiteral("-n"), QStringLiteral("monitoring"),
                      QStringLiteral("--timestamps"), QStringLiteral("log-flood-0")});
        if (rate == 0) {
            QCOMPARE_NE(logs.exitCode, 0);
            QVERIFY2(logs.err.contains("not found"), logs.err.constData());
            return;
        }
        QVERIFY2(logs.exitCode == 0, logs.err.constData());
        // "2026-12-16T08:00:01.123456789Z <line>": the second, and the time in ns within the log.
        static const QRegularExpression stamp(
            QStringLiteral("^(\\S+T\\d\\d:\\d\\d:\\d\\d)(?:\\.(\\d{1,9}))?Z \\S+ [A-Z]+ "));
        QMap<QString, int> perSecond;
        QString previousSecond;
        qint64 previousNanos = -1;
        const QList<QByteArray> lines = logs.out.trimmed().split('\n');
        QVERIFY2(lines.size() >= 4 * rate, qPrintable(QString::number(lines.size())));
        for (const QByteArray &line : lines) {
            const QRegularExpressionMatch m = stamp.match(QString::fromUtf8(line));
            QVERIFY2(m.hasMatch(), line.constData());
            const qint64 nanos = m.captured(2).leftJustified(9, u'0').toLongLong();
            if (m.captured(1) == previousSecond)
                QVERIFY2(nanos >= previousNanos, line.constData());
            else
                QVERIFY2(m.captured(1) > previousSecond, line.constData());
            previousSecond = m.captured(1);
            previousNanos = nanos;
            ++perSecond[m.captured(1)];
        }
        // The first and the last second are partly written.
        QVERIFY(perSecond.size() >= 4);
        const QStringList seconds = perSecond.keys();
        for (qsizetype i = 1; i + 1 < seconds.size(); ++i) {
            const int count = perSecond[seconds[i]];
            QVERIFY2(count >= rate - slack && count <= rate + slack,
                     qPrintable(QStringLiteral("%1: %2 lines").arg(seconds[i]).arg(count)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoClusterKubectl)
#include "tst_demo_cluster_kubectl.moc"
