// The demo cluster's lists in pages and its watches, by hand, as the API server serves them:
// limit and continue at one version, 410 once a version is older than the kept history, watches
// from a version with the changes since, bookmarks and timeouts, and one counter of versions, so
// that a client can list, then watch, without losing or doubling a change.
#include "demo_cluster_client.h"
#include "demo_cluster_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The Accept header asks for a Table first and names plain JSON second, so a reply in either form
// is acceptable to the client. Only the rows of a Table wrap their objects, which is why
// listInPages must know which request it sent.
QByteArray tableRequest(const QByteArray &target) {
    return "GET " + target +
           " HTTP/1.1\r\nHost: x\r\nAccept: application/json;as=Table;v=v1;g=meta.k8s.io,"
           "application/json\r\n\r\n";
}

QByteArray deletion(const QByteArray &path) {
    return "DELETE " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// A missing metadata or name gives an empty string rather than an error, so an empty event or a
// malformed object shows up as a failed comparison in the caller.
QString nameOf(const QJsonObject &object) {
    return object["metadata"].toObject()["name"].toString();
}

// The API carries resourceVersion as a string, in the metadata of lists and of single objects
// alike, so this serves both. A missing or non-numeric version becomes 0, which fails every check
// that a version has grown.
qint64 versionOf(const QJsonObject &object) {
    return object["metadata"].toObject()["resourceVersion"].toString().toLongLong();
}

// A whole list read page by page, every page's metadata checked on the way (`failure` says what
// was wrong). Items of a table are its rows' objects.
struct Listing {
    QList<QJsonObject> items;
    // The version of the first page, against which every later page is compared.
    QString resourceVersion;
    // Counts the pages read so far; while a page is being checked it is also that page's index
    // from 0, as the failure messages give it.
    int pages = 0;
    // Empty as long as every check has passed. Checks on one page don't stop each other, so the
    // last one that fails leaves its text here.
    QString failure;

    [[nodiscard]] QStringList names() const {
        QStringList out;
        for (const QJsonObject &item : items)
            out.append(nameOf(item));
        return out;
    }
};

// A limit of 0 asks for the whole list in one page. `table` picks the request and where the items
// are found in the reply; `counted` is false for lists that must not carry remainingItemCount
// although more pages follow.
Listing listInPages(const DemoClusterProcess &cluster, const QByteArray &path, int limit,
                    bool table = false, bool counted = true) {
    Listing listing;
    QByteArray token;
    // The path may already have a query, such as a label selector, and a second question mark
    // would become part of that query's value.
    const QByteArray join = path.contains('?') ? "&" : "?";
    // Negative until a page has given a count, so that the first count is taken as it is and only
    // later ones are compared with it.
    qint64 total = -1;
    do {
        // The token goes into the URL without escaping, exactly as the server gave it, so it has
        // to consist of characters that may stand in a query. The limit is sent again with every
        // page.
        const QByteArray target = path + join + "limit=" + QByteArray::number(limit) +
                                  (token.isEmpty() ? QByteArray() : "&continue=" + token);
        const Reply reply = exchange(cluster, table ? tableRequest(target) : get(target));
        const QJsonObject page = reply.json();
        const QJsonObject meta = page["metadata"].toObject();
        const QJsonArray items = table ? page["rows"].toArray() : page["items"].toArray();
        // An error reply has no usable metadata, so reading stops here. Items of earlier pages
        // stay in the listing, and callers must look at `failure` before they use them.
        if (reply.status != 200) {
            listing.failure = QStringLiteral("page %1: %2").arg(listing.pages).arg(reply.status);
            return listing;
        }
        if (listing.pages == 0)
            listing.resourceVersion = meta["resourceVersion"].toString();
        if (meta["resourceVersion"].toString() != listing.resourceVersion)
            listing.failure = QStringLiteral("page %1 at another version").arg(listing.pages);
        // With limit 0 there is no bound to check.
        if (limit > 0 && items.size() > limit)
            listing.failure = QStringLiteral("page %1 over its limit").arg(listing.pages);
        // The last page has no continue value; the token then becomes empty, which ends the loop.
        token = meta["continue"].toString().toLatin1();
        // What remains is counted on every page but the last, and only without a selector.
        const bool hasCount = meta.contains("remainingItemCount");
        // Both directions are checked: a count that is missing while pages follow is as wrong as a
        // count on the last page or on a list with a selector.
        if (hasCount != (!token.isEmpty() && counted))
            listing.failure = QStringLiteral("page %1: remainingItemCount %2 with continue \"%3\"")
                                  .arg(listing.pages)
                                  .arg(hasCount)
                                  .arg(QString::fromLatin1(token));
        // Items read before, items on this page and items still to come must add up to the same
        // total on every page. For 20 items at limit 7 that is 0 + 7 + 13, then 7 + 7 + 6. This
        // has to be computed before the page's items are appended, or they would count twice.
        // Without the field the sum is not used.
        const qint64 left =
            listing.items.size() + items.size() + meta["remainingItemCount"].toInteger();
        if (hasCount && total >= 0 && left != total)
            listing.failure =
                QStringLiteral("page %1 counts %2, not %3").arg(listing.pages).arg(left).arg(total);
        if (hasCount)
            total = left;
        for (const QJsonValue &item : items)
            listing.items.append(table ? item["object"].toObject() : item.toObject());
        ++listing.pages;
    } while (!token.isEmpty() && listing.failure.isEmpty());
    return listing;
}

// The server's own version of everything: the counter every change advances.
qint64 currentVersion(const DemoClusterProcess &cluster) {
    // The version is taken from the list's own metadata, not from the namespace in it, which would
    // only tell when that namespace last changed. The limit of 1 just keeps the reply small.
    return versionOf(exchange(cluster, get("/api/v1/namespaces?limit=1")).json());
}

// Objects by uid as a watch leaves them: events applied in order.
using State = QMap<QString, QJsonObject>;

// The uid is the key because a name can repeat in another namespace, and because an object deleted
// and made again under its old name is a different object.
QString uidOf(const QJsonObject &object) {
    return object["metadata"].toObject()["uid"].toString();
}

// The map is sorted by uid, so two states compare equal whatever order their objects came in. If a
// uid comes twice, the later object stays.
State stateOf(const QList<QJsonObject> &items) {
    State state;
    for (const QJsonObject &item : items)
        state.insert(uidOf(item), item);
    return state;
}

} // namespace

