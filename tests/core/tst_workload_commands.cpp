// The command lines of a workload's restart, scale and rollout status: options first, the
// workload after "--", and nothing run for a kind or name that may not be used.
#include "services/kubectl_service.h"

#include <QtTest>

using Op = KubectlService::WorkloadOp;

// Both tables test workloadArguments(), which returns either the argument list or, as a plain
// string, the reason for refusing. No process is started, so the test needs neither kubectl nor a
// cluster.
class TestWorkloadCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data() {
        // The operation is kept as an int and cast back to Op in the test, so the enum itself need
        // not be a column type.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("replicas");
        QTest::addColumn<QStringList>("expected");
        // The kind comes in as the API spells it and goes out in lower case, joined to the name by
        // a slash. The replica count has no effect on a restart.
        QTest::newRow("restart a deployment")
            << int(Op::Restart) << "Deployment" << 0
            << QStringList{"rollout", "restart", "-n", "shop", "--", "deployment/web"};
        QTest::newRow("restart a daemonset")
            << int(Op::Restart) << "DaemonSet" << 0
            << QStringList{"rollout", "restart", "-n", "shop", "--", "daemonset/web"};
        QTest::newRow("scale a statefulset")
            << int(Op::Scale) << "StatefulSet" << 3
            << QStringList{"scale", "-n", "shop", "--replicas=3", "--", "statefulset/web"};
        // Zero is a real count and must reach the command line, not be taken for "not given".
        QTest::newRow("scale to zero")
            << int(Op::Scale) << "Deployment" << 0
            << QStringList{"scale", "-n", "shop", "--replicas=0", "--", "deployment/web"};
        // The -w has to come before "--", as everything after that is read as an operand and not
        // as an option.
        QTest::newRow("rollout status")
            << int(Op::RolloutStatus) << "StatefulSet" << 0
            << QStringList{"rollout", "status", "-n", "shop", "-w", "--", "statefulset/web"};
    }
    void arguments() {
        QFETCH(int, op);
        QFETCH(QString, kind);
        QFETCH(int, replicas);
        QFETCH(QStringList, expected);
        const auto arguments = KubectlService::workloadArguments(
            Op(op), kind, QStringLiteral("web"), QStringLiteral("shop"), replicas);
        // A refusal is reported with its own text; without this check std::get below would throw
        // and hide the reason.
        if (const auto *refused = std::get_if<QString>(&arguments))
            QFAIL(qPrintable(*refused));
        QCOMPARE(std::get<QStringList>(arguments), expected);
    }

    // What came from the cluster is refused before any argument is built.
    void refused_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<int>("replicas");
        // Part of the expected refusal. It ties each row to its own rule, so a refusal for some
        // other reason does not pass.
        QTest::addColumn<QString>("why");
        QTest::newRow("an option for a name") << int(Op::Restart) << "Deployment"
                                              << "--all"
                                              << "shop" << 0 << "not a valid";
        // The slash separates kind from name in the argument, so a name may not bring its own.
        QTest::newRow("a path in the name") << int(Op::Restart) << "Deployment"
                                            << "web/../db"
                                            << "shop" << 0 << "not a valid";
        // The replica count is valid here, which leaves the name as the only ground for refusal.
        QTest::newRow("a space in the name") << int(Op::Scale) << "Deployment"
                                             << "web 1"
                                             << "shop" << 1 << "not a valid";
        QTest::newRow("upper case") << int(Op::RolloutStatus) << "StatefulSet"
                                    << "Web"
                                    << "shop" << 0 << "not a valid";
        QTest::newRow("no name") << int(Op::Restart) << "Deployment"
                                 << ""
                                 << "shop" << 0 << "not a valid";
        QTest::newRow("an option for a namespace") << int(Op::Scale) << "Deployment"
                                                   << "web"
                                                   << "-n" << 1 << "not a valid";
        // An empty namespace is refused; it does not fall back to a default one.
        QTest::newRow("no namespace") << int(Op::Restart) << "Deployment"
                                      << "web"
                                      << "" << 0 << "not a valid";
        QTest::newRow("a job") << int(Op::Restart) << "Job"
                               << "web"
                               << "shop" << 0 << "not a workload that can be restarted";
        QTest::newRow("a replicaset") << int(Op::Scale) << "ReplicaSet"
                                      << "web"
                                      << "shop" << 1 << "not a workload that can be scaled";
        // The kind is matched exactly, even though the argument is written in lower case:
        // "Deployment" passes, "deployment" does not.
        QTest::newRow("kind in lower case") << int(Op::Restart) << "deployment"
                                            << "web"
                                            << "shop" << 0 << "not a workload";
        // The same kind may be restarted, as the first table shows, so the check has to look at
        // kind and operation together.
        QTest::newRow("a daemonset has no scale")
            << int(Op::Scale) << "DaemonSet"
            << "web"
            << "shop" << 1 << "not a workload that can be scaled";
        // The lower bound lies between -1, refused here, and 0, accepted above.
        QTest::newRow("negative replicas") << int(Op::Scale) << "Deployment"
                                           << "web"
                                           << "shop" << -1 << "negative";
    }
    void refused() {
        QFETCH(int, op);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, ns);
        QFETCH(int, replicas);
        QFETCH(QString, why);
        const auto arguments = KubectlService::workloadArguments(Op(op), kind, name, ns, replicas);
        // Has to come first, because std::get throws when the variant holds the argument list.
        QVERIFY(std::holds_alternative<QString>(arguments));
        const QString text = std::get<QString>(arguments);
        // Each refusal opens with the same words, so the reader learns at once that no command was
        // run.
        QVERIFY2(text.startsWith(QStringLiteral("Not run: ")), qPrintable(text));
        QVERIFY2(text.contains(why), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestWorkloadCommands)
#include "tst_workload_commands.moc"
