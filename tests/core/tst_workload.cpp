// The controller a pod names in its listing, and the pods that share its workload.
#include "services/kubectl_service.h"
#include "services/workload.h"

#include <QtTest>

namespace {

// Sets only the fields that decide the workload: name, namespace and owner. The other fields keep
// their defaults.
Pod pod(const QString &name, const QString &ownerKind, const QString &ownerName,
        const QString &ns = QStringLiteral("shop")) {
    Pod p;
    p.name = name;
    p.namespaceName = ns;
    p.ownerKind = ownerKind;
    p.ownerName = ownerName;
    return p;
}

// One namespace's worth of pods (and a neighbour's) with every kind of owner.
QList<Pod> fixturePods() {
    // The pods of one workload are not in name order here, so the sorted members expected below
    // show that workloadPods does the ordering itself.
    return {
        // Deployment "web" during a rollout: two ReplicaSets.
        pod("web-7d9f8b6c4-x2k9p", "ReplicaSet", "web-7d9f8b6c4"),
        pod("web-5c8d4f9b7-q8w2e", "ReplicaSet", "web-5c8d4f9b7"),
        pod("web-7d9f8b6c4-a1b2c", "ReplicaSet", "web-7d9f8b6c4"),
        // A different Deployment whose name starts like the first one.
        pod("web-backend-6f7d9c8b5-zz9yy", "ReplicaSet", "web-backend-6f7d9c8b5"),
        // The same Deployment name in another namespace.
        pod("web-7d9f8b6c4-other", "ReplicaSet", "web-7d9f8b6c4", "staging"),
        // A ReplicaSet made by hand: no hash suffix, so it is its own workload.
        pod("frontend-abcde", "ReplicaSet", "frontend"),
        pod("frontend-fghij", "ReplicaSet", "frontend"),
        pod("frontend-v2-klmno", "ReplicaSet", "frontend-v2"),
        pod("db-0", "StatefulSet", "db"),
        pod("db-1", "StatefulSet", "db"),
        pod("db-backup-0", "StatefulSet", "db-backup"),
        pod("node-exporter-4kq2m", "DaemonSet", "node-exporter"),
        pod("node-exporter-9xv7c", "DaemonSet", "node-exporter"),
        pod("migrate-7xk2p", "Job", "migrate"),
        pod("cleanup-29011520-abcde", "Job", "cleanup-29011520"),
        pod("cleanup-29011580-fghij", "Job", "cleanup-29011580"),
        pod("debug-shell", "", ""),
        pod("etcd-control-plane", "Node", "control-plane"),
    };
}

// The extra text goes in right after the namespace, inside the metadata object, so it has to begin
// with a comma. An empty one leaves a plain pod with no owner.
QByteArray listing(const QString &metadataExtra) {
    return QStringLiteral(R"({"items": [{"metadata": {"name": "p", "namespace": "shop"%1},
        "status": {"phase": "Running"}}]})")
        .arg(metadataExtra)
        .toUtf8();
}

} // namespace

class TestWorkload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheControllingOwner_data() {
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");

