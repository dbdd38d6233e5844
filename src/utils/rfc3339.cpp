/*
 * Reads a date and time from the start of a text and converts calendar dates to day counts and
 * back. read() checks the fixed columns up to the seconds first, then moves a position over the
 * optional fraction and zone. The helpers check the text's bounds themselves, so a short text
 * fails the reading instead of being read past its end.
 */
#include "utils/rfc3339.h"

namespace rfc3339 {

namespace {

// The value of `count` ASCII digits at `at`, or -1.
int digits(QStringView text, qsizetype at, qsizetype count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype at, char16_t c) {
    return at < text.size() && text[at].unicode() == c;
}

// C++ division rounds towards zero, but a day before the first era belongs to era -1: -1 / 146097
// must give -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

struct Zone {
    int offsetSeconds;
    qsizetype length;
};

// "+hh:mm", "+hhmm" (ISO 8601's basic form, as some encoders write it) or "+hh" at `at`, with
// "-" for zones west of UTC.
std::optional<Zone> numericZone(QStringView text, qsizetype at) {
    if (!charAt(text, at, u'+') && !charAt(text, at, u'-'))
        return std::nullopt;
    const int sign = text[at] == u'-' ? -1 : 1;
    const int hours = digits(text, at + 1, 2);
    if (hours < 0 || hours > 23)
        return std::nullopt;
    // The colon moves the minutes by one: "+05:30" and "+0530" both give 19800 seconds, with
    // lengths 6 and 5.
    const bool colon = charAt(text, at + 3, u':');
    const int minutes = digits(text, at + (colon ? 4 : 3), 2);
    if (minutes < 0) {
        // Hours alone, when nothing that could be half of a zone follows.
        if (colon || digits(text, at + 3, 1) >= 0)
            return std::nullopt;
        return Zone{sign * hours * 3600, 3};
    }
    // A further digit means this is no zone: "+02000" is refused, not read as "+0200" with a rest.
    if (minutes > 59 || digits(text, at + (colon ? 6 : 5), 1) >= 0)
        return std::nullopt;
    return Zone{sign * (hours * 60 + minutes) * 60, colon ? 6 : 5};
}

} // namespace

// Years are counted from March, which puts a leap day at the year's end. 1970-01-01 becomes day
// 306 of year 1969, 719468 days in, hence the constant. The date is not checked here; see
// validDate().
qint64 daysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, int &year, int &month, int &day) {
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    // Takes the leap days out so that 365 divides evenly. On an era's last day, 146096, this gives
    // 145999 / 365 = 399; without the last term it would be 400.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool validDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, as it indexes the table.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

std::optional<Reading> read(QStringView text, Form form) {
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2),
              second = digits(text, 17, 2);
    const bool separator =
        charAt(text, 10, u'T') || (form.blankSeparator && text.size() > 10 && text[10].isSpace());
    if (year < 0 || !validDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || !separator || !charAt(text, 4, u'-') ||
        !charAt(text, 7, u'-') || !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return std::nullopt;
    Reading reading;
    qsizetype at = 19;
    // ISO 8601's decimal comma as well: Python's logging writes "10:00:00,123".
    if ((charAt(text, at, u'.') || charAt(text, at, u',')) && digits(text, at + 1, 1) >= 0) {
        ++at;
        int places = 0;
        for (; at < text.size() && text[at].unicode() >= u'0' && text[at].unicode() <= u'9'; ++at) {
            // Digits past the ninth are still stepped over, so that the zone after them is found.
            if (places < 9) {
                reading.nanos = reading.nanos * 10 + (text[at].unicode() - u'0');
                ++places;
            }
        }
        // Scales a short fraction to nanoseconds: ".123" is 123 after three places, then
        // 123000000.
        for (; places < 9; ++places)
            reading.nanos *= 10;
    }
    if (charAt(text, at, u'Z')) {
        reading.offsetSeconds = 0;
        ++at;
    } else if (const std::optional<Zone> zone = numericZone(text, at)) {
        reading.offsetSeconds = zone->offsetSeconds;
        at += zone->length;
    } else if (form.zoneRequired) {
        return std::nullopt;
    }
    // The zone is left out here and subtracted in utcSeconds(). A second of 60 runs into the next
    // minute.
    reading.wallSeconds =
        ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second;
    reading.length = at;
    return reading;
}

} // namespace rfc3339
