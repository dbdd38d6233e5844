#include "logs/log_filter.h"

#include "logs/log_structured.h"
#include "utils/theme.h"

#include <QLatin1StringView>
#include <QStringTokenizer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace logview {

namespace {

// The filter and the highlighter are hand-written scanners rather than regular expressions: the
// log area runs them over up to 1000 lines on every chip press, and a scanner states the ASCII
// rules (digits, word characters, case) without depending on a regex engine's Unicode options.

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

// `count` ASCII digits at `pos`.
bool digitsAt(QStringView s, qsizetype pos, qsizetype count) {
    if (pos + count > s.size())
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!isAsciiDigit(s[pos + i]))
            return false;
    }
    return true;
}

bool charAt(QStringView s, qsizetype pos, char16_t c) {
    return pos < s.size() && s[pos] == c;
}

// dddd-dd-dd at `pos`; returns its end or -1.
qsizetype dateAt(QStringView s, qsizetype pos) {
    if (digitsAt(s, pos, 4) && charAt(s, pos + 4, u'-') && digitsAt(s, pos + 5, 2) &&
        charAt(s, pos + 7, u'-') && digitsAt(s, pos + 8, 2))
        return pos + 10;
    return -1;
}

// dd:dd:dd at `pos`; returns its end or -1.
qsizetype timeAt(QStringView s, qsizetype pos) {
    if (digitsAt(s, pos, 2) && charAt(s, pos + 2, u':') && digitsAt(s, pos + 3, 2) &&
        charAt(s, pos + 5, u':') && digitsAt(s, pos + 6, 2))
        return pos + 8;
    return -1;
}

bool isSpaceAt(QStringView s, qsizetype pos) {
    return pos < s.size() && s[pos].isSpace();
}

// ISO date and time: date, "T" or a blank, time, optional ".digits", optional "Z" or ±hh:mm.
qsizetype isoTimestamp(QStringView s) {
    qsizetype p = dateAt(s, 0);
    if (p < 0 || !(charAt(s, p, u'T') || isSpaceAt(s, p)))
        return 0;
    p = timeAt(s, p + 1);
    if (p < 0)
        return 0;
    if (charAt(s, p, u'.') && digitsAt(s, p + 1, 1)) {
        p += 2;
        while (digitsAt(s, p, 1))
            ++p;
    }
    if (charAt(s, p, u'Z'))
        return p + 1;
    if ((charAt(s, p, u'+') || charAt(s, p, u'-')) && digitsAt(s, p + 1, 2) &&
        charAt(s, p + 3, u':') && digitsAt(s, p + 4, 2))
        return p + 6;
    return p;
}

// "[" date, one or more blanks, time "]".
qsizetype bracketedTimestamp(QStringView s) {
    if (!charAt(s, 0, u'['))
        return 0;
    qsizetype p = dateAt(s, 1);
    if (p < 0 || !isSpaceAt(s, p))
        return 0;
    while (isSpaceAt(s, p))
        ++p;
    p = timeAt(s, p);
    if (p < 0 || !charAt(s, p, u']'))
        return 0;
    return p + 1;
}

qsizetype bareTime(QStringView s) {
    return std::max<qsizetype>(timeAt(s, 0), 0);
}

// time="…" with a non-empty quoted value.
qsizetype quotedTimeField(QStringView s) {
    if (!s.startsWith(u"time=\""))
        return 0;
    const qsizetype close = s.indexOf(u'"', 6);
    if (close <= 6)
        return 0;
    return close + 1;
}

// A line that starts like a structured log record; kept when exactly four levels are on.
bool startsLikeRecord(QStringView line) {
    return dateAt(line, 0) >= 0 || (charAt(line, 0, u'[') && digitsAt(line, 1, 1)) ||
           line.startsWith(u"time=") || line.startsWith(u"level=");
}

struct LevelWord {
    QLatin1StringView word;
    const char *color;
};

