// Reading kubectl's listings: a big listing is read an item at a time and gives the very records
// and failures of the whole reading; the cutter finds where each item ends whatever the CPU; a
// page's metadata comes with its records, however it is read; creation times read from the bytes
// as from a string; records share their repeated texts;
// the output of a run is collected with room for the parser's padding.
#include "services/json_scan.h"
#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"
#include "utils/exception.h"

#include <QBuffer>
#include <QtTest>

#include <simdjson.h>

#include <memory>
#include <variant>

namespace {

// A fixed clock keeps the expected ages stable: a pod created on 2025-12-30 is "2d" old whenever
// the tests run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);

// A pod as kubectl prints it (indented), with texts a cutter of JSON could trip on: quotes,
// backslashes and brackets inside strings, escapes, non-ASCII text.
QByteArray pod(int i, const QByteArray &ns = "shop", const QByteArray &phase = "Running") {
    // In a raw literal the backslashes reach the parser as written, so these are JSON escapes and
    // not C++ ones. The @...@ marks are filled in below.
    QByteArray json = R"({
        "apiVersion": "v1",
        "kind": "Pod",
        "metadata": {
            "annotations": {
                "note": "ends with a backslash \\",
                "kubectl.kubernetes.io/last-applied-configuration": "{\"a\":[1,{\"b\":\"}\"}]}\n"
            },
            "creationTimestamp": "2025-12-30T00:00:00Z",
            "labels": {"app": "web", "tier": "caf\u00e9 ]}"},
            "name": "web-@I@-\"q\"}{",
            "namespace": "@NS@"
        },
        "spec": {"containers": [{"name": "web", "args": ["[", "{", "\\\""]}, {"name": "proxy"}]},
        "status": {
            "containerStatuses": [
                {"name": "proxy", "ready": true, "restartCount": 0, "state": {"running": {}}},
                {"name": "web", "ready": false, "restartCount": @I@,
                 "state": {"waiting": {"reason": "CrashLoopBackOff"}}}
            ],
            "hostIP": "10.0.0.@NODE@",
            "phase": "@PHASE@",
            "conditions": [[], {}, [[{}]]]
        }
    })";
    return json.replace("@I@", QByteArray::number(i))
        .replace("@NS@", ns)
        .replace("@PHASE@", phase)
        .replace("@NODE@", QByteArray::number(i % 3));
}

// The extra texts are pasted in unchanged, so the caller supplies the separators: `before` has to
// end with a comma, and `after` has to begin with one.
QByteArray listing(const QByteArrayList &items, const QByteArray &before = {},
                   const QByteArray &after = {}) {
    return "{\n    \"apiVersion\": \"v1\",\n" + before + "    \"items\": [\n" + items.join(",\n") +
           "\n    ]" + after + ",\n    \"kind\": \"List\"\n}\n";
}

QByteArrayList pods(int count) {
    QByteArrayList list;
    for (int i = 0; i < count; ++i)
        list << pod(i);
    return list;
}

// The records, or the failure's text.
using Outcome = std::variant<QList<Pod>, QString>;

// The reference for the other reading. A failure is turned into its message, so that records and
// errors can be compared as one value.
Outcome wholeReading(const QByteArray &json) {
    try {
        return KubectlService::parsePods(json, kNow);
    } catch (const Exception &e) {
        return e.message();
    }
}

} // namespace

// Qt Test runs each slot once for every row its _data partner adds. Most tests here set the
// item-by-item reading against the whole one, or a fast path against a plainer reference.
class TestListingReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemByItemAgreesWithWhole_data();
    void itemByItemAgreesWithWhole();
    void bigListings();
    void cutterFindsTheEnd_data();
    void cutterFindsTheEnd();
    void pageMetadata_data();
    void pageMetadata();
    void creationTimes_data();
    void creationTimes();
    void recordsShareRepeatedTexts();
    void outputKeepsRoomForPadding_data();
    void outputKeepsRoomForPadding();
};

