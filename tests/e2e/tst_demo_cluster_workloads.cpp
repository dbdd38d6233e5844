// The demo cluster's apps/v1 surface by hand: discovery as the scale client reads it, the
// workloads and their status, a restart patch that replaces the pods through the pod watch, the
// scale subresource, and the refusals of what it does not take.
#include "demo_cluster_client.h"
#include "demo_cluster_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

// Writes an HTTP/1.1 request by hand, for the methods, content types and broken bodies a
// ready-made client call would not send. The caller passes the target already encoded. A body of
// {} after PATCH gives "Content-Length: 2", a blank line and those two bytes.
QByteArray request(const QByteArray &method, const QByteArray &target,
                   const QByteArray &contentType, const QByteArray &body) {
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n";
    // An empty type drops the header instead of sending it blank. The last PUT in scaleSubresource
    // and the bodiless rows of refusals_data depend on that.
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // The blank line ends the headers. Content-Length counts bytes, as QByteArray::size does, and
    // a request without a body says 0.
    return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Follows a dotted path down nested objects. A missing key, or a value that is no object, turns
// into an empty object, so the walk goes on and the caller's comparison fails. A key that itself
// holds dots, such as an annotation name, cannot be part of the path.
QJsonObject field(const QJsonObject &object, const char *path) {
    QJsonObject at = object;
    for (const QByteArray &key : QByteArray(path).split('.'))
        at = at[QLatin1String(key)].toObject();
    return at;
}

// The names of the pods in `ns` whose label `app` is `app`.
QSet<QString> podsOf(const DemoClusterProcess &cluster, const QByteArray &ns,
                     const QByteArray &app) {
    // The = of the selector is written as %3D, so app=storefront arrives as the value of the one
    // labelSelector parameter.
    const Reply reply =
        exchange(cluster, get("/api/v1/namespaces/" + ns + "/pods?labelSelector=app%3D" + app));
    // A set, because the callers compare which pods exist and not their order. A reply without
    // items reads as no pods.
    QSet<QString> names;
    for (const QJsonValue &item : reply.json()["items"].toArray())
        names.insert(item["metadata"]["name"].toString());
    return names;
}

// Const, so that chained subscripts read values rather than make references into a temporary.
const QJsonObject bodyOf(const Reply &reply) {
    return reply.json();
}

// The workload that the restart, refusal and dry-run tests share. The restart raises its
// generation and changes its template, so the tests after it compare with a fresh read instead of
// fixed numbers.
constexpr const char *deployment = "/apis/apps/v1/namespaces/staging/deployments/storefront";

} // namespace