// The whole words that are coloured, by pattern; no word belongs to two patterns.
constexpr std::array kLevelWords{
    LevelWord{QLatin1StringView("ERROR"), AppTheme::red},
    LevelWord{QLatin1StringView("ERR"), AppTheme::red},
    LevelWord{QLatin1StringView("ERRO"), AppTheme::red},
    LevelWord{QLatin1StringView("FATAL"), AppTheme::red},
    LevelWord{QLatin1StringView("CRIT"), AppTheme::red},
    LevelWord{QLatin1StringView("CRITICAL"), AppTheme::red},
    LevelWord{QLatin1StringView("WARN"), AppTheme::amber},
    LevelWord{QLatin1StringView("WARNING"), AppTheme::amber},
    LevelWord{QLatin1StringView("INFO"), AppTheme::green},
    LevelWord{QLatin1StringView("DEBUG"), AppTheme::mutedText},
    LevelWord{QLatin1StringView("TRACE"), AppTheme::mutedText},
    LevelWord{QLatin1StringView("FAIL"), AppTheme::red},
    LevelWord{QLatin1StringView("FAILED"), AppTheme::red},
    LevelWord{QLatin1StringView("FAILURE"), AppTheme::red},
    LevelWord{QLatin1StringView("SUCCESS"), AppTheme::green},
    LevelWord{QLatin1StringView("SUCCEEDED"), AppTheme::green},
};