// A false in the second column means that the item-by-item reading declines the document by giving
// nothing; it does not say what the whole reading makes of it.
void TestListingReading::itemByItemAgreesWithWhole_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted"); // read item by item, or left to the whole reading

    // The two pods differ in number, namespace and phase, so records taken from the wrong list
    // cannot compare equal.
    const QByteArray a = pod(1), b = pod(2, "other", "Pending");
    QTest::newRow("kubectl's listing") << listing(pods(5)) << true;
    QTest::newRow("compact") << QByteArray(R"({"items":[{"metadata":{"name":"x"},"status":{}}]})")
                             << true;
    QTest::newRow("no items") << listing({}) << true;
    // The nested "items" keys are decoys: only the one at the top level holds the pods. The string
    // value also carries an escaped quote and a bracket, which must not end it early.
    QTest::newRow("keys with values of every kind before items")
        << listing({a}, R"( "n": -1.5e3, "t": true, "z": null, "s": "x\\\"]", "o": {"items": [1]},
              "l": [{"items": 2}],
)") << true;
    QTest::newRow("items given twice: the first counts")
        << listing({a}, {}, ", \"items\": [" + b + "]") << true;
    // The escaped key spells "items" once decoded, so it is a first list that a plain comparison
    // of bytes would miss. The reading declines here, where choosing the second list would give
    // the wrong pods.
    QTest::newRow("items spelled with an escape first")
        << listing({a}, " \"it\\u0065ms\": [" + b + "],\n") << false;
    // Inside the list a pod is followed by a comma, so b with a bare newline after it matches the
    // last item alone, and the new comma lands before the closing bracket.
    QTest::newRow("trailing comma") << listing({a, b}).replace(b + "\n", b + ",\n") << false;
    QTest::newRow("an item that is not an object") << listing({a, "7"}) << false;
    QTest::newRow("bad JSON in an item")
        << listing({a, R"({"metadata":{"name":"x",},"status":{}})"}) << false;
    QTest::newRow("bad JSON after the items") << listing({a}, {}, ", \"x\": [}") << false;
    QTest::newRow("bytes after the document") << listing({a}) + "{}" << false;
    QTest::newRow("unterminated string")
        << QByteArray(R"({"items":[{"metadata":{"name":"x}]})") << false;
    QTest::newRow("unclosed items")
        << QByteArray(R"({"items":[{"metadata":{},"status":{}})") << false;
    QTest::newRow("a record rule broken in the last item")
        << listing({a, R"({"metadata":[],"status":{}})"}) << false;
    // The literal is put together from pieces because a raw string would keep \xff as four
    // characters; here it has to be one real byte that is not valid UTF-8.
    QTest::newRow("not UTF-8 (the whole reading repairs it)")
        << listing({a, QByteArray(R"({"metadata":{"name":"b)") + "\xff" + R"("},"status":{}})"})
        << false;
    QTest::newRow("items not a list") << QByteArray(R"({"items":{}})") << false;
    // The 1022 arrays sit inside the item, the items list and the document, which makes 1025
    // levels in all.
    QTest::newRow("nested deeper than the parser allows")
        << listing({"{\"metadata\":{},\"status\":{},\"x\":" + QByteArray(1022, '[') +
                    QByteArray(1022, ']') + "}"})
        << false;
}

void TestListingReading::itemByItemAgreesWithWhole() {
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    const Outcome whole = wholeReading(json);
    QByteArray padded;
    // Reserving before appending leaves spare bytes behind the text. The copies in the loop below
    // share that buffer, so the padded case keeps its room, and the reading is tried both with
    // that room and with the document as it was built.
    padded.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    padded.append(json);
    for (const QByteArray &bytes : {json, padded}) {
        const std::optional<QList<Pod>> pieces = parsePodsItemByItem(bytes, kNow);
        // Checked for both buffers, so whether a document is accepted may not depend on the spare
        // room behind it.
        QCOMPARE(pieces.has_value(), accepted);
        if (pieces) {
            QVERIFY(std::holds_alternative<QList<Pod>>(whole));
            QVERIFY(*pieces == std::get<QList<Pod>>(whole));
        }
    }
    // Two readings could agree and both be wrong, so the names are also held against known texts.
    // An empty listing has nothing to check here.
    if (const auto *records = std::get_if<QList<Pod>>(&whole); records && accepted) {
        // The reference itself read the tricky texts right.
        for (const Pod &p : *records)
            QVERIFY(p.name == QStringLiteral("x") || p.name.endsWith(QStringLiteral("-\"q\"}{")));
    }
}