        QTest::newRow("none") << ""
                              << ""
                              << "";
        QTest::newRow("replicaset controller")
            << R"(, "ownerReferences": [{"apiVersion": "apps/v1", "kind": "ReplicaSet",
                  "name": "web-7d9f8b6c4", "uid": "u1", "controller": true,
                  "blockOwnerDeletion": true}])"
            << "ReplicaSet"
            << "web-7d9f8b6c4";
        // The controller stands last, behind an entry with no controller field and one set to
        // false, so taking the first owner would give the wrong answer.
        QTest::newRow("the controller among owners")
            << R"(, "ownerReferences": [{"kind": "ConfigMap", "name": "cm"},
                  {"kind": "Job", "name": "migrate", "controller": false},
                  {"kind": "StatefulSet", "name": "db", "controller": true}])"
            << "StatefulSet"
            << "db";
        // A single owner is still not taken for the controller when it does not say that it is
        // one.
        QTest::newRow("owners without a controller")
            << R"(, "ownerReferences": [{"kind": "ReplicaSet", "name": "rs"}])"
            << ""
            << "";
        // Only the JSON value true counts; the text "true" does not.
        QTest::newRow("controller given as text")
            << R"(, "ownerReferences": [{"kind": "Job", "name": "j", "controller": "true"}])"
            << ""
            << "";
        QTest::newRow("references not a list")
            << R"(, "ownerReferences": {"kind": "Job", "name": "j", "controller": true})"
            << ""
            << "";
        // The text and the number are passed over and the search goes on, so one bad entry does
        // not hide the controller after it.
        QTest::newRow("entries of the wrong type skipped")
            << R"(, "ownerReferences": ["Job", 7, {"kind": "DaemonSet", "name": "ds",
                  "controller": true}])"
            << "DaemonSet"
            << "ds";
        // The name is good text, but without a readable kind both fields stay empty, so a pod
        // never carries half an owner.
        QTest::newRow("kind of the wrong type")
            << R"(, "ownerReferences": [{"kind": 3, "name": "j", "controller": true}])"
            << ""
            << "";
        QTest::newRow("null references") << R"(, "ownerReferences": null)"
                                         << ""
                                         << "";
    }

    void readsTheControllingOwner() {
        QFETCH(QString, metadata);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        // No age is compared here, so a null time is enough.
        const QList<Pod> pods = KubectlService::parsePods(listing(metadata), QDateTime());
        // Bad owner references must not cost the pod itself: it is still listed, only without an
        // owner.
        QCOMPARE(pods.size(), 1);
        QCOMPARE(pods[0].ownerKind, kind);
        QCOMPARE(pods[0].ownerName, name);
    }

    // An empty kind means that the pod has no workload; its members are then expected to be empty
    // too.
    void groupsPodsByWorkload_data() {
        QTest::addColumn<QString>("podName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("members");

        // The rollout's two ReplicaSets share the Deployment name "web", so three pods are found.
        // Left out are web-backend, which only starts the same, and the pod of the same ReplicaSet
        // name in "staging".
        QTest::newRow("deployment through two replicasets")
            << "web-7d9f8b6c4-x2k9p"
            << "Deployment"
            << "web"
            << QStringList{"web-5c8d4f9b7-q8w2e", "web-7d9f8b6c4-a1b2c", "web-7d9f8b6c4-x2k9p"};
        QTest::newRow("deployment with a longer name")
            << "web-backend-6f7d9c8b5-zz9yy"
            << "Deployment"
            << "web-backend" << QStringList{"web-backend-6f7d9c8b5-zz9yy"};
        // The owner is "frontend" itself, so the pod of "frontend-v2" must not be drawn in by the
        // common start of the name.
        QTest::newRow("replicaset without hash suffix")
            << "frontend-fghij"
            << "ReplicaSet"
            << "frontend" << QStringList{"frontend-abcde", "frontend-fghij"};
        // "v2" is not taken for a template hash. If it were, the workload would become a
        // Deployment called "frontend".
        QTest::newRow("replicaset whose suffix is a word")
            << "frontend-v2-klmno"
            << "ReplicaSet"
            << "frontend-v2" << QStringList{"frontend-v2-klmno"};
        QTest::newRow("statefulset") << "db-1"
                                     << "StatefulSet"
                                     << "db" << QStringList{"db-0", "db-1"};
        QTest::newRow("daemonset")
            << "node-exporter-9xv7c"
            << "DaemonSet"
            << "node-exporter" << QStringList{"node-exporter-4kq2m", "node-exporter-9xv7c"};
        QTest::newRow("job") << "migrate-7xk2p"
                             << "Job"
                             << "migrate" << QStringList{"migrate-7xk2p"};
        // The two cleanup jobs differ only in the number, and each stays a workload of its own, so
        // the other run's pod is not a member.
        QTest::newRow("job made by a cronjob stays per job")
            << "cleanup-29011520-abcde"
            << "Job"
            << "cleanup-29011520" << QStringList{"cleanup-29011520-abcde"};
        QTest::newRow("bare pod") << "debug-shell"
                                  << ""
                                  << "" << QStringList{};
        // This pod does have a controller, but its kind is Node, which is not treated as a
        // workload. It ends up like a pod with no owner.
        QTest::newRow("static pod") << "etcd-control-plane"
                                    << ""
                                    << "" << QStringList{};
    }

    void groupsPodsByWorkload() {
        QFETCH(QString, podName);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, members);
        const QList<Pod> pods = fixturePods();
        // Looks by name alone, which is enough because no two pods in the fixture share a name,
        // not even across the two namespaces.
        const auto selected = std::find_if(pods.cbegin(), pods.cend(),
                                           [&](const Pod &p) { return p.name == podName; });
        // Guards the dereference below: a name misspelt in the table fails here.
        QVERIFY(selected != pods.cend());

        const auto workload = workloadOf(*selected);
        QCOMPARE(workload.has_value(), !kind.isEmpty());
        // The namespace is fixed because each pod chosen by the table is in "shop"; a row for the
        // "staging" pod would need a column for it.
        if (workload)
            QCOMPARE(*workload, (Workload{kind, name, QStringLiteral("shop")}));
        QStringList names;
        // The whole list is passed in, neighbours included, and the selected pod itself is among
        // the members returned.
        for (const Pod &member : workloadPods(pods, *selected))
            names << member.name;
        QCOMPARE(names, members);
    }

    void tellsTemplateHashesFromWords_data() {
        QTest::addColumn<QString>("replicaSet");
        QTest::addColumn<QString>("deployment"); // empty: not a Deployment's

        QTest::newRow("hash") << "storefront-6d8b4f7c95"
                              << "storefront";
        // The suffix has letters only and no vowels, so digits cannot be what marks a hash.
        QTest::newRow("hash without digits") << "api-bcdfbcdf"
                                             << "api";
        QTest::newRow("older numeric hash") << "api-3912857124"
                                            << "api";
        // "backend" is lower case and of a likely length, yet must be told from a hash, or the
        // ReplicaSet would be credited to a Deployment called "web".
        QTest::newRow("word") << "web-backend"
                              << "";
        QTest::newRow("short version") << "api-v2"
                                       << "";
        QTest::newRow("upper case") << "api-6D8B4F7C95"
                                    << "";
        // Eleven characters in the suffix, one more than in the first row.
        QTest::newRow("too long") << "api-6d8b4f7c95a"
                                  << "";
        QTest::newRow("no dash") << "standalone"
                                 << "";
        // The suffix alone would pass, as in the first row, but nothing stands before the dash to
        // name a Deployment.
        QTest::newRow("only a suffix") << "-6d8b4f7c95"
                                       << "";
    }

    void tellsTemplateHashesFromWords() {
        QFETCH(QString, replicaSet);
        QFETCH(QString, deployment);
        // An absent result becomes an empty string, so it can be compared with the empty column. A
        // result that held an empty name would look the same here.
        QCOMPARE(deploymentOfReplicaSet(replicaSet).value_or(QString()), deployment);
    }
};

// Runs without a GUI application, as nothing here needs one: the tests call plain functions on
// lists and text.
QTEST_GUILESS_MAIN(TestWorkload)
#include "tst_workload.moc"
