// What a watch sends, read: the event table (each type, a bookmark, an expired version, lines
// that are not events), the lines cut from chunks however they arrive, and the bound on a line.
#include "kube_json.h"

#include "services/kubectl_watch.h"

#include <QtTest>

using namespace quillmar::test;

namespace {
// The reader takes the current time as an argument; a fixed one keeps the results independent of
// the clock.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);
}

class TstWatchEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void events_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind"); // WatchedKind
        // "-" when the line is no event; else type, version, and the object's name or "" for
        // none, or for an error its code and reason.
        QTest::addColumn<QString>("expected");

        // A pod with 0 of 2 containers ready and 3 restarts, which is why the expected texts end
        // in "0/2 3".
        const QByteArray pod = podJson(QStringLiteral("web-1"), QStringLiteral("dev"),
                                       QStringLiteral("Failed"), 0, 2, 3);
        // The column holds an int, so the kind is cast here and cast back in events().
        const int pods = int(WatchedKind::Pods);
        const int namespaces = int(WatchedKind::Namespaces);
        QTest::newRow("added") << watchLine("ADDED", pod, "101") << pods
                               << "Added 101 web-1 Failed 0/2 3";
        QTest::newRow("modified") << watchLine("MODIFIED", pod, "102") << pods
                                  << "Modified 102 web-1 Failed 0/2 3";
        QTest::newRow("deleted") << watchLine("DELETED", pod, "103") << pods
                                 << "Deleted 103 web-1 Failed 0/2 3";
        // A bookmark's object has a version but no name or status, so it must be accepted without
        // being read as a full pod.
        QTest::newRow("bookmark")
            << QByteArray(R"({"type":"BOOKMARK","object":{"kind":"Pod","metadata":)"
                          R"({"resourceVersion":"200","annotations":{"k8s.io/initial-events-end":"true"}}}})")
            << pods << "Bookmark 200";
        QTest::newRow("expired") << watchErrorLine(410, "Expired") << pods << "Error 410 Expired";
        QTest::newRow("namespace added")
            << watchLine("ADDED",
                         R"({"metadata": {"name": "team-a"}, "status": {"phase": "Active"}})",
                         "7")
            << namespaces << "Added 7 team-a";
        // The text stops in the middle of the object, as a line cut short would.
        QTest::newRow("not JSON") << QByteArray("{\"type\": \"ADDED\", ") << pods << "-";
        QTest::newRow("a list, not an event") << podsJson({pod}) << pods << "-";
        QTest::newRow("unknown type") << watchLine("RENAMED", pod, "5") << pods << "-";
        QTest::newRow("no version") << QByteArray("{\"type\":\"ADDED\",\"object\":" + pod + "}")
                                    << pods << "-";
        // Valid JSON with a known type and a name, but the status is an array where an object
        // belongs. The whole line is refused rather than read as a pod with an empty status.
        QTest::newRow("object of the wrong shape")
            << watchLine("ADDED", R"({"metadata": {"name": "x"}, "status": []})", "9") << pods
            << "-";
        // The version has to be a JSON string; the number 5 is not converted.
        QTest::newRow("version as a number")
            << QByteArray(R"({"type":"BOOKMARK","object":{"metadata":{"resourceVersion":5}}})")
            << pods << "-";
        QTest::newRow("object not an object")
            << QByteArray(R"({"type":"ADDED","object":"web-1"})") << pods << "-";
    }

    void events() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(QString, expected);

        QString problem;
        const auto event = readWatchEvent(line, WatchedKind(kind), kNow, &problem);
        // A refused line must leave no event and must also say why, since the caller has only that
        // text to report.
        if (expected == QLatin1String("-")) {
            QVERIFY2(!event, qPrintable(line));
            QVERIFY(!problem.isEmpty());
            return;
        }
        QVERIFY2(event, qPrintable(problem));
        // Indexed by the enum's value, so this list has to keep the order of WatchEvent::Type. A
        // new type in the middle would shift the names after it.
        static const QStringList types{"Added", "Modified", "Deleted", "Bookmark", "Error"};
        QStringList seen{types.at(int(event->type))};
        // An error is told by its code and reason, so no version is put into the text for it.
        if (event->type == WatchEvent::Type::Error) {
            seen << QString::number(event->code) << event->reason;
        } else {
            seen << event->resourceVersion;
            // get_if gives null when the object holds another type. A bookmark passes both checks
            // without adding anything, and its text ends after the version.
            if (const auto *p = std::get_if<Pod>(&event->object))
                seen << p->name << p->status << p->ready << QString::number(p->restarts);
            if (const auto *ns = std::get_if<Namespace>(&event->object))
                seen << ns->name;
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), expected);
    }

    // The events of a batch in order; the lines that are not events counted, the first's cause
    // kept.
    void batchesKeepTheirOrder() {
        // Good and bad lines alternate, so a bad line must not stop the ones after it. "[]" is
        // valid JSON yet no event, so it counts as malformed beside "garbage", and the cause kept
        // is that of "garbage".
        const QList<QByteArray> lines{
            watchLine("ADDED", podJson(QStringLiteral("a"), QStringLiteral("d")), "1"),
            "garbage", watchLine("DELETED", podJson(QStringLiteral("a"), QStringLiteral("d")), "2"),
            "[]"};
        const WatchBatch batch = readWatchEvents(lines, WatchedKind::Pods, kNow);
        QCOMPARE(batch.events.size(), 2);
        QCOMPARE(batch.events[0].type, WatchEvent::Type::Added);
        QCOMPARE(batch.events[1].type, WatchEvent::Type::Deleted);
        QCOMPARE(batch.malformed, 2);
        QVERIFY(batch.firstProblem.startsWith(QLatin1String("not JSON")));
    }

    void linesAcrossChunks() {
        // Holds an empty line, a line ending in a carriage return and newline, and a last piece
        // with no newline yet.
        const QByteArray stream = "{\"a\":1}\n\n{\"b\":2}\r\n{\"c\":3}\n{\"d\"";
        // However the stream is cut, the same lines come out.
        for (int size = 1; size <= stream.size(); ++size) {
            // A new splitter for each chunk size, so nothing held back from the last round can
            // help or spoil this one.
            WatchLineSplitter splitter;
            // The last chunk may be shorter than the others, and sliced() must not run past the
            // end, hence the minimum.
            for (qsizetype at = 0; at < stream.size(); at += size)
                splitter.append(QByteArrayView(stream).sliced(at, std::min<qsizetype>(size, stream.size() - at)));
            QList<QByteArray> lines = splitter.takeLines();
            // The empty line gives no entry. The carriage return stays on the second line, because
            // only the newline is cut off.
            QCOMPARE(lines, (QList<QByteArray>{"{\"a\":1}", "{\"b\":2}\r", "{\"c\":3}"}));
            // The unfinished piece is not among the lines; it waits until the caller asks for the
            // rest.
            QCOMPARE(splitter.takeRest(), QByteArray("{\"d\""));
            QVERIFY(splitter.takeLines().isEmpty());
        }
    }

    // A line past the bound is dropped whole, never kept; the lines around it come through.
    void aLineTooLongIsDropped() {
        WatchLineSplitter splitter;
        splitter.append("{\"before\":1}\n");
        const QByteArray piece(1024 * 1024, 'x');
        // The test is "<=" before each piece is sent, so the pieces add up to more than kMaxLine,
        // by at most one of them, whatever the bound is.
        for (qsizetype sent = 0; sent <= WatchLineSplitter::kMaxLine; sent += piece.size())
            splitter.append(piece);
        // The "yyy" still belongs to the long line. It must be thrown away up to the newline and
        // not come out as a short line of its own.
        splitter.append("yyy\n{\"after\":2}\n");
        QCOMPARE(splitter.takeLines(), (QList<QByteArray>{"{\"before\":1}", "{\"after\":2}"}));
        // Counted once for the line, not once for each piece that arrived past the bound.
        QCOMPARE(splitter.droppedLines(), 1);
    }
};

QTEST_MAIN(TstWatchEvents)
#include "tst_watch_events.moc"
