// A manifest read for display: the YAML spans of lines as kubectl writes them (keys, strings,
// numbers, keywords, comments, block scalars over several lines), the heads of a description,
// and the managedFields blocks that start folded.

#include "manifest/manifest_text.h"

#include <QTest>

using manifest::Fold;
using manifest::Span;
using manifest::SpanKind;

// Qt Test stores column values through the metatype system, and managedFieldsFold_data() has a
// column of QList<Fold>. The macro specialises a Qt template, so it must stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(manifest::Fold)

namespace {

// "k:KEY s:STRING …": each span as its kind's letter and its text, for readable tables.
QString describe(const QString &line, const QList<Span> &spans) {
    // Text that no span covers, such as indentation or the gap after a colon, leaves no trace in
    // the result, so the tables check what is marked and not what is skipped.
    QStringList parts;
    for (const Span &span : spans) {
        // The "?" survives only for a kind the switch does not list, which then shows up as a
        // mismatch in the table instead of passing unnoticed.
        const char *kind = "?";
        switch (span.kind) {
        case SpanKind::Key:
            kind = "k";
            break;
        case SpanKind::String:
            kind = "s";
            break;
        case SpanKind::Number:
            kind = "n";
            break;
        case SpanKind::Keyword:
            kind = "w";
            break;
        case SpanKind::Comment:
            kind = "c";
            break;
        case SpanKind::Punctuation:
            kind = "p";
            break;
        }
        // The two-argument arg() fills both places in one pass, so a "%1" within the line's own
        // text would not be replaced by mistake.
        parts << QStringLiteral("%1:%2").arg(QLatin1String(kind),
                                             line.mid(span.start, span.length));
    }
    return parts.join(u' ');
}

} // namespace

class TestManifestText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void yamlLines_data();
    void yamlLines();
    void describeHeads_data();
    void describeHeads();
    void managedFieldsFold_data();
    void managedFieldsFold();
    void longLineIsBounded();
};

// Each row is a small text: `expected` has one entry per line, in the same order, and an empty
// entry for a line without spans.
void TestManifestText::yamlLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("key and plain string")
        << QStringList{"  name: web-1"} << QStringList{"k:name p:: s:web-1"};
    // Quotes decide before content does: `8080` in quotes is a string, and the span includes the
    // quotes.
    QTest::newRow("numbers, keywords, quoted numbers")
        << QStringList{"replicas: 3", "ratio: -0.5e3", "ready: true", "x: null", "port: \"8080\""}
        << QStringList{"k:replicas p:: n:3", "k:ratio p:: n:-0.5e3", "k:ready p:: w:true",
                       "k:x p:: w:null", "k:port p:: s:\"8080\""};
    QTest::newRow("list items, nested and with a key")
        << QStringList{"  - name: app", "  - - a", "- 10.0.0.1"}
        << QStringList{"p:- k:name p:: s:app", "p:- p:- s:a", "p:- s:10.0.0.1"};
    QTest::newRow("a key alone, a quoted key, a colon inside a value")
        << QStringList{"metadata:", "  \"a:b\": x", "image: nginx:1.27", "url: http://h:80/x"}
        << QStringList{"k:metadata p::", "k:\"a:b\" p:: s:x", "k:image p:: s:nginx:1.27",
                       "k:url p:: s:http://h:80/x"};
    // A "#" starts a comment only at the beginning or after a space, so `d#e` is one string. The
    // doubled quote in `'it''s'` does not close the string.
    QTest::newRow("comments, whole line and after a value, a hash inside a word")
        << QStringList{"# top", "  a: b # why", "c: d#e", "e: 'it''s' # q"}
        << QStringList{"c:# top", "k:a p:: s:b c:# why", "k:c p:: s:d#e",
                       "k:e p:: s:'it''s' c:# q"};
    // The blank line gives no span and does not end the block; `next`, back at the indentation of
    // `script`, does.
    QTest::newRow("a block scalar's lines are its string, until the indentation comes back")
        << QStringList{"data:", "  script: |-",        "    echo: not a key",
                       "",      "    # not a comment", "  next: 1"}
        << QStringList{"k:data p::", "k:script p:: p:|-", "s:echo: not a key",
                       "",           "s:# not a comment", "k:next p:: n:1"};
    // The block is measured from the key, not from the dash. `args` begins at column 2, so `--all`
    // at 4 belongs to it and `name` at 2 ends it; measured from the dash at 0, `name` would be
    // swallowed as text.
    QTest::newRow("a block scalar under a list item")
        << QStringList{"- args: >", "    --all", "  name: x"}
        << QStringList{"p:- k:args p:: p:>", "s:--all", "k:name p:: s:x"};
    // The open quote does not carry over: the next line is read as a key and a number again.
    QTest::newRow("an unterminated quote runs to the line's end")
        << QStringList{"a: \"open", "b: 1"} << QStringList{"k:a p:: s:\"open", "k:b p:: n:1"};
    // A collection with content is one string span, brackets included, while an empty `{}` is
    // punctuation.
    QTest::newRow("flow collections stay text")
        << QStringList{"args: [\"a\", \"b\"]", "o: {}"}
        << QStringList{"k:args p:: s:[\"a\", \"b\"]", "k:o p:: p:{}"};
}