void TestListingReading::bigListings() {
    // Above a megabyte the listing is read item by item; its failures are those of the whole
    // reading, with the same places.
    const QByteArrayList many = pods(1500);
    const QByteArray good = listing(many);
    // Guards the test itself: were pod() made much shorter, the listing would fall below the size
    // this test is about and the checks below would prove less.
    QVERIFY(good.size() > 1024 * 1024);
    const QList<Pod> read = KubectlService::parsePods(good, kNow);
    QCOMPARE(read.size(), 1500);
    QCOMPARE(read.last().name, QStringLiteral("web-1499-\"q\"}{"));
    QCOMPARE(read.last().restarts, qint64(1499));
    // Two containers are listed and proxy alone is ready, hence 1/2.
    QCOMPARE(read.last().ready, QStringLiteral("1/2"));
    QCOMPARE(read.last().hostIP, std::optional<QString>(QStringLiteral("10.0.0.2")));
    // The statuses name proxy first but the spec names web first. Expecting web's waiting state
    // here pins both the order of the spec and the matching of statuses by name.
    QCOMPARE(read.last().containers.first().stateText(),
             QStringLiteral("Waiting: CrashLoopBackOff"));

    // The good pods take places 0 to 1499, so the broken one must be reported as items[1500]. For
    // the syntax error only the start of the message is compared, which leaves the parser's own
    // wording free.
    const struct {
        QByteArray json;
        QString failure;
    } bad[] = {
        {listing(many + QByteArrayList{R"({"metadata":{},"status":7})"}),
         QStringLiteral("items[1500].status must be an object")},
        {listing(many, {}, ", \"x\": [}"), QStringLiteral("invalid JSON: ")},
    };
    for (const auto &[json, failure] : bad) {
        const Outcome outcome = wholeReading(json);
        QVERIFY(std::holds_alternative<QString>(outcome));
        QVERIFY2(std::get<QString>(outcome).startsWith(failure),
                 qPrintable(std::get<QString>(outcome)));
    }
    // A stray byte is replaced, not refused, however big the listing.
    QByteArrayList stray = many;
    // Changing this copy leaves `many` as it was. The opening quote in the pattern ties the
    // replacement to the start of the name.
    stray[200].replace("\"web-200", "\"web-\xff-200");
    const Outcome repaired = wholeReading(listing(stray));
    QVERIFY(std::holds_alternative<QList<Pod>>(repaired));
    // The bytes EF BF BD are U+FFFD, the replacement character: one bad byte becomes one such
    // character and the rest of the name is kept.
    QCOMPARE(std::get<QList<Pod>>(repaired).at(200).name,
             QString::fromUtf8("web-\xEF\xBF\xBD-200-\"q\"}{"));
}

