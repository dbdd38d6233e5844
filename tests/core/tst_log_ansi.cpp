// The escape sequences of log lines: the text left without them, the SGR styles as runs over it,
// the sequences dropped, and the bounds that keep a hostile line from hiding the rest of itself.
#include "logs/log_ansi.h"
#include "logs/log_follow.h"
#include "utils/theme.h"

#include <QtTest>

using logview::AnsiColour;
using logview::AnsiStyle;

namespace {

// Short form of a colour for the expected strings: nothing for the default, "i" and the index for
// a palette colour, "#RRGGBB" for a direct one. The empty result is what lets describe() leave the
// part out.
QString colourText(const AnsiColour &c) {
    switch (c.kind) {
    case AnsiColour::Kind::Default:
        return {};
    case AnsiColour::Kind::Indexed:
        return QStringLiteral("i%1").arg(c.index);
    case AnsiColour::Kind::Rgb:
        // Padded to six digits, so that 0x010203 gives #010203 and not #10203.
        return QStringLiteral("#%1").arg(c.rgb, 6, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

// "start+length fg=… bg=… bold faint italic underline reverse" per run, joined by " | ".
QString describe(const QList<logview::AnsiRun> &runs) {
    // One string per list of runs lets a table row state them all, and a failed comparison prints
    // both sides in full. The parts come in a fixed order, which the expected strings have to
    // follow.
    QStringList out;
    for (const logview::AnsiRun &run : runs) {
        // Start and length count characters of the text left after the escapes are gone, not of
        // the raw line.
        QStringList parts{QStringLiteral("%1+%2").arg(run.start).arg(run.length)};
        const AnsiStyle &s = run.style;
        if (const QString fg = colourText(s.foreground); !fg.isEmpty())
            parts << QStringLiteral("fg=") + fg;
        if (const QString bg = colourText(s.background); !bg.isEmpty())
            parts << QStringLiteral("bg=") + bg;
        // The order here is the order of the words in the expected strings.
        const std::pair<bool, const char *> flags[] = {{s.bold, "bold"},
                                                       {s.faint, "faint"},
                                                       {s.italic, "italic"},
                                                       {s.underline, "underline"},
                                                       {s.reverse, "reverse"}};
        for (const auto &[on, name] : flags) {
            if (on)
                parts << QLatin1String(name);
        }
        out << parts.join(u' ');
    }
    return out.join(QStringLiteral(" | "));
}

// The ESC is added apart from the literal because a C++ hex escape takes in every hex digit after
// it: "\x1bcD" would be one character, not ESC, c, D. An empty rest gives a lone ESC.
QString esc(const char *rest) {
    return QChar(0x1B) + QString::fromLatin1(rest);
}

} // namespace

// Qt Test runs each _data function before the test of the same name, then the test once per row.
// QFETCH finds a column by name, so the names and types in both functions must stay the same.
class TestLogAnsi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the raw line, the text expected from it and its runs in describe()'s form.
    // Text in the default style has no run, so an empty last column means nothing is styled.
    void readsLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");

        // SGR forms.
        QTest::newRow("no escape")
            << QStringLiteral("INFO ready") << QStringLiteral("INFO ready") << QString();
        // 31 is 30 + 1, so index 1. The run ends at the reset, and " plain" belongs to none.
        QTest::newRow("16 colours: foreground")
            << esc("[31mred") + esc("[0m plain") << QStringLiteral("red plain")
            << QStringLiteral("0+3 fg=i1");
        // The bright codes are the second eight colours: 97 gives 97 - 90 + 8 = 15 and 103 gives
        // 103 - 100 + 8 = 11. A sequence changes just what it names, so B still has A's
        // foreground.
        QTest::newRow("16 colours: bright foreground, backgrounds")
            << esc("[97mA") + esc("[41mB") + esc("[103;30mC") << QStringLiteral("ABC")
            << QStringLiteral("0+1 fg=i15 | 1+1 fg=i15 bg=i1 | 2+1 fg=i0 bg=i11");
        QTest::newRow("256 colours")
            << esc("[38;5;208mA") + esc("[48;5;21mB") << QStringLiteral("AB")
            << QStringLiteral("0+1 fg=i208 | 1+1 fg=i208 bg=i21");
        QTest::newRow("24-bit") << esc("[38;2;255;128;0mA") + esc("[48;2;1;2;3mB")
                                << QStringLiteral("AB")
                                << QStringLiteral("0+1 fg=#FF8000 | 1+1 fg=#FF8000 bg=#010203");
        // The colon form may have an empty colour space field before the components (2::1:2:3) or
        // leave that field out (2:4:5:6); both must read as the same three components.
        QTest::newRow("colon forms")
            << esc("[38:2::1:2:3mA") + esc("[38:5:99mB") + esc("[48:2:4:5:6mC")
            << QStringLiteral("ABC")
            << QStringLiteral("0+1 fg=#010203 | 1+1 fg=i99 | 2+1 fg=i99 bg=#040506");
        // 38 takes the 5 and the 10 as its own values; reading has to go on at the 4 after them,
        // or the underline is lost.
        QTest::newRow("colour then more codes in one sequence")
            << esc("[1;38;5;10;4mA") << QStringLiteral("A")
            << QStringLiteral("0+1 fg=i10 bold underline");
        QTest::newRow("attributes") << esc("[1;2;3;4;7mA") << QStringLiteral("A")
                                    << QStringLiteral("0+1 bold faint italic underline reverse");
        // Each reset ends its own attribute and leaves the others. By E nothing is left, so five
        // letters give four runs.
        QTest::newRow("their resets")
            << esc("[1;3;4;7mA") + esc("[22mB") + esc("[23mC") + esc("[24mD") + esc("[27mE")
            << QStringLiteral("ABCDE")
            << QStringLiteral("0+1 bold italic underline reverse | 1+1 italic underline reverse | "
                              "2+1 underline reverse | 3+1 reverse");
        QTest::newRow("22 ends faint too")
            << esc("[2mA") + esc("[22mB") << QStringLiteral("AB") << QStringLiteral("0+1 faint");
        // 4:0 is no underline, while 4:3, another shape of underline, is kept as a plain one. B
        // has no style, hence the gap between the runs.
        QTest::newRow("underline off by its colon form")
            << esc("[4mA") + esc("[4:0mB") + esc("[4:3mC") << QStringLiteral("ABC")
            << QStringLiteral("0+1 underline | 2+1 underline");
        QTest::newRow("default foreground and background")
            << esc("[31;42mA") + esc("[39mB") + esc("[49mC") << QStringLiteral("ABC")
            << QStringLiteral("0+1 fg=i1 bg=i2 | 1+1 bg=i2");
        QTest::newRow("reset by an empty SGR")
            << esc("[31mA") + esc("[mB") << QStringLiteral("AB") << QStringLiteral("0+1 fg=i1");
        // The empty parameter after the semicolon resets the red set just before it in the same
        // sequence.
        QTest::newRow("an empty parameter is 0")
            << esc("[31;mA") << QStringLiteral("A") << QString();
        // Neighbouring text of equal style joins into one run even with a sequence between, and
        // the reset at the end adds no empty run.
        QTest::newRow("the same style again is one run")
            << esc("[31mA") + esc("[31mB") + esc("[0m") << QStringLiteral("AB")
            << QStringLiteral("0+2 fg=i1");
        QTest::newRow("a style over no text is no run")
            << esc("[31m") + esc("[0mA") << QStringLiteral("A") << QString();
        QTest::newRow("codes not drawn are skipped")
            << esc("[5;9;31mA") << QStringLiteral("A") << QStringLiteral("0+1 fg=i1");
        // The 31 here is the underline colour's index. Were 58 skipped without its values, 31
        // would turn A red; the 32 after the colon form must still apply to B.
        QTest::newRow("the underline colour takes its values")
            << esc("[58;5;31mA") + esc("[58:2::1:2:3;32mB") << QStringLiteral("AB")
            << QStringLiteral("1+1 fg=i2");

        // Values out of range and lists cut short change nothing.
        QTest::newRow("index past 255") << esc("[38;5;300mA") << QStringLiteral("A") << QString();
        // The value is neither clamped to 255 nor wrapped to 300 - 256 = 44.
        QTest::newRow("component past 255")
            << esc("[38;2;256;0;0mA") << QStringLiteral("A") << QString();
        QTest::newRow("256 colours without the index")
            << esc("[38;5mA") << QStringLiteral("A") << QString();
        QTest::newRow("24-bit without blue")
            << esc("[48;2;1;2mA") << QStringLiteral("A") << QString();
        // 65566 is 65536 + 30, which would become black if cut to 16 bits. The second number does
        // not fit in 64 bits either.
        QTest::newRow("a huge code is no colour")
            << esc("[65566mA") + esc("[99999999999999999999mB") << QStringLiteral("AB")
            << QString();

        // Every other sequence is dropped without a style.
        QTest::newRow("cursor and erase CSI")
            << esc("[2K") + esc("[1G") + esc("[?25ldone") + esc("[?25h") << QStringLiteral("done")
            << QString();
        // Both end in m like an SGR, but the > marker and the space before the m make them other
        // sequences, so their numbers must not set faint or bold.
        QTest::newRow("private SGR-like, SGR with an intermediate")
            << esc("[>4;2mA") + esc("[1 mB") << QStringLiteral("AB") << QString();
        // The A is a separate literal because it is a hex digit and would otherwise become part of
        // \x07.
        QTest::newRow("OSC title, BEL ended")
            << esc("]0;title\x07") + QStringLiteral("A") << QStringLiteral("A") << QString();
        // ST is ESC and a backslash, so "link" is already text after the first one. The address
        // goes with its sequence, the words between the two sequences stay.
        QTest::newRow("OSC link, ST ended")
            << esc("]8;;http://x/") + esc("\\link") + esc("]8;;") + esc("\\")
            << QStringLiteral("link") << QString();
        QTest::newRow("DCS, APC, PM, SOS") << esc("Pq#0") + esc("\\A") + esc("_apc") + esc("\\B") +
                                                  esc("^pm") + esc("\\C") + esc("Xsos") + esc("\\D")
                                           << QStringLiteral("ABCD") << QString();
        // In the first, ( is an intermediate and B the final character, so the text starts at A.
        // The others end at the one character after ESC.
        QTest::newRow("two-byte and charset forms")
            << esc("(BA") + esc("7B") + esc("=C") + esc("cD") << QStringLiteral("ABCD")
            << QString();
        // An ESC that does not begin an ST ends the string and is read again as a start, so the
        // colour after an unfinished title still counts.
        QTest::newRow("ESC in a string starts the next sequence")
            << esc("]0;t") + esc("[31mA") << QStringLiteral("A") << QStringLiteral("0+1 fg=i1");

        // Malformed and unterminated.
        QTest::newRow("lone ESC at the end")
            << QStringLiteral("A") + esc("") << QStringLiteral("A") << QString();
        // Just the ESC is taken out; the control after it is no part of a sequence.
        QTest::newRow("lone ESC before a control keeps the control")
            << QStringLiteral("A") + esc("\x01") + QStringLiteral("B")
            << QStringLiteral("A\x01") + QStringLiteral("B") << QString();
        QTest::newRow("CSI cut short by a control: no style, the control stays")
            << esc("[31\x07") + QStringLiteral("A") << QStringLiteral("\x07") + QStringLiteral("A")
            << QString();
        QTest::newRow("OSC without an end ends at the line's end")
            << QStringLiteral("A") + esc("]0;never ends") << QStringLiteral("A") << QString();
    }

    void readsLine() {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, runs);
        const logview::AnsiLine read = logview::readAnsiLine(line);
        QCOMPARE(read.text, text);
        QCOMPARE(describe(read.runs), runs);
        // The plain stripping must agree with the styled reading on every row, as run positions
        // refer to that same text.
        QCOMPARE(logview::withoutEscapes(line), text);
    }

