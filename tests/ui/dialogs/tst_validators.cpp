// The form checks of the dialogs: namespace names, the secret's required fields and e-mail
// format, and the custom command.
#include "widgets/dialogs/validators.h"

#include <QtTest>

using Check = QString (*)(const QString &);
// Lets the function pointer travel through Qt's metatype system, which the "check" column of
// required_data() and its QFETCH depend on.
Q_DECLARE_METATYPE(Check)

class TestValidators : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs slots by name: it runs namespaceName_data() first, then namespaceName() once
    // for every row added. The same goes for the other two pairs, so rename both halves together.
    void namespaceName_data();
    void namespaceName();
    void required_data();
    void required();
    void email_data();
    void email();
};

void TestValidators::namespaceName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The texts are compared verbatim, so a reworded message in the validators must be changed
    // here too. An empty expected message means the input is accepted.
    const QString required = QStringLiteral("Namespace name is required");
    const QString invalid = QStringLiteral("Invalid namespace name");
    // Emptiness is decided before format: three spaces break the name pattern as well, yet the
    // answer must be the "required" message.
    QTest::newRow("empty") << "" << required;
    QTest::newRow("spaces") << "   " << required;
    QTest::newRow("tab and line feed") << "\t\n" << required;
    QTest::newRow("one letter") << "a"
                                << "";
    QTest::newRow("one digit") << "7"
                               << "";
    QTest::newRow("hyphenated") << "team-b-2"
                                << "";
    QTest::newRow("double hyphen inside") << "a--b"
                                          << "";
    // Surrounding blanks don't count against a name, while the "inner space" row below shows that
    // blanks within it do.
    QTest::newRow("blanks around a valid name") << "  my-ns \t"
                                                << "";
    QTest::newRow("system-like name") << "cert-manager"
                                      << "";
    // Well past the 63 characters Kubernetes allows in a namespace name; this check leaves length
    // alone.
    QTest::newRow("no length limit") << QString(300, QLatin1Char('a')) << "";
    QTest::newRow("upper-case letter") << "My-ns" << invalid;
    // A hyphen may stand only between other characters, so a lone one fails as well.
    QTest::newRow("leading hyphen") << "-ns" << invalid;
    QTest::newRow("trailing hyphen") << "ns-" << invalid;
    QTest::newRow("lone hyphen") << "-" << invalid;
    QTest::newRow("dot") << "my.ns" << invalid;
    QTest::newRow("underscore") << "my_ns" << invalid;
    QTest::newRow("inner space") << "my ns" << invalid;
    // The whole text has to match: a pattern applied line by line would accept "my" and "ns"
    // separately.
    QTest::newRow("inner line feed") << "my\nns" << invalid;
    QTest::newRow("non-ASCII letter") << QStringLiteral("n\u00e4s") << invalid;
}

void TestValidators::namespaceName() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    // QString equality treats null and empty as the same, so a validator may return either for
    // valid input.
    QCOMPARE(Validators::namespaceName(text), message);
}

void TestValidators::required_data() {
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    const QList<std::pair<Check, QString>> fields{
        {&Validators::secretName, "Secret name is required"},
        {&Validators::registryServer, "Registry server is required"},
        {&Validators::username, "Username is required"},
        {&Validators::password, "Password is required"},
        {&Validators::email, "Email is required"},
        {&Validators::command, "Command is required"},
    };
    // Four rows for each of the six checks, plus the two added after the loop, give 26 runs of
    // required().
    for (const auto &[check, message] : fields) {
        // The message doubles as the row name prefix, so a failure shows which field it belongs
        // to.
        const QByteArray name = message.toUtf8();
        QTest::newRow((name + ": empty").constData()) << check << message << "" << false;
        QTest::newRow((name + ": blanks").constData()) << check << message << " \t " << false;
        QTest::newRow((name + ": line feeds").constData()) << check << message << "\n\n" << false;
        // A valid e-mail so that the e-mail's format rule does not interfere.
        QTest::newRow((name + ": filled").constData())
            << check << message << "ops@example.com" << true;
    }
    // Blanks around real content are no reason to refuse a password or, below, a command.
    QTest::newRow("password with blanks around")
        << Check(&Validators::password) << "Password is required"
        << "  s3cret  " << true;
    QTest::newRow("command with blanks around")
        << Check(&Validators::command) << "Command is required"
        << "  get pods " << true;
}

void TestValidators::required() {
    QFETCH(Check, check);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(check(text), valid ? QString() : message);
}

void TestValidators::email_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("Invalid email format");
    QTest::newRow("ordinary") << "ops@example.com"
                              << "";
    QTest::newRow("two-letter end") << "a@b.io"
                                    << "";
    QTest::newRow("four-letter end") << "a@b.info"
                                     << "";
    QTest::newRow("dots, hyphens, underscores") << "first.last-x_y@mail-1.sub.example.co"
                                                << "";
    // The part after the last dot may hold digits and hyphens, and "c-9" counts as three
    // characters. The rows around this one fix its length at two to four.
    QTest::newRow("digits and hyphen in the end part") << "a@b.c-9"
                                                       << "";
    QTest::newRow("no dot after the at sign") << "ops@example" << invalid;
    QTest::newRow("five-letter end") << "ops@example.email" << invalid;
    QTest::newRow("six-letter end") << "ops@example.museum" << invalid;
    QTest::newRow("one-letter end") << "ops@example.c" << invalid;
    QTest::newRow("plus sign before the at sign") << "ops+ci@example.com" << invalid;
    // Unlike namespace names, addresses are matched untrimmed, so one blank at either end makes
    // them invalid.
    QTest::newRow("trailing blank") << "ops@example.com " << invalid;
    QTest::newRow("leading blank") << " ops@example.com" << invalid;
    // Guards the end anchor: in a Perl-style regular expression, a plain $ also matches just
    // before a final line feed and would let this through.
    QTest::newRow("trailing line feed") << "ops@example.com\n" << invalid;
    QTest::newRow("no local part") << "@example.com" << invalid;
    QTest::newRow("two at signs") << "ops@@example.com" << invalid;
    QTest::newRow("empty label") << "ops@.com" << invalid;
    QTest::newRow("non-ASCII letter before the at sign")
        << QStringLiteral("\u00fcser@example.com") << invalid;
    QTest::newRow("non-ASCII letter in the domain")
        << QStringLiteral("ops@ex\u00e4mple.com") << invalid;
    // Empty and blank-only input gets the "required" message, not the format one.
    QTest::newRow("empty") << ""
                           << "Email is required";
    QTest::newRow("blanks only") << "   "
                                 << "Email is required";
}

void TestValidators::email() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(Validators::email(text), message);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