void TestListingReading::cutterFindsTheEnd_data() {
    QTest::addColumn<QByteArray>("value"); // an object; "@" marks where padding goes
    QTest::addColumn<bool>("ends");        // or the bytes end before it does

    // One level fewer than the limit, because the object around the brackets counts as well. The
    // first deep row thus reaches maxDepth() exactly, and the next adds one bracket to go past it.
    const QByteArray deep = QByteArray(jsonscan::maxDepth() - 1, '[');
    const QByteArray deepEnd = QByteArray(jsonscan::maxDepth() - 1, ']');
    QTest::newRow("flat") << QByteArray(R"({@"a": 1, "b": null})") << true;
    QTest::newRow("brackets in strings")
        << QByteArray(R"({@"a": "}]{[", "b": ["]", "}"], "c": {"{": "["}})") << true;
    QTest::newRow("escaped quotes") << QByteArray(R"({@"a": "\"}\"", "b": "]\"}"})") << true;
    // An even run of backslashes leaves the quote after it closing the string; an odd run escapes
    // it. In "\\" the quote closes, while in "\\\"}" the third backslash keeps the string open
    // past the bracket.
    QTest::newRow("runs of backslashes before quotes")
        << QByteArray(R"({@"a": "\\", "b": "\\\"}", "c": "\\\\", "d": "\\\\\\\"]\\"})") << true;
    QTest::newRow("backslashes before other bytes")
        << QByteArray(R"({@"a": "\n\t\\n\u005d", "b": "\\\\\\\\\\}"})") << true;
    QTest::newRow("brackets of either kind")
        << QByteArray(R"({@"a": [[], {}, [{"b": [{}]}]], "c": {}})") << true;
    QTest::newRow("as deep as the cutter goes") << "{@\"a\": " + deep + deepEnd + "}" << true;
    QTest::newRow("deeper") << "{@\"a\": [" + deep + deepEnd + "]}" << false;
    // The closing brackets lie inside a string that never ends, so none of them may be taken for
    // the end of the object.
    QTest::newRow("unterminated string") << QByteArray(R"({@"a": "}]})") << false;
    // The last quote is escaped and so belongs to the string; a cutter that missed the backslash
    // would stop at the bracket behind it.
    QTest::newRow("a quote escaped at the end") << QByteArray(R"({@"a": "\"})") << false;
    QTest::newRow("unclosed") << QByteArray(R"({@"a": [{}, {"b": "}"}])") << false;
}

void TestListingReading::cutterFindsTheEnd() {
    // Blocks of bytes are looked at together: every pattern is tried at every place in a block,
    // with bytes after the value and without (the buffer then ends where the value does).
    QFETCH(QByteArray, value);
    QFETCH(bool, ends);
    // The portable kernel is tested on every machine, the AVX2 one where it is available, since
    // running its instructions elsewhere would crash the test.
    QList<jsonscan::Kernel> kernels{jsonscan::Kernel::Portable};
    if (jsonscan::available(jsonscan::Kernel::Avx2))
        kernels << jsonscan::Kernel::Avx2;
    // Each step moves the pattern one byte further, through 130 places, so quotes, backslash runs
    // and brackets fall on both sides of the block edges.
    for (int pad = 0; pad < 130; ++pad) {
        // The mark becomes a first member with a string of `pad` letters. The value is copied
        // because replace() changes the array it is called on.
        const QByteArray text =
            QByteArray(value).replace("@", "\"p\": \"" + QByteArray(pad, 'x') + "\", ");
        for (const QByteArray &after : {QByteArray(), QByteArray(R"(, {"x": "]"}] })")}) {
            const QByteArray bytes = text + after;
            // An allocation of exactly this size has no terminating zero behind it, as a
            // QByteArray would, so a memory checker can catch a read past the end.
            const auto exact = std::make_unique<char[]>(size_t(bytes.size()));
            std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
            const char *begin = exact.get();
            for (const jsonscan::Kernel kernel : kernels) {
                const char *found = jsonscan::composite(begin, begin + bytes.size(), kernel);
                const QByteArray where = QByteArray::number(pad) + " padding bytes, kernel " +
                                         QByteArray::number(int(kernel));
                if (ends) {
                    // The result points just behind the closing bracket, so its distance from the
                    // start is the length of the value, whatever follows.
                    QVERIFY2(found == begin + text.size(), where.constData());
                } else {
                    // With more bytes behind it an unfinished value may be completed by them, for
                    // example when their quote closes its string. An end found there is allowed,
                    // but one inside the value is wrong; with nothing behind it the answer must be
                    // null.
                    QVERIFY2(!found || found > begin + text.size(), where.constData());
                    if (after.isEmpty())
                        QVERIFY2(!found, where.constData());
                }
            }
        }
    }
}