// Each test, and each data row of a test, starts a server process of its own, so deletions and
// version counters never carry over from one to the next. Tests may therefore delete the built-in
// pods by name without putting them back.
class TestDemoClusterWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every way to page through a list gets the whole list, in its order, at one version.
    void listsComeInPages_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("counted");
        QTest::newRow("pods of a namespace")
            << QByteArray("/api/v1/namespaces/default/pods") << 7 << false << true;
        QTest::newRow("pods of all namespaces")
            << QByteArray("/api/v1/pods") << 11 << false << true;
        QTest::newRow("namespaces") << QByteArray("/api/v1/namespaces") << 5 << false << true;
        QTest::newRow("pods as a table")
            << QByteArray("/api/v1/namespaces/default/pods") << 7 << true << true;
        // This path brings its own query, so the limit has to be joined with an ampersand, and the
        // selector means that no page may carry a count.
        QTest::newRow("pods behind a label selector")
            << QByteArray("/api/v1/pods?labelSelector=app%3Dbench") << 9 << false << false;
        // The limit of 500 is above the number of namespaces, so a limited request must also come
        // back as a single page without a token.
        QTest::newRow("one page holds all")
            << QByteArray("/api/v1/namespaces") << 500 << false << true;
    }

    void listsComeInPages() {
        QFETCH(QByteArray, path);
        QFETCH(int, limit);
        QFETCH(bool, table);
        QFETCH(bool, counted);
        DemoClusterProcess cluster(40);
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // `counted` can keep its default even for the selector row: an unlimited list is one page
        // with no token, and such a page must have no count either way.
        const Listing whole = listInPages(cluster, path, 0, table);
        const Listing paged = listInPages(cluster, path, limit, table, counted);
        QVERIFY2(whole.failure.isEmpty(), qPrintable(whole.failure));
        QVERIFY2(paged.failure.isEmpty(), qPrintable(paged.failure));
        QCOMPARE(whole.pages, 1);
        // A list no longer than its limit would fit in one page and prove nothing about paging, so
        // every row except the one with 500 must exceed it.
        QVERIFY(whole.items.size() > limit || limit == 500);
        QCOMPARE(paged.names(), whole.names());
        // This is division rounded up: 20 items at limit 7 give (20 + 6) / 7 = 3 pages, and 21
        // items give 27 / 7 = 3 as well. An empty page at the end would make the count too high.
        QCOMPARE(paged.pages, limit == 500 ? 1 : int((whole.items.size() + limit - 1) / limit));
        // Nothing in this test changes the cluster between the two listings, so both must be at
        // the same version.
        QCOMPARE(paged.resourceVersion, whole.resourceVersion);
    }

    // While the cluster changes fast, the pages of a list still show it at the version of the
    // first page; a watch from that version then brings exactly the changes since: applied,
    // they give what a fresh list shows.
    void listThenWatchMissesNothingWhileTheClusterChanges() {
        // No history length is given, so the server's default has to reach back to the first
        // page's version until the last page is read and the watch is open. With a shorter one,
        // those requests would get 410.
        DemoClusterProcess cluster({"--pods", "300", "--churn", "400", "--seed", "3"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Reply first = exchange(cluster, get("/api/v1/pods?limit=40"));
        QCOMPARE(first.status, 200);
        // Every later page must be at this version, and the watch starts from it.
        const qint64 listed = versionOf(first.json());
        // Many changes later, the rest of the pages.
        QTRY_VERIFY_WITH_TIMEOUT(currentVersion(cluster) > listed + 200, 30000);
        QList<QJsonObject> items;
        for (const QJsonValue &item : first.json()["items"].toArray())
            items.append(item.toObject());
        // The pages are followed by hand here, not with listInPages, because the wait for changes
        // has to fall between the first page and the second.
        QByteArray token = first.json()["metadata"].toObject()["continue"].toString().toLatin1();
        QVERIFY(!token.isEmpty());
        while (!token.isEmpty()) {
            const Reply page = exchange(cluster, get("/api/v1/pods?limit=40&continue=" + token));
            QCOMPARE(page.status, 200);
            // The server is by now more than 200 versions further, so an equal version shows that
            // the page was served from history and not from the current state.
            QCOMPARE(versionOf(page.json()), listed);
            for (const QJsonValue &item : page.json()["items"].toArray())
                items.append(item.toObject());
            token = page.json()["metadata"].toObject()["continue"].toString().toLatin1();
        }
        // This is the cluster as it was at `listed`; the events of the watch are applied on top of
        // it.
        State state = stateOf(items);

        // The fresh list is read before the watch is opened, and its version marks how far the
        // events have to be applied. Changes made after it also reach the watch, and the loop
        // stops at the first of them.
        const Reply fresh = exchange(cluster, get("/api/v1/pods"));
        const qint64 freshVersion = versionOf(fresh.json());
        QVERIFY(freshVersion > listed);
        WatchReader watch(cluster, "/api/v1/pods?watch=1&allowWatchBookmarks=true&"
                                   "timeoutSeconds=60&resourceVersion=" +
                                       QByteArray::number(listed));
        QCOMPARE(watch.status(), 200);
        qint64 last = listed;
        int applied = 0;
        for (;;) {
            const QJsonObject event = watch.next();
            QVERIFY2(!event.isEmpty(), "the watch ended before it passed the fresh list");
            const QJsonObject object = event["object"].toObject();
            const qint64 version = versionOf(object);
            // Each change has a version of its own, so two events may not share one: after 120,
            // another MODIFIED at 120 would be a doubled change. A bookmark is no change and may
            // repeat the version already reached.
            QVERIFY2(version > last || event["type"] == "BOOKMARK",
                     qPrintable(QStringLiteral("%1 after %2").arg(version).arg(last)));
            // Since versions only rise, the first one above the fresh list proves that everything
            // up to it has arrived. With a fresh version of 500, the event at 500 is still
            // applied, because the list already shows it, and the one at 501 ends the loop
            // unapplied.
            if (version > freshVersion)
                break;
            last = version;
            if (event["type"] == "BOOKMARK")
                continue;
            ++applied;
            // A deletion must hit a pod that is held. Removing nothing would mean that its ADDED
            // event was lost or that the deletion came twice. ADDED and MODIFIED both store the
            // whole object, so neither needs the earlier one.
            if (event["type"] == "DELETED")
                QVERIFY(state.remove(uidOf(object)) == 1);
            else
                state.insert(uidOf(object), object);
        }
        // Without this the test could pass with no event applied, if the two lists happened to
        // show the same pods.
        QVERIFY(applied > 0);
        const State truth = stateOf([&] {
            QList<QJsonObject> out;
            for (const QJsonValue &item : fresh.json()["items"].toArray())
                out.append(item.toObject());
            return out;
        }());
        // The sizes come first because their numbers appear in the failure message; the comparison
        // after it covers the whole of every object, resourceVersion included, but can only say
        // that it failed.
        QCOMPARE(state.size(), truth.size());
        QVERIFY(state == truth);
    }

    // Versions older than what the server keeps get 410 Expired, as from the API server: a
    // continued list with a token that goes on at the latest version, a list at an exact
    // version, a watch as one ERROR event. Versions it has not reached get 504.
    void versionsOutsideTheHistory() {
        DemoClusterProcess cluster({"--history", "3"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Reply first = exchange(cluster, get("/api/v1/namespaces/default/pods?limit=2"));
        QCOMPARE(first.status, 200);
        const QByteArray listed =
            first.json()["metadata"].toObject()["resourceVersion"].toString().toLatin1();
        const QByteArray token =
            first.json()["metadata"].toObject()["continue"].toString().toLatin1();
        const QJsonArray firstItems = first.json()["items"].toArray();
        // The last of these names is where the continued list has to go on.
        const QStringList firstNames = {nameOf(firstItems[0].toObject()),
                                        nameOf(firstItems[1].toObject())};
        // Four pod changes push the version out of a history of three.
        const QStringList gone{"web-frontend-7d9f8b6c4-x2k9p", "worker-queue-0", "legacy-db-0",
                               "report-28391745-zt6vb"};
        for (const QString &pod : gone)
            QCOMPARE(
                exchange(cluster, deletion("/api/v1/namespaces/default/pods/" + pod.toLatin1()))
                    .status,
                200);

        // The token holds the list to its first version, which is no longer kept, so the server
        // can't serve the second page consistently.
        const Reply expired = exchange(cluster, get("/api/v1/namespaces/default/pods?limit=2&"
                                                    "continue=" +
                                                    token));
        QCOMPARE(expired.status, 410);
        QCOMPARE(expired.json()["reason"].toString(), QStringLiteral("Expired"));
        QCOMPARE(expired.json()["code"].toInt(), 410);
        // The 410 reply carries a new continue token in its metadata, which lets a client finish
        // the list at the price of mixing two versions.
        const QByteArray onwards =
            expired.json()["metadata"].toObject()["continue"].toString().toLatin1();
        QVERIFY(!onwards.isEmpty());
        // The token it gives goes on after the same object, at the latest version.
        const Listing rest = [&] {
            Listing out;
            QByteArray next = onwards;
            while (!next.isEmpty()) {
                const Reply page = exchange(cluster, get("/api/v1/namespaces/default/pods?"
                                                         "limit=2&continue=" +
                                                         next));
                // A page still at the old version would mean that the new token did not move on,
                // so the version must be strictly above `listed`.
                if (page.status != 200 || versionOf(page.json()) <= listed.toLongLong()) {
                    out.failure =
                        QStringLiteral("%1 at %2").arg(page.status).arg(versionOf(page.json()));
                    break;
                }
                for (const QJsonValue &item : page.json()["items"].toArray())
                    out.items.append(item.toObject());
                next = page.json()["metadata"].toObject()["continue"].toString().toLatin1();
            }
            return out;
        }();
        QVERIFY2(rest.failure.isEmpty(), qPrintable(rest.failure));
        const QStringList restNames = rest.names();
        QVERIFY(!restNames.isEmpty());
        for (const QString &name : restNames) {
            // Pods of one namespace are listed by name, so a name at or before the last one of the
            // first page would be a repeat. None of the deleted pods may appear either, since the
            // list now shows a version after their deletion.
            QVERIFY2(name > firstNames.last(), qPrintable(name));
            QVERIFY2(!gone.contains(name), qPrintable(name));
        }

        // Exact asks for the state at that very version, so the server can't answer with a newer
        // one instead.
        const Reply exact =
            exchange(cluster, get("/api/v1/namespaces/default/pods?resourceVersionMatch=Exact&"
                                  "resourceVersion=" +
                                  listed));
        QCOMPARE(exact.status, 410);
        QVERIFY2(
            exact.json()["message"].toString().startsWith("too old resource version: " + listed),
            exact.body.constData());

        // Unlike the list, the watch itself is answered with 200; the 410 is inside the stream, as
        // the Status object of an ERROR event.
        WatchReader old(cluster,
                        "/api/v1/namespaces/default/pods?watch=true&resourceVersion=" + listed);
        QCOMPARE(old.status(), 200);
        const QJsonObject error = old.next();
        QCOMPARE(error["type"].toString(), QStringLiteral("ERROR"));
        QCOMPARE(error["object"]["kind"].toString(), QStringLiteral("Status"));
        QCOMPARE(error["object"]["code"].toInt(), 410);
        QCOMPARE(error["object"]["reason"].toString(), QStringLiteral("Expired"));
        // Nothing may follow the ERROR event, and the server has to close the stream itself, so
        // that the client knows it must list again.
        QVERIFY(old.next().isEmpty());
        QVERIFY(old.ended());

        // Nothing changes the cluster from here on, so a version 1000 above the counter stays out
        // of reach for both requests. The list reports this as its HTTP status, the watch again as
        // an event.
        const QByteArray future = QByteArray::number(currentVersion(cluster) + 1000);
        QCOMPARE(exchange(cluster, get("/api/v1/pods?resourceVersion=" + future)).status, 504);
        WatchReader ahead(cluster, "/api/v1/pods?watch=1&resourceVersion=" + future);
        const QJsonObject timeout = ahead.next();
        QCOMPARE(timeout["type"].toString(), QStringLiteral("ERROR"));
        QCOMPARE(timeout["object"]["code"].toInt(), 504);
        QVERIFY(ahead.next().isEmpty());
        QVERIFY(ahead.ended());
    }

    // Requests a real API server refuses, refused with its 400.
    void badListRequests_data() {
        QTest::addColumn<QByteArray>("query");
        // The escapes decode to three percent signs, which are not in the base64 alphabet.
        QTest::newRow("token not base64") << QByteArray("limit=2&continue=%25%25%25");
        // This token decodes to proper JSON with all its fields, so only the value of `v` can be
        // the reason for refusing it. The encoding is URL-safe and without padding, so that it
        // needs no escapes in the query.
        QTest::newRow("token of another server")
            << QByteArray("limit=2&continue=") +
                   QByteArray("{\"v\":\"other\",\"rv\":1,\"start\":\"a\"}")
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        // The form is right but `rv` is beyond the server's counter. Inside a token that is a bad
        // request, 400, whereas a plain resourceVersion from the future gets 504.
        QTest::newRow("token from the future")
            << QByteArray("limit=2&continue=") +
                   QByteArray("{\"v\":\"meta.k8s.io/v1\",\"rv\":999999999,\"start\":\"a\"}")
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        // A token already fixes the version of the list, so giving one beside it is refused even
        // though both say 5 here. The expected answer is 400, not the 410 of an old version.
        QTest::newRow("continue with a version")
            << QByteArray("limit=2&resourceVersion=5&continue=") +
                   QByteArray("{\"v\":\"meta.k8s.io/v1\",\"rv\":5,\"start\":\"a\"}")
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QTest::newRow("negative limit") << QByteArray("limit=-1");
        QTest::newRow("version not a number") << QByteArray("resourceVersion=abc");
        QTest::newRow("exact without a version") << QByteArray("resourceVersionMatch=Exact");
        // A version is given as well, so that the unknown match value is the only thing wrong.
        QTest::newRow("unknown match") << QByteArray("resourceVersion=5&resourceVersionMatch=Old");
        // Bad parameters of a watch are refused with a plain 400 reply before any stream starts,
        // not with an ERROR event.
        QTest::newRow("watch with a bad timeout") << QByteArray("watch=1&timeoutSeconds=-5");
        QTest::newRow("watch with a bad version") << QByteArray("watch=1&resourceVersion=x");
    }

    void badListRequests() {
        QFETCH(QByteArray, query);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Reply reply = exchange(cluster, get("/api/v1/namespaces/default/pods?" + query));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json()["reason"].toString(), QStringLiteral("BadRequest"));
    }

    // A watch from a version gets the changes after it that concern it, in order, with the
    // versions of the changes: only its namespace, only what its selector picks, namespaces on
    // their own.
    void watchesFromAVersionGetTheirChanges_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("expected"); // "TYPE name"
        // The next event after a later change; empty: the watch sees none of those.
        QTest::addColumn<QString>("marker");
        // Of the five changes the test makes, only the two deletions in dev concern this watch;
        // the pod in staging and the made-here namespace must not appear.
        QTest::newRow("pods of a namespace")
            << QByteArray("/api/v1/namespaces/dev/pods")
            << QStringList{"DELETED dev-shell", "DELETED test-runner-n5m6b"}
            << "DELETED sidecar-demo-9z8y7";
        QTest::newRow("pods of all namespaces")
            << QByteArray("/api/v1/pods")
            << QStringList{"DELETED dev-shell", "DELETED search-indexer-0",
                           "DELETED test-runner-n5m6b"}
            << "DELETED sidecar-demo-9z8y7";
        // The marker is empty because the selector keeps out every other pod, so no later change
        // of the test would ever reach this watch.
        QTest::newRow("one pod by its name")
            << QByteArray("/api/v1/namespaces/dev/pods?fieldSelector=metadata.name%3D"
                          "test-runner-n5m6b")
            << QStringList{"DELETED test-runner-n5m6b"} << QString();
        QTest::newRow("the old watch path")
            << QByteArray("/api/v1/watch/namespaces/dev/pods")
            << QStringList{"DELETED dev-shell", "DELETED test-runner-n5m6b"}
            << "DELETED sidecar-demo-9z8y7";
        // A watch on namespaces sees none of the pod deletions, so its marker is the namespace
        // deleted after the sidecar pod.
        QTest::newRow("namespaces")
            << QByteArray("/api/v1/namespaces")
            << QStringList{"ADDED made-here", "DELETED made-here"} << "DELETED app-9";
    }

    void watchesFromAVersionGetTheirChanges() {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, expected);
        QFETCH(QString, marker);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const qint64 listed = currentVersion(cluster);
        // Content-Length has to match the body, which is 33 bytes with this name; changing the
        // name means changing the number.
        const QByteArray create = "POST /api/v1/namespaces HTTP/1.1\r\nContent-Type: "
                                  "application/json\r\nContent-Length: 33\r\n\r\n"
                                  "{\"metadata\":{\"name\":\"made-here\"}}";
        // The order is part of the test: changes of dev, staging and the namespaces alternate, so
        // that a watch has to skip some between those it reports, and made-here must exist before
        // it is deleted.
        for (const QByteArray &request :
             {deletion("/api/v1/namespaces/dev/pods/dev-shell"), create,
              deletion("/api/v1/namespaces/staging/pods/search-indexer-0"),
              deletion("/api/v1/namespaces/made-here"),
              deletion("/api/v1/namespaces/dev/pods/test-runner-n5m6b")}) {
            const int status = exchange(cluster, request).status;
            QVERIFY2(status == 200 || status == 201, request.constData());
        }

        // The watch opens only after all five changes, so they must come from the history. The
        // marker's change is made while it is open and tests live delivery on the same stream.
        WatchReader watch(cluster, path + (path.contains('?') ? "&" : "?") +
                                       "watch=true&resourceVersion=" + QByteArray::number(listed));
        QCOMPARE(watch.status(), 200);
        QStringList seen;
        qint64 last = listed;
        while (seen.size() < expected.size()) {
            const QJsonObject event = watch.next();
            QVERIFY2(!event.isEmpty(), qPrintable(seen.join(", ")));
            const QJsonObject object = event["object"].toObject();
            // A DELETED event has to carry the version of the deletion. The pod's last version
            // from before it would not be above `listed` and would fail here.
            QVERIFY(versionOf(object) > last);
            last = versionOf(object);
            seen.append(event["type"].toString() + ' ' + nameOf(object));
        }
        QCOMPARE(seen, expected);
        if (marker.isEmpty())
            return;
        // A change after the last expected one comes next: nothing else was sent between.
        QCOMPARE(
            exchange(cluster, deletion("/api/v1/namespaces/dev/pods/sidecar-demo-9z8y7")).status,
            200);
        // Both deletions are made for every row. Pod watches get the sidecar pod first; the watch
        // on namespaces gets only app-9.
        QCOMPARE(exchange(cluster, deletion("/api/v1/namespaces/app-9")).status, 200);
        const QJsonObject next = watch.next();
        QCOMPARE(next["type"].toString() + ' ' + nameOf(next["object"].toObject()), marker);
    }

    // Without a version (or at "0") a watch first sends every object as ADDED, in list order,
    // then the changes.
    void watchWithoutAVersionStartsWithEveryObject_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("pods, no version")
            << QByteArray("/api/v1/namespaces/staging/pods") << QByteArray();
        QTest::newRow("pods at 0")
            << QByteArray("/api/v1/pods") << QByteArray("&resourceVersion=0");
        QTest::newRow("namespaces") << QByteArray("/api/v1/namespaces") << QByteArray();
    }

    void watchWithoutAVersionStartsWithEveryObject() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, version);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // The list is read first and nothing changes before the watch opens, so the ADDED events
        // can be compared with it name by name, order included.
        const QStringList listed = listInPages(cluster, path, 0).names();
        WatchReader watch(cluster, path + "?watch=1" + version);
        QCOMPARE(watch.status(), 200);
        QStringList added;
        while (added.size() < listed.size()) {
            const QJsonObject event = watch.next();
            QCOMPARE(event["type"].toString(), QStringLiteral("ADDED"));
            added.append(nameOf(event["object"].toObject()));
        }
        QCOMPARE(added, listed);
        // One body serves all rows, so it deletes a pod and then a namespace: pod watches report
        // the first, the namespace watch the second, and either name is accepted below.
        QCOMPARE(
            exchange(cluster, deletion("/api/v1/namespaces/staging/pods/search-indexer-0")).status,
            200);
        QCOMPARE(exchange(cluster, deletion("/api/v1/namespaces/staging")).status, 200);
        const QJsonObject change = watch.next();
        QCOMPARE(change["type"].toString(), QStringLiteral("DELETED"));
        QVERIFY(QStringList({"search-indexer-0", "staging"})
                    .contains(nameOf(change["object"].toObject())));
    }

    // A watch ends after its timeoutSeconds; asked for bookmarks, it sends one before the end
    // at the server's version, from which the client can watch on. The gauge of watches follows.
    void watchesEndInTimeWithABookmark_data() {
        QTest::addColumn<bool>("bookmarks");
        QTest::newRow("with bookmarks") << true;
        QTest::newRow("without") << false;
    }

    void watchesEndInTimeWithABookmark() {
        QFETCH(bool, bookmarks);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const qint64 listed = currentVersion(cluster);
        const QString gauge = QStringLiteral("resource=\"namespaces\"");
        // The gauge has to start at 0, or the 1 expected later could come from something other
        // than this watch.
        QCOMPARE(openLongRunning(cluster, gauge), 0);
        WatchReader watch(cluster, "/api/v1/namespaces?watch=1&timeoutSeconds=2&resourceVersion=" +
                                       QByteArray::number(listed) +
                                       (bookmarks ? "&allowWatchBookmarks=true" : ""));
        QCOMPARE(watch.status(), 200);
        // This has to be asked while the watch is still open, within the two seconds it was given.
        QCOMPARE(openLongRunning(cluster, gauge), 1);
        QList<QJsonObject> events;
        // An empty event ends the loop. The wait is far longer than the watch's own timeout, so
        // normally the server's end of the stream is what stops it.
        for (QJsonObject event; !(event = watch.next(30000)).isEmpty();)
            events.append(event);
        QVERIFY(watch.ended());
        // No namespace changes during the test, so a bookmark is the only event there can be.
        QCOMPARE(events.size(), bookmarks ? 1 : 0);
        if (bookmarks) {
            QCOMPARE(events[0]["type"].toString(), QStringLiteral("BOOKMARK"));
            const QJsonObject object = events[0]["object"].toObject();
            QCOMPARE(object["kind"].toString(), QStringLiteral("Namespace"));
            QVERIFY(versionOf(object) >= listed);
            // This watch has no timeoutSeconds and lives only to the end of this block. If it were
            // still open below, the gauge would not get back to 0.
            WatchReader onwards(cluster, "/api/v1/namespaces?watch=1&resourceVersion=" +
                                             QByteArray::number(versionOf(object)));
            QCOMPARE(onwards.status(), 200);
        }
        // The gauge is polled because the server may notice a closed connection a little later
        // than the client closes it.
        QTRY_COMPARE_WITH_TIMEOUT(openLongRunning(cluster, gauge), 0, 15000);
    }

    // The ADDED events of a watch over many objects go out as the client reads them: a client
    // that reads gets them all, one that does not holds the server's memory no more than a
    // page does, and is dropped once nothing moves.
    void bigWatchesGoAtTheClientsPace() {
        DemoClusterProcess cluster({"--pods", "20000", "--idle-timeout-ms", "3000"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        {
            // The reader has a block of its own so that its connection is gone before the memory
            // for the unread watch is measured.
            WatchReader reader(cluster, "/api/v1/namespaces/default/pods?watch=1");
            int added = 0;
            // The cluster is quiet, so after the last ADDED there is nothing more to read; the
            // empty event that results has no type and ends the loop.
            while (reader.next()["type"].toString() == QLatin1String("ADDED"))
                ++added;
            // The namespace has nine pods of its own besides the 20,000 asked for.
            QCOMPARE(added, 20000 + 9);
        }
        QSslSocket idle;
        // Without a bound Qt would go on taking data from the connection into the socket's own
        // buffer even if nobody reads it. With 4096 bytes it soon stops, the network buffers fill
        // up, and the server can no longer send.
        idle.setReadBufferSize(4096);
        QVERIFY(connectTo(cluster, idle));
        idle.write(cluster.authorized(get("/api/v1/namespaces/default/pods?watch=1")));
        // A negative result means that the server kept the connection; otherwise it is the growth
        // in KB until the drop.
        const qint64 growth = growthUntilDropped(cluster, idle, "x");
        QVERIFY2(growth >= 0, "the watch that is not read was not dropped");
        // 20,000 pods are ~100 MB of events.
        QVERIFY2(growth < 40 * 1024, qPrintable(QStringLiteral("%1 KB more").arg(growth)));
        // Dropping the stalled client must leave the server able to answer others.
        QCOMPARE(exchange(cluster, get("/version")).status, 200);
    }

    // The same seed makes the same changes in the same order; another seed others.
    void churnIsReproducible() {
        // The test macros return without a value and can't be used in a lambda that returns a
        // list. Failures are therefore returned as text in the list, where the checks on the
        // results show them.
        const auto changes = [](const QString &seed) {
            DemoClusterProcess cluster({"--churn", "300", "--seed", seed});
            if (!cluster.isRunning())
                return QStringList{cluster.errorString()};
            // The oldest version it can watch from is where its history, and the churn, began.
            WatchReader probe(cluster, "/api/v1/pods?watch=1&resourceVersion=1");
            const QString message = probe.next()["object"].toObject()["message"].toString();
            const QString start =
                QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(message).captured(1);
            // Starting at the beginning of the history, not at the current version, gives each run
            // the same first 300 changes, however far the churn has come by the time the client
            // connects.
            WatchReader watch(cluster, "/api/v1/pods?watch=1&resourceVersion=" + start.toLatin1());
            QStringList out;
            while (out.size() < 300) {
                const QJsonObject event = watch.next();
                if (event.isEmpty())
                    return out << QStringLiteral("(watch ended)");
                const QJsonObject pod = event["object"].toObject();
                // A pod without container statuses gives an empty object here, and its fields then
                // read as not ready, 0 restarts and no reason.
                const QJsonObject container = pod["status"]["containerStatuses"][0].toObject();
                // The line leaves out uid and version, so only the order and content of the
                // changes are compared. The booleans print as 1 or 0, and the line ends in a space
                // when the container is not waiting for a reason.
                out.append(QStringLiteral("%1 %2/%3 %4 ready=%5 restarts=%6 %7")
                               .arg(event["type"].toString(),
                                    pod["metadata"]["namespace"].toString(), nameOf(pod),
                                    pod["status"]["phase"].toString())
                               .arg(container["ready"].toBool())
                               .arg(container["restartCount"].toInt())
                               .arg(container["state"]["waiting"]["reason"].toString()));
            }
            return out;
        };
        const QStringList first = changes(QStringLiteral("7"));
        // The length is checked before the runs are compared, since two runs that failed in the
        // same way would also be equal.
        QCOMPARE(first.size(), 300);
        QCOMPARE(changes(QStringLiteral("7")), first);
        QVERIFY(changes(QStringLiteral("8")) != first);
        // All kinds of change happen, across namespaces.
        const QString all = first.join('\n');
        for (const char *kind : {"ADDED", "MODIFIED", "DELETED", "Running", "Pending",
                                 "CrashLoopBackOff", "restarts=1"})
            QVERIFY2(all.contains(QLatin1String(kind)), kind);
        QSet<QString> namespaces;
        // From "ADDED dev/web-1 Pending ..." the first section gives "dev/web-1" and the second
        // "dev".
        for (const QString &change : first)
            namespaces.insert(change.section(' ', 1, 1).section('/', 0, 0));
        QVERIFY(namespaces.size() >= 4);
    }
};

// The tests need an event loop for sockets and processes but no display, so they can run on a
// machine without one. The include after it is needed because the class with Q_OBJECT is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(TestDemoClusterWatch)
#include "tst_demo_cluster_watch.moc"