// ASCII case-insensitive comparison: non-ASCII letters never stand in for level words.
bool equalsAsciiCaseless(QStringView token, QLatin1StringView word) {
    if (token.size() != word.size())
        return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        char16_t c = token[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

const char *levelWordColor(QStringView token) {
    if (token.size() < 3 || token.size() > 9)
        return nullptr;
    for (const LevelWord &w : kLevelWords) {
        if (equalsAsciiCaseless(token, w.word))
            return w.color;
    }
    return nullptr;
}

void appendPlain(QList<HighlightRun> &runs, QStringView text) {
    if (!text.isEmpty())
        runs.append(HighlightRun{text.toString(), QString(), false});
}

// Timestamp run, then the walk over the level words of the rest (whole words: maximal runs of
// ASCII word characters, so a match never touches another word character). Tokens come in
// order of their start, so the cursor walk needs no sorting step.
void highlightLine(QStringView line, QList<HighlightRun> &runs) {
    static const QString timestampColour = QString::fromLatin1(AppTheme::accent);
    const qsizetype prefix = timestampPrefixLength(line);
    if (prefix > 0)
        runs.append(HighlightRun{line.first(prefix).toString(), timestampColour, true});
    const QStringView rest = line.sliced(prefix);
    qsizetype cursor = 0;
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        if (!isWordChar(rest[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isWordChar(rest[i]))
            ++i;
        const QStringView token = rest.sliced(start, i - start);
        if (const char *color = levelWordColor(token)) {
            appendPlain(runs, rest.sliced(cursor, start - cursor));
            runs.append(HighlightRun{token.toString(), QLatin1StringView(color), true});
            cursor = i;
        }
    }
    appendPlain(runs, rest.sliced(cursor));
}

} // namespace

const QList<LogLevel> &logLevels() {
    static const QList<LogLevel> levels{
        {QStringLiteral("info"),
         QStringLiteral("INFO"),
         QString::fromLatin1(AppTheme::accent),
         {QStringLiteral("info"), QStringLiteral("information")}},
        {QStringLiteral("debug"),
         QStringLiteral("DEBUG"),
         QString::fromLatin1(AppTheme::mutedText),
         {QStringLiteral("debug"), QStringLiteral("trace")}},
        {QStringLiteral("error"),
         QStringLiteral("ERROR"),
         QString::fromLatin1(AppTheme::red),
         {QStringLiteral("error"), QStringLiteral("exception")}},
        {QStringLiteral("fail"),
         QStringLiteral("FAIL"),
         QString::fromLatin1(AppTheme::red),
         {QStringLiteral("fail"), QStringLiteral("fatal")}},
        {QStringLiteral("warning"),
         QStringLiteral("WARNING"),
         QString::fromLatin1(AppTheme::amber),
         {QStringLiteral("warn"), QStringLiteral("warning")}},
    };
    return levels;
}

namespace {

// The filter's level words by their first letter, each with its level's bit (logLevels()
// order).
struct FilterWord {
    QString word; // lower case ASCII
    quint8 bit;
};
using FilterWords = std::array<std::vector<FilterWord>, 128>;

const FilterWords &filterWords() {
    static const FilterWords table = [] {
        FilterWords t;
        const QList<LogLevel> &levels = logLevels();
        for (qsizetype i = 0; i < levels.size(); ++i) {
            for (const QString &word : levels[i].words)
                t[word.front().unicode() & 0x7f].push_back(FilterWord{word, quint8(1U << i)});
        }
        return t;
    }();
    return table;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// The bits of the levels among `asked` whose words stand in `line`, in any case. Lower-casing
// the line and searching for the (lower-case ASCII) level words is the same as a
// case-insensitive search here: no character outside ASCII lower-cases or folds to a letter of
// these words on its own, so one pass with ASCII folding finds them (Qt's case-insensitive
// search folds every character through the Unicode tables, and took most of the filter's time).
quint8 levelWordBits(QStringView line, quint8 asked) {
    const FilterWords &table = filterWords();
    quint8 found = 0;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n && found != asked; ++i) {
        const char16_t c = asciiLower(line[i].unicode());
        if (c >= 128)
            continue;
        for (const FilterWord &w : table[c]) {
            if (!(asked & w.bit) || (found & w.bit) || w.word.size() > n - i)
                continue;
            qsizetype k = 1;
            while (k < w.word.size() && asciiLower(line[i + k].unicode()) == w.word[k].unicode())
                ++k;
            if (k == w.word.size())
                found |= w.bit;
        }
    }
    return found;
}

} // namespace

bool lineHasLevel(const QString &line, const QString &key) {
    const QList<LogLevel> &levels = logLevels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (levels[i].key == key)
            return levelWordBits(QStringView(line).first(shownLength(line)), quint8(1U << i)) != 0;
    }
    return false;
}

QString noLogsAvailableText() {
    return QStringLiteral("No logs available");
}
QString noLogLevelsSelectedText() {
    return QStringLiteral("No log levels selected");
}
QString noMatchingLogEntriesText() {
    return QStringLiteral("No matching log entries found");
}

QString levelColour(const QString &key) {
    if (key == u"info")
        return QString::fromLatin1(AppTheme::green);
    if (key == u"debug")
        return QString::fromLatin1(AppTheme::mutedText);
    if (key == u"warning")
        return QString::fromLatin1(AppTheme::amber);
    if (key == u"error" || key == u"fail")
        return QString::fromLatin1(AppTheme::red);
    return {};
}

LineFilter::LineFilter(const QStringList &selectedLevels, qsizetype prefixWidth)
    : m_prefixWidth(prefixWidth) {
    const QList<LogLevel> &levels = logLevels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (selectedLevels.contains(levels[i].key)) {
            m_active.append(&levels[i]);
            m_activeWords |= quint8(1U << i);
        }
    }
    m_all = m_active.size() == levels.size();
    m_keepRecords = m_active.size() == levels.size() - 1;
    if (!m_all && !m_active.isEmpty())
        m_parser = std::make_shared<StructuredLineParser>();
}

namespace {
// Whether the first character after blanks (spaces, tabs, carriage returns) opens a JSON object.
bool startsWithObject(QStringView line) {
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\r')
            return c == u'{';
    }
    return false;
}
} // namespace

