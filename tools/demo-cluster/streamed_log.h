#pragma once

#include "cluster_state.h"
#include "http_server.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// A log of a million lines (some 150 MB) over the days from the pod's creation to the server's
// start, for the ranges of the log viewer: never held whole, each line is made from its number
// when it is sent. Line i is written at streamedLineNanos(i), the lines evenly spaced.
namespace streamedlog {

[[nodiscard]] qint64 lineNanos(const PodRecord &pod, const QDateTime &start, qint64 index);
// The first line written at or after `nanos` (pod.streamedLogLines when there is none).
[[nodiscard]] qint64 firstLineFrom(const PodRecord &pod, const QDateTime &start, qint64 nanos);
// Line `index` as the container wrote it, ended by "\n".
void appendLine(QByteArray &out, const PodRecord &pod, const QDateTime &start, qint64 index);

} // namespace streamedlog

// Lines [from, to) of a streamed log, a part at a time as the client reads them, cut at
// `bytesLeft` (limitBytes). Followed, it then waits as the kubelet does for a quiet container,
// until the client goes away.
class StreamedLogSender : public HttpStream {
    Q_OBJECT

public:
    struct Options {
        qint64 from = 0;
        qint64 to = 0;
        bool timestamps = false;
        bool follow = false;
        std::optional<qint64> bytesLeft;
    };
    StreamedLogSender(PodRecord pod, QDateTime start, Options options);

    void start() override { sendPart(); }
    void resume() override { sendPart(); }

    static constexpr qsizetype kPartBytes = 256 * 1024;

private:
    void sendPart();

    PodRecord m_pod;
    QDateTime m_start;
    Options m_options;
    bool m_done = false;
};