void TestListingReading::pageMetadata_data() {
    QTest::addColumn<QByteArray>("metadata"); // the top-level entry as written
    QTest::addColumn<QString>("continueToken");
    QTest::addColumn<qint64>("remaining"); // -1: not said
    QTest::addColumn<QString>("resourceVersion");

    QTest::newRow("a page with more after it")
        << QByteArray(R"("metadata": {"continue": "eyJ2Ijoi+/=", "remainingItemCount": 19509,
                         "resourceVersion": "812"})")
        << QStringLiteral("eyJ2Ijoi+/=") << qint64(19509) << QStringLiteral("812");
    // The empty token of a last page and a missing token compare as the same empty text, so
    // neither announces another page.
    QTest::newRow("the last page")
        << QByteArray(R"("metadata": {"resourceVersion": "812", "continue": ""})") << QString()
        << qint64(-1) << QStringLiteral("812");
    QTest::newRow("none") << QByteArray() << QString() << qint64(-1) << QString();
    // Fields of the wrong type count as not given and do not make the page fail.
    QTest::newRow("fields of other types")
        << QByteArray(R"("metadata": {"continue": 7, "remainingItemCount": "5",
                         "resourceVersion": null})")
        << QString() << qint64(-1) << QString();
    QTest::newRow("a negative count") << QByteArray(R"("metadata": {"remainingItemCount": -1})")
                                      << QString() << qint64(-1) << QString();
    // Each field is judged on its own: 2.5 is dropped as a count while the token beside it is
    // kept.
    QTest::newRow("a fractional count")
        << QByteArray(R"("metadata": {"remainingItemCount": 2.5, "continue": "t"})")
        << QStringLiteral("t") << qint64(-1) << QString();
    QTest::newRow("not an object")
        << QByteArray(R"("metadata": ["continue", "t"])") << QString() << qint64(-1) << QString();
    QTest::newRow("escapes") << QByteArray(R"("metadata": {"cont\u0069nue": "a\u002bb\"c"})")
                             << QStringLiteral("a+b\"c") << qint64(-1) << QString();
    // Repeats are settled differently by level: inside the metadata the last field counts, while
    // in the next row the first of two metadata objects does.
    QTest::newRow("a field given twice: the last counts")
        << QByteArray(R"("metadata": {"continue": "one", "continue": "two"})")
        << QStringLiteral("two") << qint64(-1) << QString();
    QTest::newRow("metadata given twice: the first counts")
        << QByteArray(R"("metadata": {"continue": "one"}, "metadata": {"continue": "two"})")
        << QStringLiteral("one") << qint64(-1) << QString();
}

void TestListingReading::pageMetadata() {
    // A small page (read whole) and a big one (read item by item), the metadata before the items
    // (as the API server writes it) or after them (kubectl's sorted keys), and a page with a
    // stray byte in an item (the whole reading repairs it): the page's reading gives the records
    // of parsePods and the metadata, and so does the item-by-item reading where it reads.
    QFETCH(QByteArray, metadata);
    QFETCH(QString, continueToken);
    QFETCH(qint64, remaining);
    QFETCH(QString, resourceVersion);
    // The count starts out absent, and -1 in a row leaves it so. A remaining count of zero would
    // be a real value and is therefore set.
    ListMeta expected{continueToken, std::nullopt, resourceVersion};
    if (remaining >= 0)
        expected.remainingItemCount = remaining;
    // Static, so the 1500 pods are built once and not again for every row.
    static const QByteArrayList many = pods(1500);
    const QByteArrayList few = pods(2);
    QByteArrayList stray = pods(3);
    stray[1].replace("\"web-", "\"web-\xff-");
    const QByteArrayList *const lists[] = {&many, &few, &stray};
    for (const QByteArrayList *items : lists) {
        for (const bool first : {true, false}) {
            const bool written = !metadata.isEmpty();
            // The metadata gets its comma behind it when it comes first and in front of it when it
            // comes last, as listing() requires. In the row without metadata both rounds read the
            // same document.
            const QByteArray json =
                listing(*items, written && first ? "    " + metadata + ",\n" : QByteArray(),
                        written && !first ? ",\n    " + metadata : QByteArray());
            const char *where = first ? "before the items" : "after the items";
            const ListPage<Pod> page = parsePodPage(json, kNow);
            QCOMPARE(page.items.size(), items->size());
            QVERIFY2(page.items == KubectlService::parsePods(json, kNow), where);
            QVERIFY2(page.meta == expected, where);
            ListMeta pieces;
            const std::optional<QList<Pod>> read = parsePodsItemByItem(json, kNow, &pieces);
            // The small listing is read item by item too when asked directly; the one with the
            // stray byte is the one declined.
            QCOMPARE(read.has_value(), items != &stray);
            if (read)
                QVERIFY2(pieces == expected, where);
        }
    }
    // Another record type goes through its own page function, so the metadata is shown not to
    // depend on what the items are.
    const ListPage<Namespace> namespaces = parseNamespacePage(
        metadata.isEmpty() ? QByteArray(R"({"items": []})")
                           : "{" + metadata + R"(, "items": [{"metadata": {"name": "a"},
                                                   "status": {}}]})");
    QVERIFY(namespaces.meta == expected);
}

