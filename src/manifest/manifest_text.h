#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A pod's manifest (kubectl's YAML) or description, read for display: its lines, the styled
// spans of each, and the blocks that start folded (managedFields). Pure text work, no GUI.
namespace manifest {

enum class SpanKind : quint8 { Key, String, Number, Keyword, Comment, Punctuation };

struct Span {
    int start = 0;
    int length = 0;
    SpanKind kind = SpanKind::Key;
    friend bool operator==(const Span &, const Span &) = default;
};

// A block of lines that can be folded under its first line: lines [first + 1, last].
struct Fold {
    int first = 0;
    int last = 0;
    friend bool operator==(const Fold &, const Fold &) = default;
};

// The spans of YAML lines as kubectl writes them (block style: keys, "- " items, plain, quoted
// and block scalars, comments). The state carries a block scalar ("|", ">") across lines.
class YamlHighlighter {
public:
    [[nodiscard]] QList<Span> line(QStringView text);

private:
    // The indentation of the key whose block scalar continues, -1 when none.
    int m_blockIndent = -1;
};

// The spans of `kubectl describe` lines: the "Field:" heads.
[[nodiscard]] QList<Span> describeSpans(QStringView text);

// Lines longer than this are cut for display (a manifest's annotation can hold megabytes).
constexpr int kMaxLineChars = 10000;

// The lines of a text: split at \n (a \r before it dropped), the last empty line left out.
[[nodiscard]] QStringList splitLines(const QString &text);

// The "managedFields:" blocks of a YAML manifest: the key's line and what is indented under it
// (kubectl writes a list's items at the key's own indentation, "- " first).
[[nodiscard]] QList<Fold> managedFieldsFolds(const QStringList &lines);

} // namespace manifest
