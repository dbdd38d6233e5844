// Value records: text forms, the failure form, equality and hashing, and the map forms (with
// the nested failure texts of a bad map).
#include "models/command_result.h"
#include "models/kube_config.h"
#include "utils/exception.h"

#include <QtTest>

class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandResultText_data();
    void commandResultText();
    void failureForm();
    void kubeConfigIdentity();
    void mapForms();
};

void TestModels::commandResultText_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("exitCode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("success")
        << true << "abc"
        << "" << qint64(0)
        << "CommandResult(success: true, exitCode: 0, output: 3 chars, error: 0 chars)";
    QTest::newRow("failure")
        << false << ""
        << "no %1 such" << qint64(2)
        << "CommandResult(success: false, exitCode: 2, output: 0 chars, error: 10 chars)";
    QTest::newRow("negative exit, non-ASCII counted in UTF-16 units")
        << false << QString::fromUtf8("é😀") << "x" << qint64(-1)
        << "CommandResult(success: false, exitCode: -1, output: 3 chars, error: 1 chars)";
}

void TestModels::commandResultText() {
    QFETCH(bool, success);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(qint64, exitCode);
    QFETCH(QString, expected);
    CommandResult result;
    result.success = success;
    result.output = output;
    result.error = error;
    result.exitCode = exitCode;
    QCOMPARE(result.toString(), expected);
}

void TestModels::failureForm() {
    const CommandResult result = CommandResult::failure("No cluster selected");
    QCOMPARE(result.success, false);
    QCOMPARE(result.output, QString());
    QCOMPARE(result.error, QStringLiteral("No cluster selected"));
    QCOMPARE(result.exitCode, qint64(1));
}

void TestModels::kubeConfigIdentity() {
    const KubeConfig a{"prod", "/k/prod"};
    QCOMPARE(a.toString(), QStringLiteral("KubeConfig(name: prod, path: /k/prod)"));
    QVERIFY(a == (KubeConfig{"prod", "/k/prod"}));
    QVERIFY(a != (KubeConfig{"Prod", "/k/prod"}));
    QVERIFY(a != (KubeConfig{"prod", "/k/Prod"}));
    QCOMPARE(qHash(a), qHash(KubeConfig{"prod", "/k/prod"}));
    QSet<KubeConfig> set{a, KubeConfig{"prod", "/k/prod"}, KubeConfig{"dev", "/k/dev"}};
    QCOMPARE(set.size(), 2);
}

void TestModels::mapForms() {
    AppConfig config;
    config.kubeConfigs = {KubeConfig{"a", "/a"}, KubeConfig{"b", "/b"}};
    const QVariantMap withoutDefault = config.toMap();
    QCOMPARE(withoutDefault.value("kube-configs").toList().size(), 2);
    QCOMPARE(withoutDefault.value("kube-configs").toList().at(1).toMap(),
             (QVariantMap{{"name", "b"}, {"path", "/b"}}));
    QVERIFY(withoutDefault.contains("default-cluster"));
    QCOMPARE(withoutDefault.value("default-cluster").typeId(), int(QMetaType::Nullptr));
    QCOMPARE(AppConfig::fromMap(withoutDefault), config);

    config.defaultCluster = QStringLiteral("b");
    QCOMPARE(AppConfig::fromMap(config.toMap()), config);

    try {
        (void)AppConfig::fromMap({{"kube-configs", QVariantList{QVariantMap{{"name", "x"}}}}});
        QFAIL("a cluster without path was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.toString(),
                 QStringLiteral("Exception: Failed to parse AppConfig: Exception: Error "
                                "parsing kube-configs[0]: Exception: Missing or empty "
                                "\"path\" field"));
    }
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
