// Coloured log lines in the log viewer: the level, the filter, find and the timeline read a line
// without its escape sequences; its rows draw its SGR styles with the highlighter's and the find's
// over them; Copy and Save leave the escapes out and the raw save keeps them; other controls still
// show as symbols and a long line is still cut.
#include "logs/log_ansi.h"
#include "logs/log_find_state.h"
#include "logs/log_lines_model.h"
#include "logs/log_timeline.h"
#include "platform/clipboard.h"
#include "screens/home_screen_state.h"
#include "utils/theme.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

const QStringList kAllLevels{"info", "debug", "error", "fail", "warning"};

QString palette(int index) {
    return QString::fromLatin1(AppTheme::terminalPalette[index]);
}

// The shown rows of `text` with the levels `levels` on.
struct Rows {
    HomeScreenState state;
    LogLinesModel lines;
    LogFind find;

    explicit Rows(const QString &text, const QStringList &levels = kAllLevels) {
        for (const QString &level : kAllLevels) {
            if (levels.contains(level) != state.logView()->selectedLogLevels().contains(level))
                state.logView()->toggleLogLevel(level);
        }
        lines.setFind(&find);
        QObject::connect(&lines, &LogLinesModel::rebuilt, &find,
                         [this] { find.setText(lines.shownText()); });
        lines.setSession(state.logSession());
        state.logSession()->showLogs(text);
    }

    // The runs of `row` as "text" or "text{color,background,b,i,u}" for styled ones, joined.
    [[nodiscard]] QString describe(int row) const {
        QStringList out;
        for (const logview::StyledRun &run : lines.rowRuns(row)) {
            QStringList style;
            if (!run.color.isEmpty())
                style << run.color;
            if (!run.background.isEmpty())
                style << QStringLiteral("on ") + run.background;
            if (run.bold)
                style << QStringLiteral("b");
            if (run.italic)
                style << QStringLiteral("i");
            if (run.underline)
                style << QStringLiteral("u");
            out << (style.isEmpty() ? run.text : run.text + u'{' + style.join(u',') + u'}');
        }
        return out.join(u'|');
    }
};

} // namespace

