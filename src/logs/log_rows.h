#pragma once

#include "logs/log_filter.h"
#include "logs/log_merge.h"
#include "logs/log_structured.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How the log area draws a row beyond the highlighter: the pod tag and time that lead each line
// of a workload's merged logs, and the fields view of a JSON or logfmt line.
namespace logview {

// The short tag of a pod: the last dash-separated part of its name ("web-6d8b4f7c95-x7k2p" →
// "x7k2p", "db-0" → "0"); the whole name when it has no dash.
[[nodiscard]] QString podTag(QStringView podName);

// Every line of a workload's merged logs starts with a prefix of two fields, then the pod's text.
// The tag field: "[tag]" padded with blanks to the longest tag, then one blank.
[[nodiscard]] qsizetype tagFieldWidth(const QStringList &tags);
// The time field: the line's kubelet time (kubeletTimeText) and one blank; blanks for a line
// without one, the failed fetch's line included.
inline constexpr qsizetype kTimeFieldWidth = kKubeletTimeTextLength + 1;
// Both fields: where the pod's text begins on every merged line.
[[nodiscard]] qsizetype mergedPrefixWidth(const QStringList &tags);

// The merged lines as one text, each led by its pod's tag field (`tags` by pod index) and its
// time field: "[x7k2p] 2026-12-16T11:00:00.123Z text"; a failed pod's line reads
// "[tag]" and blanks, then "Error: …".
[[nodiscard]] QString mergedLogText(const QList<MergedLogLine> &lines, const QStringList &tags);

// The colour of the pod at `index` of the merged view: the theme's tag colours in turn.
[[nodiscard]] QString podTagColour(qsizetype index);

// The run of the tag field at the start of a merged line whose prefix is `prefixWidth` wide,
// coloured as its pod; the field's text is kept whole so the runs still add up to the line. The
// time field after it is left to the highlighter, which colours it as a timestamp.
[[nodiscard]] HighlightRun tagRun(QStringView line, qsizetype prefixWidth, const QStringList &tags);

// A structured line in the fields view: its text and the runs that make it up (time as the
// highlighter's timestamps, level as its level words, the message plain, then the other keys
// dimmed as key=value in the line's order, values with blanks quoted).
struct FieldsRow {
    QString text;
    QList<HighlightRun> runs;
};
[[nodiscard]] FieldsRow fieldsRow(const StructuredLine &line);

// A merged line in the fields view: its tag run, then the fields of `record` (the line after its
// prefix, read as a record). A record without a time of its own shows the line's kubelet time in
// its place, so the row shows one time either way.
[[nodiscard]] FieldsRow mergedFieldsRow(QStringView line, qsizetype prefixWidth,
                                        StructuredLine record, const QStringList &tags);

} // namespace logview
