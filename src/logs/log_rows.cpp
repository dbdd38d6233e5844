/*
 * Lays out the rows of merged logs and of the fields view, as text and as coloured runs.
 * mergedLogText pads each line's tag and time to fixed widths, and tagRun and mergedFieldsRow read
 * them back from those columns, so they need the width and tags the text was built with. fieldsRow
 * turns a structured line into runs, which mergedFieldsRow sets after the tag.
 */
#include "logs/log_rows.h"

#include "utils/theme.h"

#include <algorithm>
#include <iterator>

namespace logview {

// The part after the last dash: "web-7d9f-x2kqp" gives "x2kqp". A name without a dash, or ending
// in one, stays whole, so the tag is not empty unless the name is.
QString podTag(QStringView podName) {
    const qsizetype dash = podName.lastIndexOf(u'-');
    if (dash < 0 || dash + 1 == podName.size())
        return podName.toString();
    return podName.sliced(dash + 1).toString();
}

qsizetype tagFieldWidth(const QStringList &tags) {
    qsizetype longest = 0;
    for (const QString &tag : tags)
        longest = std::max(longest, tag.size());
    return longest + 3; // "[", "]" and the blank after
}

// The column where a line's own text begins; it must stay the same sum as prefixWidth in
// mergedLogText.
qsizetype mergedPrefixWidth(const QStringList &tags) {
    return tagFieldWidth(tags) + kTimeFieldWidth;
}

QString mergedLogText(const QList<MergedLogLine> &lines, const QStringList &tags) {
    const qsizetype tagWidth = tagFieldWidth(tags);
    const qsizetype prefixWidth = tagWidth + kTimeFieldWidth;
    qsizetype size = 0;
    for (const MergedLogLine &line : lines)
        size += prefixWidth + line.text.size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const MergedLogLine &line = lines[i];
        const QString tag = line.pod >= 0 && line.pod < tags.size() ? tags[line.pod] : QString();
        if (i > 0)
            text += u'\n';
        const qsizetype start = text.size();
        text += u'[' + tag + u']';
        // With a longest tag of 5 the field is 8 wide, so "[ab]" gets four blanks and the longest
        // tag one.
        text += QString(tagWidth - (text.size() - start), u' ');
        if (line.timeNs)
            text += kubeletTimeText(*line.timeNs);
        // A line without a time gets blanks for the whole time field, so its text still starts in
        // the common column.
        text += QString(prefixWidth - (text.size() - start), u' ');
        text += line.text;
    }
    return text;
}

QString podTagColour(qsizetype index) {
    constexpr qsizetype count = std::size(AppTheme::podTagColours);
    if (index < 0)
        return QString::fromLatin1(AppTheme::mutedText);
    return QString::fromLatin1(AppTheme::podTagColours[index % count]);
}

HighlightRun tagRun(QStringView line, qsizetype prefixWidth, const QStringList &tags) {
    // A line shorter than the field gives a shorter run instead of reading past its end.
    const qsizetype width = std::clamp<qsizetype>(prefixWidth - kTimeFieldWidth, 0, line.size());
    const QStringView field = line.first(width);
    qsizetype pod = -1;
    const qsizetype close = field.indexOf(u']');
    // A tag that is not in the list leaves -1, the muted colour; pods with equal tags share the
    // colour of the first.
    if (field.startsWith(u'[') && close > 0)
        pod = tags.indexOf(field.sliced(1, close - 1).toString());
    return HighlightRun{field.toString(), podTagColour(pod), true};
}

namespace {

void appendRun(FieldsRow &row, QString text, QString colour, bool bold) {
    // The blank goes into both the text and the runs, so that the runs joined together still spell
    // the row's text.
    if (!row.text.isEmpty()) {
        row.text += u' ';
        row.runs.append(HighlightRun{QStringLiteral(" "), QString(), false});
    }
    row.text += text;
    row.runs.append(HighlightRun{std::move(text), std::move(colour), bold});
}

} // namespace

FieldsRow fieldsRow(const StructuredLine &line) {
    FieldsRow row;
    if (line.time)
        appendRun(row, *line.time, QString::fromLatin1(AppTheme::accent), true);
    if (line.level)
        appendRun(row, *line.level, levelColour(line.levelKey), true);
    if (line.message)
        appendRun(row, *line.message, QString(), false);
    const QString dim = QString::fromLatin1(AppTheme::mutedText);
    for (const LogField &field : line.fields) {
        // Quotes keep an empty value visible and one with blanks in one piece: key="" and key="two
        // words", but key=1.
        const bool quote = field.value.isEmpty() || field.value.contains(u' ');
        appendRun(row, field.key + u'=' + (quote ? u'"' + field.value + u'"' : field.value), dim,
                  false);
    }
    return row;
}

FieldsRow mergedFieldsRow(QStringView line, qsizetype prefixWidth, StructuredLine record,
                          const QStringList &tags) {
    const HighlightRun tag = tagRun(line, prefixWidth, tags);
    // The record's own time wins; otherwise the time field after the tag fills in, unless it is
    // blank.
    if (!record.time) {
        const QStringView field =
            line.sliced(tag.text.size()); // the tag run is clamped to the line
        const QStringView time =
            field.first(std::min(kKubeletTimeTextLength, field.size())).trimmed();
        if (!time.isEmpty())
            record.time = time.toString();
    }
    FieldsRow fields = fieldsRow(record);
    // The tag's run already ends in its padding, so the fields follow without another blank.
    FieldsRow row{tag.text + fields.text, {tag}};
    row.runs += std::move(fields.runs);
    return row;
}

} // namespace logview