// One server serves the whole class, and Qt Test runs the slots in the order they are declared.
// That order matters: workloadsAndStatus expects the starting state, so it has to come before the
// restart and the scaling that change it.
class TestDemoClusterWorkloads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The process is created here and not in a constructor, so that a failed start is reported as
    // a test failure with its message. Qt Test then skips the test functions.
    void initTestCase() {
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
    }
    // The result of stop() is checked too: anything but 0 fails the run even when the tests
    // themselves passed.
    void cleanupTestCase() { QCOMPARE(m_cluster->stop(), 0); }

    // kubectl resolves "deployment/NAME" and finds the scale subresource's kind through these.
    void discovery() {
        const QJsonObject groups = exchange(*m_cluster, get("/apis")).json();
        QCOMPARE(groups["kind"].toString(), QStringLiteral("APIGroupList"));
        // Index 0 makes the order count: apps has to be the first group of the list.
        QCOMPARE(groups["groups"][0]["preferredVersion"]["groupVersion"].toString(),
                 QStringLiteral("apps/v1"));
        const Reply resources = exchange(*m_cluster, get("/apis/apps/v1"));
        QCOMPARE(resources.status, 200);
        // Indexed by name, so the order of the resources in the answer does not matter.
        QMap<QString, QJsonObject> byName;
        for (const QJsonValue &r : resources.json()["resources"].toArray())
            byName.insert(r["name"].toString(), r.toObject());
        for (const char *name : {"deployments", "replicasets", "statefulsets", "daemonsets"}) {
            // This check has to come before the subscript below: operator[] on a non-const QMap
            // inserts an empty object for an absent name, and the failure would no longer tell
            // which resource is missing.
            QVERIFY2(byName.contains(QLatin1String(name)), name);
            QVERIFY(
                byName[QLatin1String(name)]["verbs"].toArray().contains(QStringLiteral("watch")));
        }
        for (const char *name : {"deployments/scale", "statefulsets/scale"}) {
            // A scale entry names its own group and kind, which differ from those of the apps/v1
            // list around it. value() gives an empty object for a missing entry, and the
            // comparisons then fail on empty text.
            const QJsonObject scale = byName.value(QLatin1String(name));
            QCOMPARE(scale["group"].toString(), QStringLiteral("autoscaling"));
            QCOMPARE(scale["kind"].toString(), QStringLiteral("Scale"));
        }
        // A DaemonSet has no replica count to set. The "daemonset scale" row of refusals_data
        // checks the same rule on the path itself.
        QVERIFY(!byName.contains(QStringLiteral("daemonsets/scale")));
        QCOMPARE(exchange(*m_cluster, get("/apis/apps")).json()["name"].toString(),
                 QStringLiteral("apps"));
        // A group that is not served answers 404 and not an empty resource list.
        QCOMPARE(exchange(*m_cluster, get("/apis/batch/v1")).status, 404);
    }

    // A row names one object, its kind and its pod count. For the DaemonSet the count is compared
    // with the scheduled and available pods, since its spec has no replicas.
    void workloadsAndStatus_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("replicas");
        QTest::newRow("deployment") << QByteArray(deployment) << "Deployment" << 3;
        QTest::newRow("replicaset")
            << QByteArray("/apis/apps/v1/namespaces/staging/replicasets/storefront-6d8b4f7c95")
            << "ReplicaSet" << 3;
        // The count of 1 holds because scaleSubresource, which takes this workload to 3 and then
        // to 0, is declared later.
        QTest::newRow("statefulset")
            << QByteArray("/apis/apps/v1/namespaces/payments/statefulsets/ledger") << "StatefulSet"
            << 1;
        QTest::newRow("daemonset")
            << QByteArray("/apis/apps/v1/namespaces/kube-system/daemonsets/kube-proxy")
            << "DaemonSet" << 1;
    }
    // Reads one object, checks that its status has settled, then looks for it in the list of its
    // own namespace and in that of another.
    void workloadsAndStatus() {
        QFETCH(QByteArray, path);
        QFETCH(QString, kind);
        QFETCH(int, replicas);
        const Reply one = exchange(*m_cluster, get(path));
        QCOMPARE(one.status, 200);
        const QJsonObject object = one.json();
        QCOMPARE(object["kind"].toString(), kind);
        QCOMPARE(object["apiVersion"].toString(), QStringLiteral("apps/v1"));
        // A missing generation reads as 0, so this also proves that the field is there.
        QVERIFY(object["metadata"]["generation"].toInteger() >= 1);
        const QJsonObject status = object["status"].toObject();
        // Equal numbers mean the status describes the present spec. A client waiting for a rollout
        // uses the same comparison to tell a fresh status from an old one.
        QCOMPARE(status["observedGeneration"].toInteger(),
                 object["metadata"]["generation"].toInteger());
        if (kind == QLatin1String("DaemonSet")) {
            QCOMPARE(status["desiredNumberScheduled"].toInt(), replicas);
            QCOMPARE(status["numberAvailable"].toInt(), replicas);
        } else {
            QCOMPARE(object["spec"]["replicas"].toInt(), replicas);
            QCOMPARE(status["replicas"].toInt(), replicas);
            QCOMPARE(status["readyReplicas"].toInt(), replicas);
            QCOMPARE(status["availableReplicas"].toInt(), replicas);
        }
        // The list of its namespace holds it; another namespace's does not.
        const QByteArray collection = path.left(path.lastIndexOf('/'));
        // The path cut at its last slash is the collection: ".../deployments/storefront" becomes
        // ".../deployments", whose list has the kind DeploymentList.
        const QJsonObject list = exchange(*m_cluster, get(collection)).json();
        QCOMPARE(list["kind"].toString(), kind + QStringLiteral("List"));
        QCOMPARE(list["apiVersion"].toString(), QStringLiteral("apps/v1"));
        QStringList names;
        for (const QJsonValue &item : list["items"].toArray())
            names.append(item["metadata"]["name"].toString());
        QVERIFY(names.contains(object["metadata"]["name"].toString()));
        const QByteArray elsewhere = "/apis/apps/v1/namespaces/zz-sandbox/" +
                                     collection.mid(collection.lastIndexOf('/') + 1);
        // For the deployment row this asks for /apis/apps/v1/namespaces/zz-sandbox/deployments,
        // which has to come back without items.
        QCOMPARE(exchange(*m_cluster, get(elsewhere)).json()["items"].toArray().size(), 0);
    }

    // A restart patch: a new revision, new pods with a new hash seen by a pod watch, the old
    // ones deleted, and the workload's watch ends at updated == replicas == available.
    void restartReplacesPods() {
        const QSet<QString> before = podsOf(*m_cluster, "staging", "storefront");
        QCOMPARE(before.size(), 3);
        const QJsonObject old = exchange(*m_cluster, get(deployment)).json();
        // The version of the pod list is where the watch begins. It is read before the patch, so
        // no change falls between the two. A watch without a version would first report the
        // existing pods as ADDED, and their old hash would break the check for a single new one.
        const QByteArray version = bodyOf(exchange(
            *m_cluster, get("/api/v1/namespaces/staging/pods")))["metadata"]["resourceVersion"]
                                       .toString()
                                       .toUtf8();
        WatchReader pods(*m_cluster,
                         "/api/v1/namespaces/staging/pods?watch=true&resourceVersion=" + version);
        QCOMPARE(pods.status(), 200);
        // The change kubectl rollout restart makes: one annotation on the pod template. The
        // replicas stay the same, but a changed template calls for a new revision and so for new
        // pods.
        const QByteArray patch =
            R"({"spec":{"template":{"metadata":{"annotations":)"
            R"({"kubectl.kubernetes.io/restartedAt":"2026-01-01T00:00:00Z"}}}}})";
        const Reply patched =
            exchange(*m_cluster,
                     request("PATCH", deployment, "application/strategic-merge-patch+json", patch));
        QCOMPARE(patched.status, 200);
        const QJsonObject after = patched.json();
        // One accepted patch is one step of the generation: from 1 it would go to 2.
        QCOMPARE(after["metadata"]["generation"].toInteger(),
                 old["metadata"]["generation"].toInteger() + 1);
        QCOMPARE(
            field(after, "spec.template.metadata.annotations")["kubectl.kubernetes.io/restartedAt"]
                .toString(),
            QStringLiteral("2026-01-01T00:00:00Z"));

        QSet<QString> added, deleted;
        QSet<QString> hashes;
        // Additions and deletions may interleave, so the loop runs until both sets hold three
        // names. As sets they count a repeated event once.
        while (deleted.size() < 3 || added.size() < 3) {
            const QJsonObject event = pods.next();
            // An empty event means that nothing more came. Returning here keeps the loop from
            // waiting without end.
            QVERIFY2(!event.isEmpty(), "the pods were not replaced in time");
            const QString name = event["object"]["metadata"]["name"].toString();
            // The watch covers the whole namespace, so pods of other workloads are passed over.
            if (!name.startsWith(QLatin1String("storefront-")))
                continue;
            // Other event types, such as the MODIFIED ones of a pod that is starting, change
            // neither set.
            if (event["type"] == QLatin1String("ADDED")) {
                added.insert(name);
                hashes.insert(
                    event["object"]["metadata"]["labels"]["pod-template-hash"].toString());
            } else if (event["type"] == QLatin1String("DELETED")) {
                deleted.insert(name);
            }
        }
        QCOMPARE(deleted, before);
        // One hash for the three new pods means they come from one revision, and the next check
        // that it is not the starting one.
        QCOMPARE(hashes.size(), 1);
        QVERIFY(!hashes.contains(QStringLiteral("6d8b4f7c95")));
        QCOMPARE(podsOf(*m_cluster, "staging", "storefront"), added);
        // A ReplicaSet is named after its Deployment and the template hash, as in
        // storefront-6d8b4f7c95. Reading the first hash is valid because the set was found to hold
        // exactly one.
        const QString replicaSet = QStringLiteral("storefront-") + *hashes.cbegin();
        QCOMPARE(
            bodyOf(exchange(*m_cluster,
                            get("/apis/apps/v1/namespaces/staging/replicasets/" +
                                replicaSet.toUtf8())))["metadata"]["ownerReferences"][0]["name"]
                .toString(),
            QStringLiteral("storefront"));

        // The watch kubectl rollout status holds: the workload alone, until it is done.
        WatchReader watch(*m_cluster, "/apis/apps/v1/namespaces/staging/deployments?watch=true&"
                                      "fieldSelector=metadata.name%3Dstorefront");
        // This watch gives no version, so it opens with the workload as it stands. A rollout that
        // is already finished therefore still yields an event to end the loop on.
        QCOMPARE(watch.status(), 200);
        bool done = false;
        while (!done) {
            const QJsonObject event = watch.next();
            QVERIFY2(!event.isEmpty(), "the rollout did not finish in time");
            const QJsonObject object = event["object"].toObject();
            QCOMPARE(object["metadata"]["name"].toString(), QStringLiteral("storefront"));
            const QJsonObject status = object["status"].toObject();
            // The generation is compared first, because counts left from the revision before could
            // read 3 as well. The total matters next to the updated count: three new pods beside
            // one old one give replicas 4, which is not done.
            done = status["observedGeneration"] == object["metadata"]["generation"] &&
                   status["updatedReplicas"].toInt() == 3 && status["replicas"].toInt() == 3 &&
                   status["availableReplicas"].toInt() == 3;
        }
    }

    // Takes the workload from 1 to 3 replicas by a patch, then to 0 by an update, with a refused
    // update in between. It stays at 0 afterwards, which the later tests do not notice because
    // they work on the deployment.
    void scaleSubresource() {
        const QByteArray scale = "/apis/apps/v1/namespaces/payments/statefulsets/ledger/scale";
        const QJsonObject current = exchange(*m_cluster, get(scale)).json();
        QCOMPARE(current["kind"].toString(), QStringLiteral("Scale"));
        QCOMPARE(current["apiVersion"].toString(), QStringLiteral("autoscaling/v1"));
        QCOMPARE(current["spec"]["replicas"].toInt(), 1);
        // A Scale gives its selector as text, not as the object of labels a workload's spec has.
        QCOMPARE(current["status"]["selector"].toString(), QStringLiteral("app=ledger"));

        const Reply patched =
            exchange(*m_cluster, request("PATCH", scale, "application/merge-patch+json",
                                         R"({"spec":{"replicas":3}})"));
        QCOMPARE(patched.status, 200);
        QCOMPARE(bodyOf(patched)["spec"]["replicas"].toInt(), 3);
        // A StatefulSet numbers its pods from 0, so three replicas have exactly these names.
        const QSet<QString> grown{QStringLiteral("ledger-0"), QStringLiteral("ledger-1"),
                                  QStringLiteral("ledger-2")};
        // The patch is answered before the pods exist. The macro evaluates its expression again on
        // each try, so the pods are listed anew until they match or 30 seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(podsOf(*m_cluster, "payments", "ledger"), grown, 30000);

        // An update from a stale read is refused; one without a version goes through. Zero
        // replicas are left out of a Scale, as the API server writes it.
        const QJsonObject read = exchange(*m_cluster, get(scale)).json();
        QJsonObject stale = read;
        // Qt's JSON objects are values: the metadata is taken out, changed and put back, and
        // `read` keeps its own version for the next update.
        QJsonObject meta = stale["metadata"].toObject();
        meta["resourceVersion"] = QStringLiteral("1");
        stale["metadata"] = meta;
        // The body differs from the current Scale in nothing but its version, so 409 Conflict can
        // come from that alone.
        QCOMPARE(exchange(*m_cluster,
                          request("PUT", scale, "application/json", QJsonDocument(stale).toJson()))
                     .status,
                 409);
        // The metadata stays as it was read and the spec is emptied, so the missing replicas have
        // to be taken as 0.
        QJsonObject none = read;
        none["spec"] = QJsonObject{};
        const Reply emptied =
            exchange(*m_cluster, request("PUT", scale, {}, // kubectl sends no type
                                         QJsonDocument(none).toJson()));
        QCOMPARE(emptied.status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(podsOf(*m_cluster, "payments", "ledger").size(), 0, 30000);
        // The default of -1 tells a missing field from a real 0: the workload itself has to write
        // out the zero that a Scale leaves out.
        QCOMPARE(
            bodyOf(exchange(
                *m_cluster,
                get("/apis/apps/v1/namespaces/payments/statefulsets/ledger")))["spec"]["replicas"]
                .toInt(-1),
            0);
    }

    // A row is one whole request and the status it must get. Unusable replica counts give 422,
    // while broken JSON and an annotation that is not text give 400.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray d(deployment);
        const QByteArray merge("application/merge-patch+json");
        QTest::newRow("negative replicas") << QByteArray("PATCH") << d + "/scale" << merge
                                           << QByteArray(R"({"spec":{"replicas":-1}})") << 422;
        QTest::newRow("fractional replicas") << QByteArray("PATCH") << d << merge
                                             << QByteArray(R"({"spec":{"replicas":1.5}})") << 422;
        QTest::newRow("replicas as text") << QByteArray("PATCH") << d << merge
                                          << QByteArray(R"({"spec":{"replicas":"3"}})") << 422;
        QTest::newRow("annotation not text")
            << QByteArray("PATCH") << d << merge
            << QByteArray(R"({"spec":{"template":{"metadata":{"annotations":{"a":1}}}}})") << 400;
        QTest::newRow("not json") << QByteArray("PATCH") << d << merge << QByteArray("{") << 400;
        // An empty array is a valid JSON Patch, so 415 answers the content type and not the body.
        QTest::newRow("json patch")
            << QByteArray("PATCH") << d << QByteArray("application/json-patch+json")
            << QByteArray("[]") << 415;
        // The empty patch would change nothing on a real workload, so the 404 is about the name.
        QTest::newRow("missing workload")
            << QByteArray("PATCH")
            << QByteArray("/apis/apps/v1/namespaces/staging/deployments/nope") << merge
            << QByteArray("{}") << 404;
        // The reply is 405 and not 404: the path exists, but it does not take this method.
        QTest::newRow("replicaset patch")
            << QByteArray("PATCH")
            << QByteArray("/apis/apps/v1/namespaces/default/replicasets/web-frontend-7d9f8b6c4")
            << merge << QByteArray("{}") << 405;
        QTest::newRow("daemonset scale")
            << QByteArray("GET")
            << QByteArray("/apis/apps/v1/namespaces/kube-system/daemonsets/kube-proxy/scale")
            << QByteArray() << QByteArray() << 404;
        QTest::newRow("delete") << QByteArray("DELETE") << d << QByteArray() << QByteArray() << 405;
    }
    // Sends the row's request between two reads of the deployment.
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Read anew for each row, since the restart has already moved the generation.
        const QJsonObject before = exchange(*m_cluster, get(deployment)).json();
        const Reply reply = exchange(*m_cluster, request(method, target, contentType, body));
        QCOMPARE(reply.status, status);
        // A refusal carries a Status object, the form from which kubectl takes the message it
        // prints.
        QCOMPARE(reply.json()["kind"].toString(), QStringLiteral("Status"));
        // Nothing changed.
        QCOMPARE(bodyOf(exchange(*m_cluster, get(deployment)))["metadata"]["generation"],
                 before["metadata"]["generation"]);
    }

    // A dry run answers with the change and keeps nothing.
    void dryRun() {
        // The replicas are read before and after, so the test does not depend on what earlier ones
        // left behind.
        const QJsonObject before = exchange(*m_cluster, get(deployment)).json();
        const Reply reply = exchange(
            *m_cluster, request("PATCH", QByteArray(deployment) + "?dryRun=All",
                                "application/merge-patch+json", R"({"spec":{"replicas":7}})"));
        QCOMPARE(reply.status, 200);
        // The answer shows the 7 that was asked for, while the next read has to show the old
        // count.
        QCOMPARE(bodyOf(reply)["spec"]["replicas"].toInt(), 7);
        QCOMPARE(bodyOf(exchange(*m_cluster, get(deployment)))["spec"]["replicas"],
                 before["spec"]["replicas"]);
    }

private:
    std::unique_ptr<DemoClusterProcess> m_cluster;
};

QTEST_GUILESS_MAIN(TestDemoClusterWorkloads)
#include "tst_demo_cluster_workloads.moc"
