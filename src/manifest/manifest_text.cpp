#include "manifest/manifest_text.h"

#include <QRegularExpression>

namespace manifest {

namespace {

int indentOf(QStringView text) {
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

bool isKeyword(QStringView value) {
    static const QStringList words{QStringLiteral("true"), QStringLiteral("false"),
                                   QStringLiteral("null"), QStringLiteral("~"),
                                   QStringLiteral("True"), QStringLiteral("False"),
                                   QStringLiteral("TRUE"), QStringLiteral("FALSE"),
                                   QStringLiteral("Null"), QStringLiteral("NULL")};
    for (const QString &word : words)
        if (value == word)
            return true;
    return false;
}

bool isNumber(QStringView value) {
    static const QRegularExpression number(QStringLiteral(
        R"(^[-+]?(?:0|[1-9][0-9_]*)(?:\.[0-9_]*)?(?:[eE][-+]?[0-9]+)?$|^[-+]?\.[0-9]+$|^0x[0-9a-fA-F]+$)"));
    return number.match(value).hasMatch();
}

// The end of a quoted scalar that opens at `open` (the index after its closing quote, or the
// line's end when it does not close on this line).
int quotedEnd(QStringView text, int open) {
    const QChar quote = text[open];
    int i = open + 1;
    while (i < text.size()) {
        if (quote == u'"' && text[i] == u'\\') {
            i += 2;
            continue;
        }
        if (text[i] == quote) {
            // In single quotes, '' is a quote inside the scalar.
            if (quote == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return int(text.size());
}

// Where a plain scalar's comment starts (" #"), or -1.
int commentStart(QStringView text, int from) {
    for (int i = from; i < text.size(); ++i)
        if (text[i] == u'#' && (i == 0 || text[i - 1] == u' ' || text[i - 1] == u'\t'))
            return i;
    return -1;
}

// The spans of a value that starts at `from`; its text runs to the line's end.
void valueSpans(QStringView text, int from, QList<Span> &spans) {
    int start = from;
    while (start < text.size() && text[start] == u' ')
        ++start;
    if (start >= text.size())
        return;
    const QChar first = text[start];
    if (first == u'#') {
        spans.append({start, int(text.size()) - start, SpanKind::Comment});
        return;
    }
    if (first == u'"' || first == u'\'') {
        const int end = quotedEnd(text, start);
        spans.append({start, end - start, SpanKind::String});
        const int comment = commentStart(text, end);
        if (comment >= 0)
            spans.append({comment, int(text.size()) - comment, SpanKind::Comment});
        return;
    }
    if (first == u'{' || first == u'[') {
        // kubectl writes only empty flow collections; another one is one string.
        const QStringView rest = text.mid(start);
        const bool empty =
            rest.startsWith(QLatin1String("{}")) || rest.startsWith(QLatin1String("[]"));
        spans.append({start, empty ? 2 : int(text.size()) - start,
                      empty ? SpanKind::Punctuation : SpanKind::String});
        return;
    }
    if (first == u'|' || first == u'>' || first == u'&' || first == u'*') {
        // Block indicators, anchors and aliases.
        int end = start + 1;
        while (end < text.size() && text[end] != u' ')
            ++end;
        spans.append({start, end - start, SpanKind::Punctuation});
        const int comment = commentStart(text, end);
        if (comment >= 0)
            spans.append({comment, int(text.size()) - comment, SpanKind::Comment});
        return;
    }
    const int comment = commentStart(text, start);
    int end = comment >= 0 ? comment : int(text.size());
    while (end > start && text[end - 1] == u' ')
        --end;
    const QStringView value = text.mid(start, end - start);
    const SpanKind kind = isKeyword(value)  ? SpanKind::Keyword
                          : isNumber(value) ? SpanKind::Number
                                            : SpanKind::String;
    spans.append({start, end - start, kind});
    if (comment >= 0)
        spans.append({comment, int(text.size()) - comment, SpanKind::Comment});
}

// Where a mapping key at `from` ends (the index of its ':'), or -1 when the text there is not
// a key: a plain or quoted scalar followed by ':' and a blank or the line's end.
int keyEnd(QStringView text, int from) {
    if (from >= text.size())
        return -1;
    int i = from;
    if (text[i] == u'"' || text[i] == u'\'') {
        i = quotedEnd(text, i);
        return i < text.size() && text[i] == u':' && (i + 1 == text.size() || text[i + 1] == u' ')
                   ? i
                   : -1;
    }
    if (text[i] == u'#' || text[i] == u'|' || text[i] == u'>')
        return -1;
    for (; i < text.size(); ++i) {
        if (text[i] == u':' && (i + 1 == text.size() || text[i + 1] == u' '))
            return i > from ? i : -1;
        if (text[i] == u'#' && i > from && text[i - 1] == u' ')
            return -1;
    }
    return -1;
}

bool opensBlockScalar(QStringView text, int colon) {
    int i = colon + 1;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i >= text.size() || (text[i] != u'|' && text[i] != u'>'))
        return false;
    // "|", "|-", "|+", ">2-" and the like, then at most a comment.
    ++i;
    while (i < text.size() && (text[i] == u'-' || text[i] == u'+' || text[i].isDigit()))
        ++i;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i == text.size() || text[i] == u'#';
}

} // namespace

QList<Span> YamlHighlighter::line(QStringView text) {
    text = text.left(kMaxLineChars);
    QList<Span> spans;
    const int indent = indentOf(text);
    if (m_blockIndent >= 0) {
        // A block scalar's lines are indented deeper than its key; blank lines belong to it.
        if (indent == text.size() || indent > m_blockIndent) {
            if (indent < text.size())
                spans.append({indent, int(text.size()) - indent, SpanKind::String});
            return spans;
        }
        m_blockIndent = -1;
    }
    int i = indent;
    if (i < text.size() && text[i] == u'#') {
        spans.append({i, int(text.size()) - i, SpanKind::Comment});
        return spans;
    }
    // "- " items, as many as stand in a row ("- - a").
    int keyIndent = indent;
    while (i < text.size() && text[i] == u'-' && (i + 1 == text.size() || text[i + 1] == u' ')) {
        spans.append({i, 1, SpanKind::Punctuation});
        i += 2;
        while (i < text.size() && text[i] == u' ')
            ++i;
        keyIndent = i;
    }
    if (i >= text.size())
        return spans;
    const int colon = keyEnd(text, i);
    if (colon < 0) {
        valueSpans(text, i, spans);
        return spans;
    }
    spans.append({i, colon - i, SpanKind::Key});
    spans.append({colon, 1, SpanKind::Punctuation});
    if (opensBlockScalar(text, colon))
        m_blockIndent = keyIndent;
    valueSpans(text, colon + 1, spans);
    return spans;
}

QList<Span> describeSpans(QStringView text) {
    text = text.left(kMaxLineChars);
    const int indent = indentOf(text);
    // "Field:" with its value after blanks, or "Section:" alone; a table's rows have no colon
    // right after their first word run.
    int i = indent;
    while (i < text.size() && text[i] != u':' &&
           !(text[i] == u' ' && i + 1 < text.size() && text[i + 1] == u' '))
        ++i;
    if (i >= text.size() || text[i] != u':' || i == indent)
        return {};
    if (i + 1 < text.size() && text[i + 1] != u' ')
        return {}; // "http://…", "10.0.0.1:80"
    return {Span{indent, i + 1 - indent, SpanKind::Key}};
}

QStringList splitLines(const QString &text) {
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

QList<Fold> managedFieldsFolds(const QStringList &lines) {
    QList<Fold> folds;
    for (int first = 0; first < lines.size(); ++first) {
        const QStringView line = lines[first];
        const int indent = indentOf(line);
        const QStringView rest = line.mid(indent);
        if (rest != QLatin1String("managedFields:"))
            continue;
        int last = first;
        for (int next = first + 1; next < lines.size(); ++next) {
            const QStringView candidate = lines[next];
            const int nextIndent = indentOf(candidate);
            const bool blank = nextIndent == candidate.size();
            const bool item =
                nextIndent == indent && candidate.mid(nextIndent).startsWith(QLatin1String("- "));
            if (!blank && nextIndent <= indent && !item)
                break;
            last = next;
        }
        if (last > first)
            folds.append({first, last});
        first = last;
    }
    return folds;
}

} // namespace manifest