void TestManifestText::yamlLines() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    // One highlighter serves all lines of a row and gets them in order, because being inside a
    // block scalar is state carried from one line to the next. A new one per line would read
    // `echo: not a key` as a key.
    manifest::YamlHighlighter highlighter;
    QStringList got;
    for (const QString &line : lines)
        got << describe(line, highlighter.line(line));
    QCOMPARE(got, expected);
}

// Only the head is marked, colon included and indentation left out; the value gets no span. In the
// refused rows the colon is followed directly by more text, or comes only after several columns.
void TestManifestText::describeHeads_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("field") << "Name:             web-1"
                           << "k:Name:";
    QTest::newRow("section") << "Containers:"
                             << "k:Containers:";
    QTest::newRow("nested field") << "    Image:          nginx:1.27"
                                  << "k:Image:";
    QTest::newRow("an address is no field") << "  10.0.0.1:80"
                                            << "";
    QTest::newRow("table row") << "  Normal  Pulled     2d3h  kubelet  Pulled: x"
                               << "";
}

void TestManifestText::describeHeads() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // Unlike the YAML reader this is a free function given a single line, so no row order or
    // earlier line plays a part.
    QCOMPARE(describe(line, manifest::describeSpans(line)), expected);
}

void TestManifestText::managedFieldsFold_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<Fold>>("expected");

    // The numbers beside the lines are zero-based indices, the ones the expected fold refers to.
    const QStringList manifest{"metadata:",            //
                               "  managedFields:",     // 1
                               "  - apiVersion: v1",   //
                               "    fieldsV1:",        //
                               "      f:spec: {}",     //
                               "  - manager: kubectl", // 5
                               "  name: web-1",        // 6
                               "spec: {}"};
    // A fold runs from the key's line to its last line, both included. The dashes stand at the
    // key's own indentation and still belong to it; `name`, at the same indentation but without a
    // dash, ends the block, hence {1, 5}.
    QTest::newRow("items at the key's indentation") << manifest << QList<Fold>{{1, 5}};
    QTest::newRow("at the end of the text")
        << QStringList{"managedFields:", "- a: 1", "  b: 2"} << QList<Fold>{{0, 2}};
    QTest::newRow("empty: nothing to fold")
        << QStringList{"  managedFields:", "  name: x"} << QList<Fold>{};
    // Neither a longer key with the same beginning nor the same word inside a value may start a
    // fold.
    QTest::newRow("only the key itself")
        << QStringList{"  managedFieldsX:", "  - a", "  note: managedFields:"} << QList<Fold>{};
}

void TestManifestText::managedFieldsFold() {
    QFETCH(QStringList, lines);
    QFETCH(QList<Fold>, expected);
    QCOMPARE(manifest::managedFieldsFolds(lines), expected);
}

void TestManifestText::longLineIsBounded() {
    // An annotation of megabytes: the spans stop at the display bound.
    const QString line = QStringLiteral("  note: ") + QString(3'000'000, u'x');
    manifest::YamlHighlighter highlighter;
    const QList<Span> spans = highlighter.line(line);
    // Without this an empty result would pass, since the loop below would have nothing to check.
    QVERIFY(!spans.isEmpty());
    // The limit applies to where a span ends in the line, not to its length, so a span that starts
    // late must be shorter still.
    for (const Span &span : spans)
        QVERIFY(span.start + span.length <= manifest::kMaxLineChars);
    // Checks line splitting as well: the carriage return is dropped, and the final line break does
    // not add an empty third line.
    QCOMPARE(manifest::splitLines(QStringLiteral("a\r\nb\n")), (QStringList{"a", "b"}));
}

QTEST_GUILESS_MAIN(TestManifestText)
#include "tst_manifest_text.moc"
