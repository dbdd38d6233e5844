// Value records: text forms, the failure form, equality and hashing, and the map forms (with
// the nested failure texts of a bad map).
#include "models/command_result.h"
#include "models/kube_config.h"
#include "models/resource_names.h"
#include "utils/exception.h"

#include <QtTest>

// The records are checked through their public forms: text, equality, hash and map. The name rules
// are checked twice, by the bare label and subdomain functions and through the kinds that use
// them.
class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandResultText_data();
    void commandResultText();
    void failureForm();
    void kubeConfigIdentity();
    void mapForms();
    void resourceNames_data();
    void resourceNames();
    void resourceNameProblem();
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
    // The text form gives the lengths of output and error, not their contents. "no %1 such" counts
    // as 10 characters, and its %1 must not be taken for a placeholder.
    QTest::newRow("failure")
        << false << ""
        << "no %1 such" << qint64(2)
        << "CommandResult(success: false, exitCode: 2, output: 0 chars, error: 10 chars)";
    // The accented letter is one UTF-16 unit and the emoji a surrogate pair of two, hence 3 chars
    // for two visible characters.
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

// A failure made without running a command still needs an exit code other than zero, so it gets 1;
// its text goes to error and output stays empty.
void TestModels::failureForm() {
    const CommandResult result = CommandResult::failure("No cluster selected");
    QCOMPARE(result.success, false);
    QCOMPARE(result.output, QString());
    QCOMPARE(result.error, QStringLiteral("No cluster selected"));
    QCOMPARE(result.exitCode, qint64(1));
}

// Name and path both take part in equality, and both are case-sensitive.
void TestModels::kubeConfigIdentity() {
    const KubeConfig a{"prod", "/k/prod"};
    QCOMPARE(a.toString(), QStringLiteral("KubeConfig(name: prod, path: /k/prod)"));
    QVERIFY(a == (KubeConfig{"prod", "/k/prod"}));
    QVERIFY(a != (KubeConfig{"Prod", "/k/prod"}));
    QVERIFY(a != (KubeConfig{"prod", "/k/Prod"}));
    // Equal records must have equal hashes, otherwise the set below could hold both copies of prod
    // and report 3 instead of 2.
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
    // The key must be present even without a default cluster. Checking the value alone would not
    // show this, because value() also answers for a missing key, with an invalid QVariant.
    QVERIFY(withoutDefault.contains("default-cluster"));
    QCOMPARE(withoutDefault.value("default-cluster").typeId(), int(QMetaType::Nullptr));
    QCOMPARE(AppConfig::fromMap(withoutDefault), config);

    // The first round trip covered the unset default; this one covers a set default, which has to
    // come back as the same text.
    config.defaultCluster = QStringLiteral("b");
    QCOMPARE(AppConfig::fromMap(config.toMap()), config);

    // The only entry has a name but no path. Each level of reading wraps the failure below it, so
    // the final text leads from AppConfig through the list index 0 to the missing field.
    try {
        (void)AppConfig::fromMap({{"kube-configs", QVariantList{QVariantMap{{"name", "x"}}}}});
        // Reached when nothing was raised. Without it the test would pass silently, since the
        // other checks sit in the catch block.
        QFAIL("a cluster without path was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.toString(),
                 QStringLiteral("Exception: Failed to parse AppConfig: Exception: Error "
                                "parsing kube-configs[0]: Exception: Missing or empty "
                                "\"path\" field"));
    }
}