LevelFacts levelFacts(QStringView line, qsizetype prefixWidth, StructuredLineParser &parser,
                      quint8 levels) {
    LevelFacts facts;
    line = line.first(shownLength(line));
    line = line.sliced(std::min(prefixWidth, line.size()));
    if (line.isEmpty())
        return facts;
    facts.empty = false;
    const QList<LogLevel> &all = logLevels();
    // A record's declared level decides under every selection; the parser is asked only about
    // lines that can be records (a JSON object, behind blanks as the parser reads it, or with a
    // "=").
    if (startsWithObject(line) || line.contains(u'=')) {
        if (const std::optional<StructuredLine> record =
                parser.parse(line, RecordParts::TimeAndLevel);
            record && !record->levelKey.isEmpty()) {
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all[i].key == record->levelKey)
                    facts.recordLevel = qint8(i);
            }
            return facts; // the record's level is all that counts
        }
    }
    facts.likeRecord = startsLikeRecord(line);
    facts.words = levelWordBits(line, levels);
    return facts;
}

bool LineFilter::keeps(QStringView line) const {
    if (m_all)
        return true;
    if (m_active.isEmpty())
        return false;
    return keeps(levelFacts(line, m_prefixWidth, *m_parser, m_activeWords));
}

bool LineFilter::keeps(const LevelFacts &facts) const {
    if (m_all)
        return true;
    if (facts.empty)
        return false;
    if (facts.recordLevel >= 0)
        return (m_activeWords & (1U << facts.recordLevel)) != 0;
    if (m_keepRecords && facts.likeRecord)
        return true;
    return (facts.words & m_activeWords) != 0;
}

QString filteredLogs(const QString &source, const QStringList &selectedLevels, bool newestFirst,
                     qsizetype prefixWidth) {
    if (source.isEmpty())
        return noLogsAvailableText();
    const LineFilter filter(selectedLevels, prefixWidth);
    if (filter.showsNone())
        return noLogLevelsSelectedText();

    const QList<QStringView> lines = QStringView(source).split(u'\n');
    if (filter.showsAll()) {
        if (!newestFirst)
            return source;
        QString out;
        out.reserve(source.size());
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            out += lines[i];
            if (i > 0)
                out += u'\n';
        }
        return out;
    }

    QList<QStringView> kept;
    kept.reserve(lines.size());
    for (const QStringView line : lines) {
        if (filter.keeps(line))
            kept.append(line);
    }
    if (kept.isEmpty())
        return noMatchingLogEntriesText();
    if (newestFirst)
        std::reverse(kept.begin(), kept.end());

    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += kept[i];
    }
    return out;
}

namespace {

// A piece of whole lines of a text, cut at line breaks, and what of it is kept.
struct Piece {
    QStringView text;
    QList<QStringView> kept;
    QStringList lines;        // the kept lines as strings, when wanted
    qsizetype characters = 0; // of the kept lines
    qsizetype offset = 0;     // where its first kept line goes in the joined text
};

// `text` in pieces of about `pieceCharacters`, each of whole lines: every line break but those
// between two pieces stays inside one, so the pieces' lines are the text's lines.
QList<Piece> piecesOf(QStringView text, qsizetype pieceCharacters) {
    QList<Piece> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype want = from + std::max<qsizetype>(1, pieceCharacters);
        const qsizetype cut = want < text.size() ? text.indexOf(u'\n', want) : -1;
        if (cut < 0) {
            pieces.append(Piece{text.sliced(from), {}, {}, 0, 0});
            return pieces;
        }
        pieces.append(Piece{text.sliced(from, cut - from), {}, {}, 0, 0});
        from = cut + 1;
    }
}

