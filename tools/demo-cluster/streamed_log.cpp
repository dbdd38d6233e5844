/*
 * Makes the lines of a long synthetic log from their numbers and sends them in bounded parts. The
 * pod's creation time, its line count and the server's start fix the spacing between lines, and
 * from it come both a line's time and the search for the first line at a given time. The sender
 * keeps its position in its own options: each call of sendPart() goes on from `from`, and the next
 * part waits for resume(). Since a line depends on nothing but the pod, the start and its index,
 * overlapping requests get identical text.
 */
#include "streamed_log.h"

#include "log_generator.h"

#include <algorithm>
#include <array>

namespace {

struct Entry {
    const char *level;
    const char *text;
};

// Mostly requests, as an API's log is; the levels spread so that any stretch shows each.
constexpr std::array entries{
    Entry{"INFO", "Handled request GET /api/v1/orders"},
    Entry{"INFO", "Handled request POST /api/v1/orders"},
    Entry{"DEBUG", "Cache lookup for session token"},
    Entry{"INFO", "Handled request GET /api/v1/items"},
    Entry{"WARN", "Slow upstream response from payments-svc"},
    Entry{"INFO", "Handled request GET /healthz"},
    Entry{"ERROR", "Upstream call to inventory-svc failed: connection reset"},
    Entry{"INFO", "Handled request PUT /api/v1/cart"},
};

// Ten days spread over 1,000,000 lines give 864,000,000 ns, a line every 0.864 s. The inner max
// avoids dividing by zero for a pod without lines; the outer one keeps the step at least 1, as
// firstLineFrom() divides by it.
qint64 stepNanos(const PodRecord &pod, const QDateTime &start) {
    const qint64 span = (start.toMSecsSinceEpoch() - pod.created.toMSecsSinceEpoch()) * 1'000'000;
    return std::max<qint64>(1, span / std::max<qint64>(pod.streamedLogLines, 1));
}

// Fills from the right with leading zeros and drops digits that do not fit: 42 at width 4 gives
// "0042", 12345 gives "2345". The value must not be negative and the width at most 20, the size of
// the buffer.
void appendDigits(QByteArray &out, qint64 value, int width) {
    char digits[20];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

// "2026-01-05T08:30:00.123456789Z": the date from Qt once per call, the rest by hand (a
// million lines are made per whole log).
void appendTime(QByteArray &out, qint64 nanos) {
    const qint64 msecs = nanos / 1'000'000;
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).date();
    appendDigits(out, date.year(), 4);
    out.append('-');
    appendDigits(out, date.month(), 2);
    out.append('-');
    appendDigits(out, date.day(), 2);
    out.append('T');
    // Nanoseconds since midnight UTC. For 30,600.123456789 s the divisions below give hour 8,
    // minute 510 % 60 = 30, second 0 and the fraction 123456789.
    const qint64 ofDay = nanos % (86'400LL * 1'000'000'000);
    appendDigits(out, ofDay / 3'600'000'000'000, 2);
    out.append(':');
    appendDigits(out, ofDay / 60'000'000'000 % 60, 2);
    out.append(':');
    appendDigits(out, ofDay / 1'000'000'000 % 60, 2);
    out.append('.');
    appendDigits(out, ofDay % 1'000'000'000, 9);
    out.append('Z');
}

} // namespace

namespace streamedlog {

qint64 lineNanos(const PodRecord &pod, const QDateTime &start, qint64 index) {
    return pod.created.toMSecsSinceEpoch() * 1'000'000 + index * stepNanos(pod, start);
}

qint64 firstLineFrom(const PodRecord &pod, const QDateTime &start, qint64 nanos) {
    const qint64 base = pod.created.toMSecsSinceEpoch() * 1'000'000;
    if (nanos <= base)
        return 0;
    const qint64 step = stepNanos(pod, start);
    const qint64 index = (nanos - base + step - 1) / step;
    return std::min(index, pod.streamedLogLines);
}

void appendLine(QByteArray &out, const PodRecord &pod, const QDateTime &start, qint64 index) {
    const Entry &entry = entries[std::size_t(index) % entries.size()];
    appendTime(out, lineNanos(pod, start, index));
    out.append(' ').append(entry.level).append(' ').append(entry.text);
    out.append(" seq=");
    appendDigits(out, index, 7);
    out.append(" request_id=");
    // The product is taken unsigned, where wrapping is well defined, and the remainder always fits
    // the 12 digits.
    appendDigits(out, (quint64(index) * 2654435761u) % 1'000'000'000'000ULL, 12);
    out.append(" shard=");
    appendDigits(out, index % 16, 2);
    out.append(" duration_ms=");
    appendDigits(out, (index * 7919) % 2000, 4);
    out.append(" user=u");
    appendDigits(out, (index * 31) % 10000, 4);
    out.append('\n');
}

} // namespace streamedlog

StreamedLogSender::StreamedLogSender(PodRecord pod, QDateTime start, Options options)
    : m_pod(std::move(pod)), m_start(std::move(start)), m_options(options) {}

void StreamedLogSender::sendPart() {
    if (m_done)
        return;
    QByteArray part;
    part.reserve(kPartBytes + 512);
    // The size is tested before a line is added, so a part can run past kPartBytes by one line;
    // the extra 512 reserved bytes leave room for that.
    while (m_options.from < m_options.to && part.size() < kPartBytes) {
        const qsizetype before = part.size();
        if (m_options.timestamps) {
            part.append(rfc3339Nano(streamedlog::lineNanos(m_pod, m_start, m_options.from)));
            part.append(' ');
        }
        streamedlog::appendLine(part, m_pod, m_start, m_options.from);
        ++m_options.from;
        // The byte limit counts timestamps too and may cut in the middle of a line. Moving `from`
        // to `to` ends the loop and marks the whole range as sent.
        if (m_options.bytesLeft && part.size() >= *m_options.bytesLeft) {
            part.truncate(qsizetype(*m_options.bytesLeft));
            m_options.from = m_options.to;
            Q_UNUSED(before)
        }
    }
    // The limit spans all parts: with 300,000 bytes allowed and a first part of 262,200, the next
    // part is cut at 37,800.
    if (m_options.bytesLeft)
        *m_options.bytesLeft -= part.size();
    write(part);
    if (m_options.from < m_options.to)
        return; // the rest once the client has read this
    // From here a further resume() writes nothing, which matters when a followed log stays open.
    m_done = true;
    // A cut log's follow ends there, as the kubelet's does.
    const bool cut = m_options.bytesLeft && *m_options.bytesLeft <= 0;
    if (!m_options.follow || cut)
        finish();
}