class TestLogColours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which lines the filter keeps: their levels come from the text without escapes.
    void levelOfAColouredLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a coloured level word")
            << QStringLiteral("\x1b[32mINFO\x1b[0m ready") << QStringList{"info"} << true;
        QTest::newRow("a record's declared level, coloured")
            << QStringLiteral("level=\x1b[33mwarn\x1b[0m msg=\"info cache\"") << QStringList{"info"}
            << false;
        QTest::newRow("the same record under its own level")
            << QStringLiteral("level=\x1b[33mwarn\x1b[0m msg=\"info cache\"")
            << QStringList{"warning"} << true;
        QTest::newRow("a dimmed time starts a record (four levels keep it)")
            << QStringLiteral("\x1b[2m2026-01-01T10:00:00Z\x1b[0m started")
            << QStringList{"info", "debug", "error", "fail"} << true;
        QTest::newRow("a sequence's letters are no level word")
            << QStringLiteral("\x1b]0;info\x07plain") << QStringList{"info"} << false;
    }

    void levelOfAColouredLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, levels);
        QFETCH(bool, kept);
        const QString other = QStringLiteral("DEBUG other");
        Rows rows(other + u'\n' + line, levels);
        QCOMPARE(rows.lines.shownText().split(u'\n').contains(logview::withoutEscapes(line)), kept);
    }

    // The timeline places a line by the time at its start, behind its escapes.
    void timelineReadsTheShownText() {
        Rows rows(QStringLiteral("\x1b[2m2026-01-01T10:00:00Z\x1b[0m \x1b[32mINFO\x1b[0m a\n"
                                 "\x1b[2m2026-01-01T10:00:05Z\x1b[0m \x1b[31mERROR\x1b[0m b"));
        const logview::Timeline timeline = logview::computeTimeline(rows.lines.shownText());
        QCOMPARE(timeline.timedLines, 2);
        QCOMPARE(timeline.linesWithoutTime, 0);
    }

    // What a row draws: the line's styles under the highlighter's and the find's.
    void drawnStyles_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("runs");
        const QString green = palette(2);
        QTest::newRow("a coloured level word keeps its colour, bold as a level word")
            << QStringLiteral("\x1b[32mINFO\x1b[0m ready")
            << QStringLiteral("INFO{%1,b}| ready").arg(green);
        QTest::newRow("the highlighter colours what the line left plain")
            << QStringLiteral("\x1b[1mstep\x1b[0m ERROR")
            << QStringLiteral("step{b}| |ERROR{%1,b}").arg(QString::fromLatin1(AppTheme::red));
        QTest::newRow("a timestamp the line dims") << QStringLiteral("\x1b[2m10:00:00\x1b[0m x")
                                                   << QStringLiteral("10:00:00{#7E8389,b}| x");
        QTest::newRow("background, italic, underline")
            << QStringLiteral("\x1b[44;3ma\x1b[0;4mb")
            << QStringLiteral("a{on %1,i}|b{u}").arg(palette(4));
        QTest::newRow("reverse video") << QStringLiteral("\x1b[7m PASS \x1b[27m ok")
                                       << QStringLiteral(" PASS {%1,on %2}| ok")
                                              .arg(QString::fromLatin1(AppTheme::background),
                                                   QString::fromLatin1(AppTheme::text));
        QTest::newRow("controls still show as dimmed symbols")
            << QStringLiteral("\x1b[31ma\x07\u202E\x1b[0mb")
            << QStringLiteral("a{%1}|\u2407\u2190{%2}|b")
                   .arg(palette(1), QString::fromLatin1(AppTheme::mutedText));
    }

    void drawnStyles() {
        QFETCH(QString, line);
        QFETCH(QString, runs);
        Rows rows(line);
        QCOMPARE(rows.lines.rowCount(), 1);
        QCOMPARE(rows.describe(0), runs);
    }

    // Find looks at the shown text: its matches' offsets are in it, and they take the find's
    // colours over the line's.
    void findOnAColouredLine() {
        Rows rows(QStringLiteral("\x1b[32mINFO\x1b[0m \x1b[1;35mready\x1b[0m\n"
                                 "\x1b[36mready\x1b[0m too"));
        rows.find.setActive(true);
        rows.find.setPattern(QStringLiteral("ready"));
        QCOMPARE(rows.find.count(), 2);
        QCOMPARE(rows.find.lineMatches(0), (QList<logview::TextRange>{{5, 5}}));
        QCOMPARE(rows.find.lineMatches(1), (QList<logview::TextRange>{{0, 5}}));
        // The current match: the page colour on the current background, bold kept.
        QCOMPARE(rows.describe(0), QStringLiteral("INFO{%1,b}| |ready{%2,on %3,b}")
                                       .arg(palette(2), QString::fromLatin1(AppTheme::background),
                                            QString::fromLatin1(AppTheme::findCurrent)));
        // Another match keeps the line's colour on the match's background.
        QCOMPARE(rows.describe(1), QStringLiteral("ready{%1,on %2}| too")
                                       .arg(palette(6), QString::fromLatin1(AppTheme::findMatch)));
    }

    // Copy and Save take the text without escapes; the raw save keeps them.
    void copyAndSaveWithoutEscapes() {
        const QString fetched =
            QStringLiteral("\x1b[31mERROR\x1b[0m boom\n\x1b]0;title\x07\x1b[32mINFO\x1b[0m ok\n");
        Rows rows(fetched, {"error"});
        QCOMPARE(rows.lines.copyText(0, 0, 0, 100), QStringLiteral("ERROR boom"));
        Clipboard::setText(QString());
        QVERIFY(rows.state.copyLogs());
        QCOMPARE(Clipboard::text(), QStringLiteral("ERROR boom\nINFO ok\n"));
        LogSession &session = *rows.state.logSession();
        QCOMPARE(session.logsToSave(LogSaver::Form::Raw), fetched);
        QCOMPARE(session.logsToSave(LogSaver::Form::Whole),
                 QStringLiteral("ERROR boom\nINFO ok\n"));
        QCOMPARE(session.logsToSave(LogSaver::Form::Shown), QStringLiteral("ERROR boom"));
    }

    // The row's document holds the text as plain characters, the styles as formats of its own.
    void documentFormats() {
        Rows rows(QStringLiteral("\x1b[3;4;38;2;18;52;86mab\x1b[0m <b>c</b>"));
        QTextDocument document;
        logview::fillLine(document, rows.lines.rowRuns(0));
        QCOMPARE(document.toPlainText(), QStringLiteral("ab <b>c</b>"));
        const QTextBlock block = document.firstBlock();
        const QTextLayout::FormatRange first = block.textFormats().first();
        QCOMPARE(first.length, 2);
        QCOMPARE(first.format.foreground().color(), QColor(QStringLiteral("#123456")));
        QVERIFY(first.format.fontItalic());
        QVERIFY(first.format.fontUnderline());
        QVERIFY(!block.textFormats().last().format.fontUnderline());
    }

    // A coloured long line is cut after 10,000 characters of its text without escapes.
    void longColouredLineIsCut() {
        QString line;
        while (line.size() < 30'000)
            line += QStringLiteral("\x1b[31mred\x1b[0m plain ");
        const QString shown = logview::withoutEscapes(line);
        Rows rows(line);
        QString drawn;
        for (const logview::StyledRun &run : rows.lines.rowRuns(0))
            drawn += run.text;
        QCOMPARE(drawn,
                 shown.first(logview::kMaxShownLineLength) +
                     logview::moreCharactersText(shown.size() - logview::kMaxShownLineLength));
        QCOMPARE(rows.lines.lineText(0), shown);
    }
};

QTEST_MAIN(TestLogColours)
#include "tst_log_colours.moc"