// Keeps the lines of every piece that the filter of `levels` keeps (every line without levels;
// newest first: in reverse), then joins the kept lines of the pieces in shown order; with
// `wantLines` also as strings. Nothing when no line is kept.
std::optional<FilteredLines> keptLines(const QString &source, const QStringList *levels,
                                       qsizetype prefixWidth, bool newestFirst, bool wantLines,
                                       qsizetype pieceCharacters) {
    QList<Piece> pieces = piecesOf(source, pieceCharacters);
    const auto keep = [&](Piece &piece) {
        // A filter reads with a parser of its own: one per piece, as they run on several threads.
        const std::optional<LineFilter> filter =
            levels ? std::optional<LineFilter>(std::in_place, *levels, prefixWidth) : std::nullopt;
        for (const QStringView line : qTokenize(piece.text, u'\n')) {
            if (!filter || filter->keeps(line)) {
                piece.kept.append(line);
                piece.characters += line.size();
            }
        }
        if (newestFirst)
            std::reverse(piece.kept.begin(), piece.kept.end());
        if (wantLines) {
            piece.lines.reserve(piece.kept.size());
            for (const QStringView line : piece.kept)
                piece.lines.append(line.toString());
        }
    };
    if (pieces.size() > 1)
        QtConcurrent::blockingMap(pieces, keep);
    else
        keep(pieces.first());
    if (newestFirst)
        std::reverse(pieces.begin(), pieces.end());
    qsizetype rows = 0;
    qsizetype length = 0; // each kept line and a "\n" after it
    for (Piece &piece : pieces) {
        piece.offset = length;
        rows += piece.kept.size();
        length += piece.characters + piece.kept.size();
    }
    if (rows == 0)
        return std::nullopt;
    FilteredLines out;
    out.text.resize(length);
    QChar *const to = out.text.data();
    const auto join = [to](Piece &piece) {
        QChar *at = to + piece.offset;
        for (const QStringView line : piece.kept) {
            std::copy(line.cbegin(), line.cend(), at);
            at += line.size();
            *at++ = u'\n';
        }
    };
    if (pieces.size() > 1)
        QtConcurrent::blockingMap(pieces, join);
    else
        join(pieces.first());
    out.text.chop(1); // the "\n" after the last line
    if (wantLines) {
        out.lines.reserve(rows);
        for (Piece &piece : pieces)
            out.lines.append(std::move(piece.lines));
    }
    return out;
}

} // namespace

FilteredLines filteredLines(const QString &source, const QStringList &selectedLevels,
                            bool newestFirst, qsizetype prefixWidth, bool wantLines,
                            qsizetype pieceCharacters) {
    const LineFilter probe(selectedLevels, prefixWidth);
    FilteredLines out;
    if (source.isEmpty() || probe.showsNone()) {
        out.text = filteredLogs(source, selectedLevels, newestFirst, prefixWidth);
        if (wantLines)
            out.lines = QStringList{out.text};
        return out;
    }
    if (probe.showsAll() && !newestFirst) { // the text whole, as it is
        out.text = source;
        if (wantLines)
            out.lines = splitLines(source, pieceCharacters);
        return out;
    }
    std::optional<FilteredLines> kept =
        keptLines(source, probe.showsAll() ? nullptr : &selectedLevels, prefixWidth, newestFirst,
                  wantLines, pieceCharacters);
    if (kept)
        return std::move(*kept);
    out.text = noMatchingLogEntriesText();
    if (wantLines)
        out.lines = QStringList{out.text};
    return out;
}

QStringList splitLines(const QString &text, qsizetype pieceCharacters) {
    if (text.size() <= pieceCharacters)
        return text.split(u'\n');
    // A text has at least one line: something is kept.
    return keptLines(text, nullptr, 0, false, true, pieceCharacters)->lines;
}

qsizetype timestampPrefixLength(QStringView line) {
    for (auto form : {isoTimestamp, bracketedTimestamp, bareTime, quotedTimeField}) {
        if (const qsizetype length = form(line))
            return length;
    }
    return 0;
}

QList<HighlightRun> highlightedRuns(const QString &text) {
    QList<HighlightRun> runs;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    runs.reserve(lines.size() * 3);
    const HighlightRun lineBreak{QStringLiteral("\n"), QString(), false};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            runs.append(lineBreak);
            continue;
        }
        highlightLine(lines[i], runs);
        if (i + 1 < lines.size())
            runs.append(lineBreak);
    }
    return runs;
}

} // namespace logview