void TestListingReading::creationTimes_data() {
    QTest::addColumn<QByteArray>("written"); // in the JSON
    QTest::addColumn<QString>("text");       // what it says
    QTest::addColumn<QString>("age");        // at kNow; empty: as the local time zone has it

    // With 50 zeros the time is 71 characters long: 19 up to the seconds, 51 for the fraction and
    // one for the Z.
    const QByteArray fraction = "." + QByteArray(50, '0');
    QTest::newRow("as the API server writes it")
        << QByteArray("2025-12-30T00:00:00Z") << QStringLiteral("2025-12-30T00:00:00Z")
        << QStringLiteral("2d");
    // The time lies a billionth of a second before kNow, and an age below one second reads "0s".
    QTest::newRow("a millisecond before")
        << QByteArray("2025-12-31T23:59:59.999999999Z")
        << QStringLiteral("2025-12-31T23:59:59.999999999Z") << QStringLiteral("0s");
    // 22:00 at +01:00 is 21:00 UTC, three hours before kNow; ignoring the offset would give 2h.
    QTest::newRow("an offset") << QByteArray("2025-12-31T22:00:00+01:00")
                               << QStringLiteral("2025-12-31T22:00:00+01:00")
                               << QStringLiteral("3h");
    QTest::newRow("longer than a stack buffer")
        << "2025-12-30T00:00:00" + fraction + "Z"
        << QString::fromLatin1("2025-12-30T00:00:00" + fraction + "Z") << QStringLiteral("2d");
    // Without a zone the age depends on the machine's time zone, so no fixed text can be expected
    // and the row is compared with the reference alone.
    QTest::newRow("no zone (local time)")
        << QByteArray("2025-12-31T23:58:00") << QStringLiteral("2025-12-31T23:58:00") << QString();
    QTest::newRow("not ASCII") << QByteArray(R"(2025-12-30T00:00:00Z\u00e9)")
                               << QString::fromUtf8("2025-12-30T00:00:00Z\xc3\xa9")
                               << QStringLiteral("Unknown");
    QTest::newRow("an escaped digit")
        << QByteArray(R"(2025-12-30T00:00:0\u0030Z)") << QStringLiteral("2025-12-30T00:00:00Z")
        << QStringLiteral("2d");
    QTest::newRow("empty") << QByteArray() << QString() << QStringLiteral("Unknown");
    QTest::newRow("not a time") << QByteArray("yesterday") << QStringLiteral("yesterday")
                                << QStringLiteral("Unknown");
}

void TestListingReading::creationTimes() {
    // The records read the time from the JSON's bytes; the reader of texts is the reference.
    QFETCH(QByteArray, written);
    QFETCH(QString, text);
    QFETCH(QString, age);
    // The column is pasted between the quotes unchanged, so its escapes are decoded by the JSON
    // reading and not by the test.
    const QByteArray json = R"({"items": [{"metadata": {"name": "a", "creationTimestamp": ")" +
                            written + R"("}, "status": {}}]})";
    const QList<Pod> pods = KubectlService::parsePods(json, kNow);
    QCOMPARE(pods.size(), 1);
    QCOMPARE(pods[0].createdMSecs, isoTimeMSecs(text));
    QCOMPARE(pods[0].age, KubectlService::ageOf(isoTimeMSecs(text), kNow));
    if (!age.isEmpty())
        QCOMPARE(pods[0].age, age);
}