    // A sequence takes at most kMaxEscapeLength characters out of the line; what follows shows.
    void boundedSpans_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        constexpr qsizetype bound = logview::kMaxEscapeLength;
        const qsizetype digits = 5000;
        // ESC and [ count towards the bound: of 5000 + 2 characters it takes the first ones,
        // leaving 5002 - bound digits. The m then stands in the text as an ordinary letter.
        QTest::newRow("endless CSI parameters")
            << esc("[") + QString(digits, u'1') + QStringLiteral("mX")
            << QString(digits + 2 - bound, u'1') + QStringLiteral("mX");
        QTest::newRow("endless CSI intermediates")
            << esc("[") + QString(digits, u' ') + QStringLiteral("X")
            << QString(digits + 2 - bound, u' ') + QStringLiteral("X");
        QTest::newRow("OSC without an end")
            << esc("]") + QString(10'000, u'a') << QString(10'002 - bound, u'a');
        // ESC and P use two places of the bound, so two of the a's are left over and shown. The
        // ESC and backslash after them are then dropped as a sequence of their own.
        QTest::newRow("DCS whose ST lies past the bound")
            << esc("P") + QString(bound, u'a') + esc("\\") + QStringLiteral("Z")
            << QStringLiteral("aaZ");
        QTest::newRow("charset form with endless intermediates")
            << esc("(") + QString(digits, u'(') << QString(digits + 2 - bound, u'(');
    }

    void boundedSpans() {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QCOMPARE(logview::readAnsiLine(line).text, text);
        QCOMPARE(logview::withoutEscapes(line), text);
        // Every ESC is tried as a start, also one that lies inside a longer sequence, such as the
        // ST of the DCS row.
        for (qsizetype at = 0; at < line.size(); ++at) {
            if (line[at] != QChar(logview::kEscape))
                continue;
            const qsizetype end = logview::escapeSequenceEnd(line, at);
            // An end past the start means a reader that jumps to it always moves on; the upper
            // limit is what keeps the rest of the line visible.
            QVERIFY(end > at && end - at <= logview::kMaxEscapeLength);
        }
    }

    // Parameters past kMaxSgrParameters are not read.
    void parameterCap() {
        // With one less than the cap before it, 31 is the last parameter still read.
        QStringList params(logview::kMaxSgrParameters - 1, QStringLiteral("1"));
        QCOMPARE(describe(logview::readAnsiLine(esc("[") + (params + QStringList{"31"}).join(u';') +
                                                QStringLiteral("mA"))
                              .runs),
                 QStringLiteral("0+1 fg=i1 bold"));
        // One more moves 31 just past the cap. It is ignored, but the parameters before it still
        // apply, so bold stays.
        params << QStringLiteral("1");
        QCOMPARE(describe(logview::readAnsiLine(esc("[") + (params + QStringList{"31"}).join(u';') +
                                                QStringLiteral("mA"))
                              .runs),
                 QStringLiteral("0+1 bold"));
    }

    // A drawn line's reading stops at its cut, and runs end there.
    void readsUpToTheLimit() {
        const QString line = esc("[31m") + QString(20'000, u'x') + esc("[0mtail");
        // The limit counts characters of the text left, not of the raw line: all 10'000 are x,
        // although five characters of escape come before them.
        const logview::AnsiLine read = logview::readAnsiLine(line, 10'000);
        QCOMPARE(read.text, QString(10'000, u'x'));
        QCOMPARE(describe(read.runs), QStringLiteral("0+10000 fg=i1"));
        QCOMPARE(logview::readAnsiLine(QStringLiteral("plain text"), 5).text,
                 QStringLiteral("plain"));
    }

    // Lines are read one by one: a sequence never spans a line feed, and a style ends with its
    // line.
    void text() {
        // The title has no end of its own: it stops at the line feed, which stays, and d is shown.
        // The last ESC likewise leaves the line feed after it.
        const QString text = QStringLiteral("a") + esc("[31mb\nc") + esc("]0;x\nd") + esc("\n");
        QCOMPARE(logview::withoutEscapes(text), QStringLiteral("ab\nc\nd\n"));
        const QString plain = QStringLiteral("no escapes\nhere");
        // Compares addresses, not contents: text without escapes comes back as the same buffer,
        // with no copy made.
        QCOMPARE(logview::withoutEscapes(plain).constData(), plain.constData()); // shared
    }

    // A followed stream's lines are whole before they are read: a sequence split between two
    // reads of the stream is read as one.
    void sequenceSplitBetweenReads() {
        const QByteArray bytes = "\x1b[38;5;20" // a read ends inside the parameters
                                 "8mWARN\x1b[0m slow\n";
        // Splits at every place that leaves both parts non-empty, so inside the escapes, inside
        // the text and just before the line feed.
        for (qsizetype split = 1; split < bytes.size(); ++split) {
            // A new assembler for each split, since it holds the unfinished line from one feed to
            // the next.
            logview::LineAssembler assembler;
            QStringList lines = assembler.feed(bytes.first(split));
            lines += assembler.feed(bytes.sliced(split));
            QCOMPARE(lines.size(), 1);
            const logview::AnsiLine read = logview::readAnsiLine(lines.first());
            QCOMPARE(read.text, QStringLiteral("WARN slow"));
            QCOMPARE(describe(read.runs), QStringLiteral("0+4 fg=i208"));
        }
    }

    // The source line behind each shown line, as the filter kept them.
    void sourceLines_data() {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QList<int>>("from"); // source line per shown line, -1: none

        const QStringList source{esc("[31mERROR") + esc("[0m a"), QStringLiteral("INFO b"),
                                 esc("[32mERROR") + esc("[0m a"), QStringLiteral("ERROR a")};
        QTest::newRow("all shown")
            << source << QStringList{"ERROR a", "INFO b", "ERROR a", "ERROR a"} << false
            << QList<int>{0, -1, 2, -1};
        QTest::newRow("equal lines of other colours kept apart")
            << source << QStringList{"ERROR a", "ERROR a", "ERROR a"} << false
            << QList<int>{0, 2, -1};
        QTest::newRow("newest first") << source << QStringList{"ERROR a", "ERROR a", "ERROR a"}
                                      << true << QList<int>{-1, 2, 0};
        QTest::newRow("a line after the source (the text's last line break)")
            << source.mid(0, 1) << QStringList{"ERROR a", ""} << false << QList<int>{0, -1};
    }

    void sourceLines() {
        QFETCH(QStringList, source);
        QFETCH(QStringList, shown);
        QFETCH(bool, newestFirst);
        QFETCH(QList<int>, from);
        // The views own no characters; source has to live as long as they are used.
        const QList<QStringView> views(source.cbegin(), source.cend());
        const QStringList raw = logview::escapedSourceLines(shown, views, newestFirst);
        QCOMPARE(raw.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            QCOMPARE(raw[i], from[i] < 0 ? QString() : source[from[i]]);
        // With no escape in the whole source the result is an empty list, not one empty string per
        // line, so its size must be checked before indexing.
        const QStringList plain{"a", "b"};
        QVERIFY(
            logview::escapedSourceLines(plain, {plain.cbegin(), plain.cend()}, false).isEmpty());
    }

    // Styles in the theme's colours.
    void looks_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        const QString text = QString::fromLatin1(AppTheme::text);
        const QString page = QString::fromLatin1(AppTheme::background);
        // 34 is index 4, and 101 is the bright background 101 - 100 + 8 = 9.
        QTest::newRow("basic colours are the theme's ANSI palette")
            << esc("[34;101mA") << QString::fromLatin1(AppTheme::terminalPalette[4])
            << QString::fromLatin1(AppTheme::terminalPalette[9]);
        // An empty background stands for none set by the line.
        QTest::newRow("the first 16 of 256 too")
            << esc("[38;5;1mA") << QString::fromLatin1(AppTheme::terminalPalette[1]) << QString();
        // 196 is 16 + 36 * 5, red at its highest step with no green or blue; 16 is the cube's
        // first entry, black.
        QTest::newRow("the cube") << esc("[38;5;196;48;5;16mA") << QStringLiteral("#FF0000")
                                  << QStringLiteral("#000000");
        // The 24 greys start at 8 and go up by 10: 232 gives 8 (#08), 255 gives 8 + 23 * 10 = 238
        // (#EE).
        QTest::newRow("the greys") << esc("[38;5;232;48;5;255mA") << QStringLiteral("#080808")
                                   << QStringLiteral("#EEEEEE");
        QTest::newRow("24-bit as given")
            << esc("[38;2;18;52;86mA") << QStringLiteral("#123456") << QString();
        // Defaults have no colour of their own to swap, so the theme's page and text colours stand
        // in, exchanged.
        QTest::newRow("reverse of the defaults") << esc("[7mA") << page << text;
        QTest::newRow("reverse of colours")
            << esc("[7;38;2;1;2;3;48;2;4;5;6mA") << QStringLiteral("#040506")
            << QStringLiteral("#010203");
        // Each component is the mean of the two colours: (200 + 0) / 2 = 100, (100 + 0) / 2 = 50,
        // (0 + 100) / 2 = 50, which is #643232. The background itself is not dimmed.
        QTest::newRow("faint: halfway to the background")
            << esc("[2;38;2;200;100;0;48;2;0;0;100mA") << QStringLiteral("#643232")
            << QStringLiteral("#000064");
    }

    void looks() {
        QFETCH(QString, line);
        QFETCH(QString, color);
        QFETCH(QString, background);
        const logview::AnsiLine read = logview::readAnsiLine(line);
        // Each row styles its single letter, so there is exactly one run, and first() below has
        // something to return.
        QCOMPARE(read.runs.size(), 1);
        const logview::AnsiLook look = logview::ansiLook(read.runs.first().style);
        QCOMPARE(look.color, color);
        QCOMPARE(look.background, background);
    }
};

// The looks are compared as strings, so no GUI application is needed to run these tests.
QTEST_GUILESS_MAIN(TestLogAnsi)
#include "tst_log_ansi.moc"
