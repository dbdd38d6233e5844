#pragma once

#include "models/kubernetes_resource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// What a watch on a list sends: one JSON object a line, {"type": …, "object": …}.
struct WatchEvent {
    enum class Type { Added, Modified, Deleted, Bookmark, Error };
    Type type = Type::Error;
    // The object that changed (added, modified, deleted); nothing for a bookmark or an error.
    std::variant<std::monostate, Pod, Namespace> object;
    // How far the watch has seen: the object's or the bookmark's version; empty for an error.
    QString resourceVersion;
    // An error's Status: its code (410 when the version asked for is too old), reason, message.
    int code = 0;
    QString reason;
    QString message;
};

// The kind of object a watch follows.
enum class WatchedKind { Pods, Namespaces };

// One line of a watch; nothing for a line that is not an event of `kind` (the cause in
// *problem). An added, modified or deleted object is read as a listing reads its items (pods
// aged at `now`); an object that fails that reading makes the line fail.
[[nodiscard]] std::optional<WatchEvent> readWatchEvent(QByteArrayView line, WatchedKind kind,
                                                       const QDateTime &now,
                                                       QString *problem = nullptr);

// The events of several lines, in their order, and the lines that were not events.
struct WatchBatch {
    QList<WatchEvent> events;
    qsizetype malformed = 0;
    QString firstProblem; // the first malformed line's cause
};
[[nodiscard]] WatchBatch readWatchEvents(const QList<QByteArray> &lines, WatchedKind kind,
                                         const QDateTime &now);
// The same on a worker thread.
QFuture<WatchBatch> readWatchEventsInBackground(QList<QByteArray> lines, WatchedKind kind,
                                                QDateTime now);

// Cuts a watch's output into its lines as the chunks arrive. A line longer than kMaxLine is
// dropped whole (and counted) without being kept: a watch event is one object, and no object
// the API server stores comes near it.
class WatchLineSplitter {
public:
    static constexpr qsizetype kMaxLine = 4 * 1024 * 1024;

    void append(QByteArrayView chunk);
    // The complete lines so far (empty ones left out), oldest first.
    [[nodiscard]] QList<QByteArray> takeLines();
    // At the end of the stream: what followed the last line break, as a last line (if any).
    [[nodiscard]] QByteArray takeRest();
    [[nodiscard]] qsizetype droppedLines() const { return m_dropped; }
    [[nodiscard]] bool hasLines() const { return !m_lines.isEmpty(); }

private:
    QList<QByteArray> m_lines;
    QByteArray m_partial;
    bool m_skipping = false; // within a line that is too long
    qsizetype m_dropped = 0;
};
