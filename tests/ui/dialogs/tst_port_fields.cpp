// The forward dialog's checks and the ports it offers: the pod's TCP ports, each number once,
// labelled with its name and the containers that declare it.
#include "models/kubernetes_resource.h"
#include "portforward/port_fields.h"

#include <QtTest>

namespace {

// Wraps a port record in a QVariant, the form in which PortFields::choices takes its list. The
// protocol defaults to TCP, so a row names it only where it matters, and an empty name stands for
// an unnamed port.
QVariant port(const QString &container, int number, const QString &name,
              const QString &protocol = QStringLiteral("TCP")) {
    return QVariant::fromValue(ContainerPort{container, number, name, protocol});
}

} // namespace

class TestPortFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checks_data();
    void checks();
    void choices_data();
    void choices();
};

void TestPortFields::checks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("remoteMessage");
    QTest::addColumn<QString>("localMessage");
    // A QVariant rather than an int, so that one column can hold both a port number and null.
    QTest::addColumn<QVariant>("value");

    const QString required = QStringLiteral("Port is required");
    const QString notAPort = QStringLiteral("Enter a port from 1 to 65535");
    // A QVariant holding nullptr is not equal to a default-constructed one, so these rows demand
    // an explicit null.
    const QVariant none = QVariant::fromValue(nullptr);
    // Only the remote port is mandatory: the same empty text gives a message for the remote field
    // and none for the local one, while the value is null for both.
    QTest::newRow("empty") << "" << required << "" << none;
    QTest::newRow("blanks") << " \t" << required << "" << none;
    QTest::newRow("one") << "1"
                         << ""
                         << "" << QVariant(1);
    QTest::newRow("highest") << "65535"
                             << ""
                             << "" << QVariant(65535);
    QTest::newRow("blanks around") << " 8080\n"
                                   << ""
                                   << "" << QVariant(8080);
    // Read as decimal despite the leading zero: "080" becomes 80.
    QTest::newRow("leading zero") << "080"
                                  << ""
                                  << "" << QVariant(80);
    QTest::newRow("zero") << "0" << notAPort << notAPort << none;
    // One above the highest port, paired with the "highest" row to pin the upper bound.
    QTest::newRow("past the range") << "65536" << notAPort << notAPort << none;
    // As a number this is 80 and in range, so a range check alone would let it through; the length
    // of the text counts too.
    QTest::newRow("six digits") << "000080" << notAPort << notAPort << none;
    // QString::toInt would read this as 80, so the sign has to be refused before any conversion.
    QTest::newRow("sign") << "+80" << notAPort << notAPort << none;
    QTest::newRow("negative") << "-80" << notAPort << notAPort << none;
    QTest::newRow("blank inside") << "80 80" << notAPort << notAPort << none;
    QTest::newRow("a pair") << "80:80" << notAPort << notAPort << none;
    QTest::newRow("a name") << "http" << notAPort << notAPort << none;
    QTest::newRow("an option") << "--address=0.0.0.0" << notAPort << notAPort << none;
    // Arabic-Indic digits for 80. QChar::isDigit accepts them, so the check must be for 0 to 9
    // only.
    QTest::newRow("other digits") << QStringLiteral("\u0668\u0660") << notAPort << notAPort << none;
}

void TestPortFields::checks() {
    QFETCH(QString, text);
    QFETCH(QString, remoteMessage);
    QFETCH(QString, localMessage);
    QFETCH(QVariant, value);
    QCOMPARE(PortFields::remotePort(text), remoteMessage);
    QCOMPARE(PortFields::localPort(text), localMessage);
    QCOMPARE(PortFields::value(text), value);
}

void TestPortFields::choices_data() {
    QTest::addColumn<QVariantList>("ports");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("numbers");

    QTest::newRow("none") << QVariantList{} << QStringList{} << QList<int>{};
    // The name stands between number and dot, and without one the label closes up to "9090 · web".
    QTest::newRow("named and unnamed")
        << QVariantList{port("web", 8080, "http"), port("web", 9090, "")}
        << QStringList{"8080 http · web", "9090 · web"} << QList<int>{8080, 9090};
    // kubectl forwards TCP only.
    QTest::newRow("UDP and SCTP left out")
        << QVariantList{port("dns", 53, "dns", "UDP"), port("dns", 53, "dns-tcp"),
                        port("x", 9, "", "SCTP")}
        << QStringList{"53 dns-tcp · dns"} << QList<int>{53};
    // The first record has no name, so "http" comes from the second; the later "again" does not
    // replace it, and "web" is listed once although it declares the port twice.
    QTest::newRow("one number declared by two containers")
        << QVariantList{port("web", 8080, ""), port("sidecar", 8080, "http"),
                        port("web", 8080, "again")}
        << QStringList{"8080 http · web, sidecar"} << QList<int>{8080};
    // A bare number, a string and a record with port 0 are all skipped, leaving 443.
    QTest::newRow("what is no port record is left out")
        << QVariantList{QVariant(8080), QVariant(QStringLiteral("80")), port("web", 0, "zero"),
                        port("web", 443, "https")}
        << QStringList{"443 https · web"} << QList<int>{443};
}

void TestPortFields::choices() {
    QFETCH(QVariantList, ports);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, numbers);
    const QVariantList choices = PortFields::choices(ports);
    QStringList gotLabels;
    QList<int> gotNumbers;
    // Each choice is a map. A missing key would read as an empty label or port 0, which no row
    // expects.
    for (const QVariant &choice : choices) {
        gotLabels << choice.toMap().value(QStringLiteral("label")).toString();
        gotNumbers << choice.toMap().value(QStringLiteral("port")).toInt();
    }
    // Whole lists are compared, so order, extra choices and lost ones all count.
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotNumbers, numbers);
}

QTEST_GUILESS_MAIN(TestPortFields)
#include "tst_port_fields.moc"
