#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The escape sequences programs write into their logs. A line is shown without them: its SGR
// sequences (ESC [ … m) become styled runs over the text that is left; every other sequence
// (other CSI, OSC, DCS, SOS, PM, APC strings, the short ESC forms, a lone ESC) is dropped. The
// filter, find and the timeline read the text without escapes, so "ESC[32mINFO ESC[0m" is an
// INFO line. Styles do not carry over from one line to the next: a line is read on its own
// (the filter may show any of them alone).
namespace logview {

inline constexpr char16_t kEscape = 0x1B;

// The longest span one sequence may take out of a line: an unterminated or endless sequence
// ends there, and what follows shows as text.
inline constexpr qsizetype kMaxEscapeLength = 4096;
// SGR parameters read per sequence; the rest of a longer list is ignored.
inline constexpr int kMaxSgrParameters = 32;

[[nodiscard]] inline bool hasEscape(QStringView text) {
    return text.contains(QChar(kEscape));
}

// Past the escape sequence that starts with the ESC at `at`: after its final byte or its
// string's terminator; at the line's end, a character that cannot belong to it, or
// kMaxEscapeLength, whichever comes first. Never past a line feed, always past `at`.
[[nodiscard]] qsizetype escapeSequenceEnd(QStringView text, qsizetype at);

// A colour an SGR sequence names: the terminal default, one of the 256 indexed colours, or
// 24-bit.
struct AnsiColour {
    enum class Kind : quint8 { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    quint8 index = 0; // Indexed
    quint32 rgb = 0;  // Rgb: 0xRRGGBB

    friend bool operator==(const AnsiColour &, const AnsiColour &) = default;
};

struct AnsiStyle {
    AnsiColour foreground;
    AnsiColour background;
    bool bold = false;
    bool faint = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;

    [[nodiscard]] bool isPlain() const { return *this == AnsiStyle{}; }
    friend bool operator==(const AnsiStyle &, const AnsiStyle &) = default;
};

// A stretch of the text without escapes in one style other than the plain one.
struct AnsiRun {
    qsizetype start = 0;
    qsizetype length = 0;
    AnsiStyle style;

    friend bool operator==(const AnsiRun &, const AnsiRun &) = default;
};

struct AnsiLine {
    QString text;        // the line without escape sequences
    QList<AnsiRun> runs; // in text order, apart, none empty; plain text between them
};

// One line (no line feed in it) read: its text without escape sequences and the runs of its SGR
// styles. `limit` >= 0: reading stops once the text has that many characters (a drawn line's
// cut), so a line of megabytes costs what is drawn of it. A line without ESC is its own text.
[[nodiscard]] AnsiLine readAnsiLine(QStringView line, qsizetype limit = -1);

// `text` (any number of lines) without escape sequences; the same string, shared, when it holds
// no ESC.
[[nodiscard]] QString withoutEscapes(const QString &text);
[[nodiscard]] QStringList withoutEscapes(const QStringList &lines);

// The lines as fetched behind shown lines: `shown` are lines of `source` without their escapes,
// a part of them kept in order (newest first: in reverse order), as the level filter leaves
// them, possibly with lines after the last source line (which have no source). The source line
// of each shown line when it held an escape sequence, else an empty string; no list at all when
// the source holds no ESC. `keep` >= 0: a source line is kept only up to where its first `keep`
// characters without escapes end (what a drawn line needs of a line of megabytes).
[[nodiscard]] QStringList escapedSourceLines(const QStringList &shown,
                                             const QList<QStringView> &source, bool newestFirst,
                                             qsizetype keep = -1);

// How a style is drawn in the theme: "#RRGGBB" colours (empty: the log area's own), with
// reverse and faint applied (faint: halfway to the background). The sixteen basic colours are
// the theme's ANSI palette, shared with the terminal; the other indexed colours and 24-bit ones
// are as given.
struct AnsiLook {
    QString color;
    QString background;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const AnsiLook &, const AnsiLook &) = default;
};
[[nodiscard]] AnsiLook ansiLook(const AnsiStyle &style);
// "#RRGGBB" of an indexed colour (0–255).
[[nodiscard]] QString indexedColourHex(int index);

} // namespace logview
