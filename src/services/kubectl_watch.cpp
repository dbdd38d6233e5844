/*
 * Turns the raw output of a watch into typed events in two stages. WatchLineSplitter joins
 * arriving chunks into complete lines and holds them until they are taken. readWatchEvent parses
 * one such line, and readWatchEvents applies it to a list, keeping the good events in order and
 * counting the rest. A line that cannot be read gives an empty optional and a cause text, so the
 * batch goes on with the next one.
 */
#include "services/kubectl_watch.h"

#include "services/kubectl_listing.h"
#include "utils/exception.h"

#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <string_view>

namespace {

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<WatchEvent::Type> typeOf(std::string_view name) {
    using Type = WatchEvent::Type;
    if (name == "ADDED")
        return Type::Added;
    if (name == "MODIFIED")
        return Type::Modified;
    if (name == "DELETED")
        return Type::Deleted;
    if (name == "BOOKMARK")
        return Type::Bookmark;
    if (name == "ERROR")
        return Type::Error;
    return std::nullopt;
}

// A Status's texts are shown to the user in a notice: kept short.
QString bounded(std::string_view text) {
    constexpr size_t kMaxStatusText = 2000;
    return textOf(text.substr(0, kMaxStatusText));
}

std::optional<WatchEvent> fail(QString *problem, const QString &cause) {
    if (problem)
        *problem = cause;
    return std::nullopt;
}

} // namespace

std::optional<WatchEvent> readWatchEvent(QByteArrayView line, WatchedKind kind,
                                         const QDateTime &now, QString *problem) {
    // One parser per thread reuses its buffers from line to line without a lock. `root` and the
    // string views below point into those buffers, so they hold only until this thread's next
    // parse; texts kept in the event are copied into QStrings.
    thread_local simdjson::dom::parser parser;
    // A rare big object does not leave its buffers behind on the worker.
    struct Trim {
        // Runs on every return path, after the elements declared below it, as locals are destroyed
        // in reverse order. A 1 MiB line grows the capacity past 262144 bytes, so the parser is
        // replaced.
        ~Trim() {
            constexpr size_t kKeptCapacity = 256 * 1024;
            if (parser.capacity() > kKeptCapacity)
                parser = simdjson::dom::parser{};
        }
    } trim;
    simdjson::dom::element root;
    // The line is copied into the parser's padded buffer.
    if (const auto error = parser.parse(line.data(), size_t(line.size()), true).get(root))
        return fail(problem, QStringLiteral("not JSON: ") +
                                 QString::fromLatin1(simdjson::error_message(error)));
    simdjson::dom::object top;
    if (root.get_object().get(top))
        return fail(problem, QStringLiteral("not a JSON object"));
    std::string_view typeName;
    if (top["type"].get_string().get(typeName))
        return fail(problem, QStringLiteral("no type"));
    const auto type = typeOf(typeName);
    if (!type)
        return fail(problem, QStringLiteral("unknown type ") + bounded(typeName.substr(0, 40)));
    simdjson::dom::object object;
    if (top["object"].get_object().get(object))
        return fail(problem, QStringLiteral("no object"));

    WatchEvent event;
    event.type = *type;
    // Returns before the version check, which an error would not pass. Its fields are optional:
    // get() gives zero on success, hence the `!`, and a code outside 1 to 999 leaves 0.
    if (event.type == WatchEvent::Type::Error) {
        int64_t code = 0;
        if (!object["code"].get_int64().get(code) && code > 0 && code < 1000)
            event.code = int(code);
        std::string_view text;
        if (!object["reason"].get_string().get(text))
            event.reason = bounded(text);
        if (!object["message"].get_string().get(text))
            event.message = bounded(text);
        return event;
    }
    std::string_view version;
    // A failed lookup of "metadata" carries its error through the chain to get(), so one test
    // covers a missing parent, a missing version and a version that is not a string.
    if (object["metadata"]["resourceVersion"].get_string().get(version) || version.empty() ||
        version.size() > 64)
        return fail(problem, QStringLiteral("no resourceVersion"));
    event.resourceVersion = textOf(version);
    if (event.type == WatchEvent::Type::Bookmark)
        return event;
    try {
        if (kind == WatchedKind::Pods)
            event.object = podFromObject(object, now);
        else
            event.object = namespaceFromObject(object);
    } catch (const Exception &e) {
        return fail(problem, e.message());
    }
    return event;
}

WatchBatch readWatchEvents(const QList<QByteArray> &lines, WatchedKind kind, const QDateTime &now) {
    WatchBatch batch;
    batch.events.reserve(lines.size());
    for (const QByteArray &line : lines) {
        QString problem;
        if (auto event = readWatchEvent(line, kind, now, &problem)) {
            batch.events.append(std::move(*event));
        } else {
            // The count is compared before it rises, so only the first bad line records its cause.
            if (batch.malformed++ == 0)
                batch.firstProblem = problem;
        }
    }
    return batch;
}

QFuture<WatchBatch> readWatchEventsInBackground(QList<QByteArray> lines, WatchedKind kind,
                                                QDateTime now) {
    // The lambda owns the list, so the caller's may go while the worker reads.
    return QtConcurrent::run([lines = std::move(lines), kind, now] {
        return readWatchEvents(lines, kind, now);
    });
}

void WatchLineSplitter::append(QByteArrayView chunk) {
    // Each round uses up one line or the unfinished tail. "ab\ncd" stores "ab" and keeps "cd" in
    // m_partial; a later "e\n" completes it as "cde".
    while (!chunk.isEmpty()) {
        const qsizetype end = chunk.indexOf('\n');
        const QByteArrayView piece = end < 0 ? chunk : chunk.first(end);
        if (!m_skipping) {
            // Tested before appending, so m_partial never outgrows kMaxLine: 4194304 bytes are
            // kept, one more drops the line. m_skipping then ignores its remaining chunks, which
            // also counts it just once.
            if (m_partial.size() + piece.size() > kMaxLine) {
                m_partial.clear();
                m_partial.squeeze();
                m_skipping = true;
                ++m_dropped;
            } else {
                m_partial.append(piece);
            }
        }
        if (end < 0)
            return;
        if (!m_skipping && !m_partial.trimmed().isEmpty())
            m_lines.append(std::exchange(m_partial, {}));
        // A blank line was not moved out above, so its spaces must be cleared before the next line
        // starts.
        m_partial.clear();
        m_skipping = false;
        chunk = chunk.sliced(end + 1);
    }
}

QList<QByteArray> WatchLineSplitter::takeLines() {
    return std::exchange(m_lines, {});
}

QByteArray WatchLineSplitter::takeRest() {
    // Ends any skipping, so the next append() starts a fresh line. The tail of an overlong line
    // gives nothing, since m_partial was emptied when it was dropped.
    m_skipping = false;
    QByteArray rest = std::exchange(m_partial, {});
    return rest.trimmed().isEmpty() ? QByteArray() : rest;
}
