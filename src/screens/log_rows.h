#pragma once

#include "screens/log_filter.h"
#include "screens/log_merge.h"
#include "screens/log_structured.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How the log area draws a row beyond the highlighter: the pod tag that leads each line of a
// workload's merged logs, and the fields view of a JSON or logfmt line.
namespace logview {

// The short tag of a pod: the last dash-separated part of its name ("web-6d8b4f7c95-x7k2p" →
// "x7k2p", "db-0" → "0"); the whole name when it has no dash.
[[nodiscard]] QString podTag(QStringView podName);

// The width of the tag field that leads every merged line: "[tag]" padded with blanks to the
// longest tag, then one blank.
[[nodiscard]] qsizetype tagFieldWidth(const QStringList &tags);

// The merged lines as one text, each led by its pod's tag field (`tags` by pod index); a failed
// pod's line reads "[tag] Error: …".
[[nodiscard]] QString mergedLogText(const QList<MergedLogLine> &lines, const QStringList &tags);

// The colour of the pod at `index` of the merged view: the theme's tag colours in turn.
[[nodiscard]] QString podTagColour(qsizetype index);

// The run of the tag field at the start of `line` (width `width`), coloured as its pod; the
// field's text is kept whole so the runs still add up to the line.
[[nodiscard]] HighlightRun tagRun(QStringView line, qsizetype width, const QStringList &tags);

// A structured line in the fields view: its text and the runs that make it up (time as the
// highlighter's timestamps, level as its level words, the message plain, then the other keys
// dimmed as key=value in the line's order, values with blanks quoted).
struct FieldsRow {
    QString text;
    QList<HighlightRun> runs;
};
[[nodiscard]] FieldsRow fieldsRow(const StructuredLine &line);

} // namespace logview
