#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// The one reader of written dates and times: RFC 3339 as the API server and the kubelet write
// it ("2026-12-16T11:00:00.123456789Z", "…+02:00"), and the near forms that logs use (a blank in
// place of the "T", no zone, a zone without colon, a decimal comma). Listings, events, the merged
// logs and the timeline all read through it.
namespace rfc3339 {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
[[nodiscard]] qint64 daysFromCivil(int year, int month, int day);
void civilFromDays(qint64 days, int &year, int &month, int &day);
[[nodiscard]] bool validDate(int year, int month, int day);

struct Form {
    bool blankSeparator = false; // a blank may stand for the "T"
    bool zoneRequired = true;    // without a zone the text is not a time
};

struct Reading {
    qint64 wallSeconds = 0;           // the written date and time as if UTC, since 1970
    qint32 nanos = 0;                 // the fraction (digits past the ninth are dropped)
    std::optional<int> offsetSeconds; // the written zone ("Z" is 0); none when it names none
    qsizetype length = 0;             // characters read from the text's start

    // Since 1970 in UTC; a time without zone is taken as UTC.
    [[nodiscard]] qint64 utcSeconds() const { return wallSeconds - offsetSeconds.value_or(0); }
};

// The date and time at the start of `text` (what follows is not looked at), or none when the
// text does not start with one: "YYYY-MM-DDTHH:MM:SS", an optional fraction of at least one
// digit (after "." or ","), then "Z" or "+HH:MM", "+HHMM", "+HH" (or "-"). Dates are checked
// against the calendar; a leap second (":60") is let through. When the zone is not required, a
// sign that starts no zone ends the reading before it, as a time without zone.
[[nodiscard]] std::optional<Reading> read(QStringView text, Form form = {});

} // namespace rfc3339
