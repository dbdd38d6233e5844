#pragma once

#include "services/kubectl_service.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How far back a log fetch reaches: the last N lines (1,000 unless older lines were asked for),
// a stretch of recent time, everything from a chosen start, or the whole log. The byte bound of
// a fetch holds for every range.
struct LogRange {
    enum class Kind { Tail, Since, SinceTime, Whole };

    Kind kind = Kind::Tail;
    int tailLines = kDefaultTail; // Tail
    QString since;                // Since: a kubectl duration ("5m", "1h", "24h")
    QDateTime sinceTime;          // SinceTime: UTC, whole seconds

    static constexpr int kDefaultTail = 1000;

    [[nodiscard]] static LogRange lastLines(int lines);
    [[nodiscard]] static LogRange lastStretch(const QString &duration);
    [[nodiscard]] static LogRange from(const QDateTime &start);
    [[nodiscard]] static LogRange whole();

    // The choices the menu offers by key ("tail", "5m", "1h", "24h", "whole"); none for any
    // other key.
    [[nodiscard]] static std::optional<LogRange> ofKey(const QString &key);
    // The key of the menu item that shows this range checked ("since" for a start time, "tail"
    // for any line count).
    [[nodiscard]] QString key() const;
    // What the header shows: "Last 1,000 lines", "Last hour", "Since 2026-01-05 08:30:00",
    // "Whole log".
    [[nodiscard]] QString label() const;

    // The range's arguments laid into a fetch's options (the tail a follow starts with is
    // followTail's). The default range leaves the options as they are.
    void applyTo(LogOptions &options) const;
    // The lines a follow begins with: the range's own count up to `cap`; a time range's lines
    // from its start, the newest `cap` of them; after the whole log, the usual tail.
    void applyToFollow(LogOptions &options, int cap) const;

    // "Load older lines": 1,000 → 10,000 → 100,000 → the whole log; none once there.
    [[nodiscard]] std::optional<LogRange> older() const;

    // The start typed into "Since…": "2026-01-05 08:30" or with seconds (local time), or
    // RFC 3339 with its offset ("2026-01-05T08:30:00Z"). Why it is not a start before `now`,
    // or nothing; `start` gets it in UTC, whole seconds.
    [[nodiscard]] static std::optional<QString>
    startProblem(const QString &text, const QDateTime &now, QDateTime *start = nullptr);

    friend bool operator==(const LogRange &, const LogRange &) = default;
};

// A size while it is read: "840 bytes", "12.5 KB", "3.2 MB".
[[nodiscard]] QString readSizeText(qint64 bytes);