// Kubernetes' rules: a DNS-1123 label for namespaces and containers, a DNS-1123 subdomain for pods,
// owners and secrets.
void TestModels::resourceNames_data() {
    // Two columns are needed because a subdomain allows dots and greater length:
    // "web-1.v2.internal" is a subdomain but no label.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("label");
    QTest::addColumn<bool>("subdomain");
    QTest::newRow("one letter") << "a" << true << true;
    QTest::newRow("one digit") << "7" << true << true;
    QTest::newRow("hyphens inside") << "web-7d9f8b6c4-x2x" << true << true;
    // 63 characters is the longest label; the next row, one longer, is still a subdomain.
    QTest::newRow("63 characters") << QString(63, u'a') << true << true;
    QTest::newRow("64 characters") << QString(64, u'a') << false << true;
    QTest::newRow("dots") << "web-1.v2.internal" << false << true;
    // 125 + 1 + 127 makes 253, the longest subdomain. Both parts are longer than 63 characters and
    // still pass, so the length limit applies to the whole name and not to its parts.
    QTest::newRow("253 characters")
        << QString(125, u'a') + "." + QString(127, u'b') << false << true;
    // One more character, 126 + 1 + 127 = 254, is too long for either form.
    QTest::newRow("254 characters")
        << QString(126, u'a') + "." + QString(127, u'b') << false << false;
    QTest::newRow("empty") << "" << false << false;
    // Names starting with a hyphen are refused, so neither this one nor "-n" can reach a command
    // line as a name and be read as an option.
    QTest::newRow("an option") << "--all" << false << false;
    QTest::newRow("a short option") << "-n" << false << false;
    QTest::newRow("ends with a hyphen") << "web-" << false << false;
    QTest::newRow("parent directory") << ".." << false << false;
    QTest::newRow("leading dot") << ".web" << false << false;
    QTest::newRow("empty part") << "a..b" << false << false;
    // The rule about first and last characters holds for the parts between dots as well, not just
    // for the ends of the name.
    QTest::newRow("part ends with a hyphen") << "a-.b" << false << false;
    QTest::newRow("upper case") << "Web" << false << false;
    QTest::newRow("space") << "a b" << false << false;
    QTest::newRow("line break") << "a\nb" << false << false;
    QTest::newRow("slash") << "a/b" << false << false;
    // A comma and an equals sign have a meaning of their own in selectors, so a name containing
    // them could change what a selector matches.
    QTest::newRow("selector terms") << "a,b=c" << false << false;
    // Letters and digits mean ASCII ones. This letter and the fullwidth digit below would pass a
    // Unicode-wide test of character class.
    QTest::newRow("non-ASCII letter") << QStringLiteral("caf\u00e9") << false << false;
    QTest::newRow("fullwidth digit") << QStringLiteral("a\uff11") << false << false;
}

void TestModels::resourceNames() {
    QFETCH(QString, name);
    QFETCH(bool, label);
    QFETCH(bool, subdomain);
    using resource_names::Kind;
    // Namespaces and containers follow the label rule; pods, owners and secrets follow the
    // subdomain rule. A new kind needs its own line here.
    QCOMPARE(resource_names::isDnsLabel(name), label);
    QCOMPARE(resource_names::isDnsSubdomain(name), subdomain);
    QCOMPARE(resource_names::isValid(Kind::Namespace, name), label);
    QCOMPARE(resource_names::isValid(Kind::Container, name), label);
    QCOMPARE(resource_names::isValid(Kind::Pod, name), subdomain);
    QCOMPARE(resource_names::isValid(Kind::Owner, name), subdomain);
    QCOMPARE(resource_names::isValid(Kind::Secret, name), subdomain);
    // A problem text exists exactly when the name is invalid, so callers can use its presence as
    // the check.
    QCOMPARE(resource_names::problem(Kind::Pod, name).has_value(), !subdomain);
}

// The message quotes the name safely: control and format characters escaped, long names cut.
void TestModels::resourceNameProblem() {
    using resource_names::Kind;
    QCOMPARE(resource_names::problem(Kind::Pod, "--all"),
             std::optional<QString>("the pod name \"--all\" is not a valid Kubernetes name (at "
                                    "most 253 lower-case letters, digits, '-' and '.', starting "
                                    "and ending with a letter or digit)"));
    // The wording follows the kind: the label rule says 63 and leaves out '.', while the pod text
    // above says 253 and lists it.
    QCOMPARE(resource_names::problem(Kind::Namespace, "Dev"),
             std::optional<QString>("the namespace \"Dev\" is not a valid Kubernetes name (at "
                                    "most 63 lower-case letters, digits and '-', starting and "
                                    "ending with a letter or digit)"));
    QCOMPARE(resource_names::quoted(QStringLiteral("a\nb\tc\x1b[0m\"d\\") + QChar(0x202E) + "e"),
             QStringLiteral("\"a\\nb\\tc\\u{001b}[0m\\\"d\\\\\\u{202e}e\""));
    // Of 100 characters 80 are kept, and the ellipsis goes inside the closing quote.
    QCOMPARE(resource_names::quoted(QString(100, u'x')),
             "\"" + QString(80, u'x') + QStringLiteral("…\""));
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