void TestListingReading::recordsShareRepeatedTexts() {
    // Pods 1 and 4 share a host because both leave 1 when divided by 3. The third differs in
    // namespace and phase but keeps the same age, ready count and container names.
    const QByteArray json = listing({pod(1), pod(4), pod(2, "other", "Pending")});
    const QList<Pod> whole = KubectlService::parsePods(json, kNow);
    const std::optional<QList<Pod>> pieces = parsePodsItemByItem(json, kNow);
    QVERIFY(pieces);
    for (const QList<Pod> &read : {whole, *pieces}) {
        QCOMPARE(read.size(), 3);
        const Pod &a = read[0], &b = read[1], &c = read[2];
        // Equal texts are one string...
        QCOMPARE(a.namespaceName.constData(), b.namespaceName.constData());
        // constData() gives addresses, so these comparisons pass when two records use one buffer;
        // equal texts in separate buffers would fail.
        QCOMPARE(a.status.constData(), b.status.constData());
        QCOMPARE(a.hostIP->constData(), b.hostIP->constData());
        QCOMPARE(a.ready.constData(), c.ready.constData());
        QCOMPARE(a.age.constData(), c.age.constData());
        QCOMPARE(a.containers[0].name.constData(), c.containers[0].name.constData());
        QCOMPARE(a.containers[0].reason.constData(), b.containers[0].reason.constData());
        // The sharing crosses fields as well as records: one pod's default container is the same
        // string as another pod's container name.
        QCOMPARE(a.defaultContainer.constData(), b.containers[0].name.constData());
        // ...and different ones stay apart.
        QCOMPARE(a.namespaceName, QStringLiteral("shop"));
        QCOMPARE(c.namespaceName, QStringLiteral("other"));
        QCOMPARE(a.status, QStringLiteral("Running"));
        QCOMPARE(c.status, QStringLiteral("Pending"));
        QCOMPARE(a.containers[1].name, QStringLiteral("proxy"));
        QCOMPARE(a.age, QStringLiteral("2d"));
        QVERIFY(a.name != b.name);
    }
}

void TestListingReading::outputKeepsRoomForPadding_data() {
    QTest::addColumn<QList<int>>("chunks");
    // Covers a device with nothing to read, one empty piece in the middle of others, and a small
    // piece arriving after a large one, when little spare room may be left.
    QTest::newRow("nothing") << QList<int>{0};
    QTest::newRow("one byte") << QList<int>{1};
    QTest::newRow("pipe-sized pieces") << QList<int>{65536, 65536, 100, 0, 65536};
    QTest::newRow("one big piece, then a byte") << QList<int>{3 * 1024 * 1024, 1};
}

void TestListingReading::outputKeepsRoomForPadding() {
    QFETCH(QList<int>, chunks);
    QByteArray expected;
    QByteArray collected;
    for (int size : chunks) {
        QByteArray piece(size, Qt::Uninitialized);
        // The letters run on across pieces, so a lost, repeated or swapped piece usually shows.
        // After a first piece of 65536 bytes the next begins with "q", since 65536 % 26 is 16.
        for (int i = 0; i < size; ++i)
            piece[i] = char('a' + (expected.size() + i) % 26);
        expected += piece;
        QBuffer device(&piece);
        QVERIFY(device.open(QIODevice::ReadOnly));
        appendAvailableOutput(device, collected);
        // One call has to drain the device; bytes left behind would be missing from the collected
        // output.
        QCOMPARE(device.bytesAvailable(), qint64(0));
    }
    QCOMPARE(collected, expected);
    // simdjson may read up to SIMDJSON_PADDING bytes past the end of its input, so that much
    // capacity has to lie behind the text for it to be parsed in place. Empty output is exempt.
    if (!expected.isEmpty())
        QVERIFY(collected.capacity() - collected.size() >= qsizetype(simdjson::SIMDJSON_PADDING));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include below brings in
// moc's output, necessary because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestListingReading)
#include "tst_listing_reading.moc"
