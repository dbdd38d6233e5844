/*
 * Turns a choice of how far back to read a log into a LogRange, and a LogRange into menu keys,
 * header text and kubectl options. The factories set `kind` and the field that goes with it; the
 * later methods switch on `kind` and read that field alone. A menu key comes in through ofKey(), a
 * typed start through startProblem(), whose UTC result suits from(). applyTo() then adjusts
 * options the caller has already filled, so its order after the caller's defaults matters.
 */
#include "services/log_range.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// `key` is both the menu's key and the duration passed on as `since`, so a new entry needs a
// duration kubectl can read.
struct Stretch {
    const char *key;
    const char *label;
};
// kubectl's durations, with what the menu calls them.
constexpr Stretch kStretches[] = {
    {"5m", "Last 5 minutes"},
    {"1h", "Last hour"},
    {"24h", "Last 24 hours"},
};

// The fixed English locale gives "1,000" whatever the system's locale is.
QString grouped(qint64 number) {
    return QLocale(QLocale::English).toString(number);
}

} // namespace

LogRange LogRange::lastLines(int lines) {
    LogRange range;
    range.tailLines = lines;
    return range;
}

LogRange LogRange::lastStretch(const QString &duration) {
    LogRange range;
    range.kind = Kind::Since;
    range.since = duration;
    return range;
}

LogRange LogRange::from(const QDateTime &start) {
    LogRange range;
    range.kind = Kind::SinceTime;
    range.sinceTime = start.toUTC();
    return range;
}

LogRange LogRange::whole() {
    LogRange range;
    range.kind = Kind::Whole;
    return range;
}

// Not a full inverse of key(): "since" gives nothing, as the key carries no start time, and "tail"
// gives the default count even if the key came from a 10,000-line range.
std::optional<LogRange> LogRange::ofKey(const QString &key) {
    if (key == u"tail")
        return LogRange();
    if (key == u"whole")
        return whole();
    for (const Stretch &stretch : kStretches) {
        if (key == QLatin1String(stretch.key))
            return lastStretch(key);
    }
    return std::nullopt;
}

QString LogRange::key() const {
    switch (kind) {
    case Kind::Tail:
        return QStringLiteral("tail");
    case Kind::Since:
        return since;
    case Kind::SinceTime:
        return QStringLiteral("since");
    case Kind::Whole:
        break;
    }
    return QStringLiteral("whole");
}

QString LogRange::label() const {
    switch (kind) {
    case Kind::Tail:
        return QStringLiteral("Last %1 lines").arg(grouped(tailLines));
    case Kind::Since:
        for (const Stretch &stretch : kStretches) {
            if (since == QLatin1String(stretch.key))
                return QString::fromLatin1(stretch.label);
        }
        // A duration outside the table shows as it is: "2h" gives "Last 2h".
        return QStringLiteral("Last ") + since;
    case Kind::SinceTime:
        return QStringLiteral("Since ") +
               sinceTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Whole:
        break;
    }
    return QStringLiteral("Whole log");
}

void LogRange::applyTo(LogOptions &options) const {
    switch (kind) {
    case Kind::Tail:
        // The usual count keeps whatever tail the caller gives (a plain fetch's "--tail 1000").
        if (tailLines != kDefaultTail)
            options.tailLines = tailLines;
        break;
    case Kind::Since:
        // WorkloadLogFetcher::optionsFor() sets a tail of 1,000 first; left in place, it would cut
        // a busy hour to its last 1,000 lines.
        options.tailLines.reset();
        options.since = since;
        break;
    case Kind::SinceTime:
        options.tailLines.reset();
        options.sinceTime = sinceTime.toUTC().toString(Qt::ISODate);
        break;
    case Kind::Whole:
        // kubectl takes a tail of -1 as all lines.
        options.tailLines = -1;
        break;
    }
}

void LogRange::applyToFollow(LogOptions &options, int cap) const {
    switch (kind) {
    case Kind::Tail:
        // A negative count means no limit, so it becomes `cap`; a bare std::min(-1, cap) would
        // pick -1 and let the whole log through.
        if (tailLines != kDefaultTail)
            options.tailLines = std::min(tailLines < 0 ? cap : tailLines, cap);
        break;
    case Kind::Since:
        options.since = since;
        options.tailLines = cap;
        break;
    case Kind::SinceTime:
        options.sinceTime = sinceTime.toUTC().toString(Qt::ISODate);
        options.tailLines = cap;
        break;
    case Kind::Whole:
        break; // from the newest lines on, as after the usual fetch
    }
}

std::optional<LogRange> LogRange::older() const {
    if (kind != Kind::Tail || tailLines < 0)
        return std::nullopt;
    // The bounds are strict, so 10,000 moves on to 100,000, and an in-between count such as 2,500
    // goes to 10,000.
    if (tailLines < 10'000)
        return lastLines(10'000);
    if (tailLines < 100'000)
        return lastLines(100'000);
    return whole();
}

std::optional<QString> LogRange::startProblem(const QString &text, const QDateTime &now,
                                              QDateTime *start) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Start time is required");
    QDateTime parsed;
    // With an offset ("Z", "+02:00"): RFC 3339. Without: the local time as typed.
    static const QRegularExpression withOffset(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?"
                       "([Zz]|[+-]\\d{2}:\\d{2})$"));
    static const QRegularExpression local(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}(:\\d{2})?$"));
    // The patterns check only the shape; "2026-13-05 08:30" matches and is turned down by
    // isValid() below.
    if (withOffset.match(trimmed).hasMatch()) {
        QString iso = trimmed;
        // The date fills indexes 0 to 9, so index 10 is the separator, which may be a space or
        // "t".
        iso[10] = u'T';
        if (iso.endsWith(u'z'))
            iso.back() = u'Z';
        parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    } else if (local.match(trimmed).hasMatch()) {
        QString iso = trimmed;
        iso[10] = u'T';
        parsed = QDateTime::fromString(iso, Qt::ISODate);
        if (parsed.isValid())
            parsed.setTimeSpec(Qt::LocalTime);
    }
    if (!parsed.isValid())
        return QStringLiteral("Enter a time as 2026-01-05 08:30 or 2026-01-05T08:30:00Z");
    parsed = parsed.toUTC();
    // Cut before the comparison: 08:30:00.900 typed at 08:30:00.500 becomes 08:30:00 and passes.
    parsed.setTime(QTime(parsed.time().hour(), parsed.time().minute(), parsed.time().second()));
    if (parsed > now)
        return QStringLiteral("The start time is in the future");
    // Written only on success, so a refused text leaves the caller's value alone.
    if (start)
        *start = parsed;
    return std::nullopt;
}

QString readSizeText(qint64 bytes) {
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = 1024 * kilobyte;
    if (bytes < kilobyte)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < megabyte)
        return QStringLiteral("%1 KB").arg(double(bytes) / double(kilobyte), 0, 'f', 1);
    // MB is the largest unit: 2 GB reads "2048.0 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / double(megabyte), 0, 'f', 1);
}
