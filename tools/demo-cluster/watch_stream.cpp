/*
 * Drives one watch: batches pass from the event source to the client, with two single-shot timers
 * for bookmarks and the end. pump() runs at the start, on state changes and on resume(), and
 * pauses while a batch waits to be read.
 */
#include "watch_stream.h"

#include <algorithm>
#include <limits>

WatchStream::WatchStream(const ClusterState &state, std::unique_ptr<EventSource> source,
                         Options options, QByteArray error, int &open)
    : m_source(std::move(source)), m_options(options), m_error(std::move(error)), m_open(open) {
    ++m_open;
    m_end.setSingleShot(true);
    connect(&m_end, &QTimer::timeout, this, [this] {
        m_ended = true;
        finish();
    });
    m_bookmark.setSingleShot(true);
    connect(&m_bookmark, &QTimer::timeout, this, &WatchStream::sendBookmark);
    // Changes during a wait need no note here: the source finds them at the next take().
    connect(&state, &ClusterState::changed, this, [this] {
        if (!m_waiting)
            pump();
    });
}

WatchStream::~WatchStream() {
    --m_open;
}

void WatchStream::start() {
    if (!m_error.isEmpty()) {
        write(m_error);
        m_ended = true;
        finish();
        return;
    }
    m_end.start(int(std::clamp<qint64>(m_options.timeoutMs, 0, std::numeric_limits<int>::max())));
    if (m_options.bookmarks) {
        // One shortly before the end, so that a client can resume from it.
        const qint64 beforeEnd = std::max<qint64>(0, m_options.timeoutMs - 1000);
        // With a timeout of 30000 ms the first bookmark comes at 29000, not 60000.
        m_bookmark.start(int(std::min<qint64>(m_options.bookmarkIntervalMs, beforeEnd)));
    }
    pump();
}

void WatchStream::resume() {
    m_waiting = false;
    pump();
}

void WatchStream::pump() {
    // State changes can still arrive after finish().
    if (m_ended)
        return;
    QByteArray out;
    const bool goesOn = m_source->take(out, batchBytes);
    write(out);
    if (!goesOn) {
        m_ended = true;
        finish();
        return;
    }
    m_waiting = m_source->hasMore();
}

void WatchStream::sendBookmark() {
    if (m_ended)
        return;
    if (!m_waiting)
        pump();
    // A bookmark vouches for everything up to its version, so it is skipped while events are
    // pending.
    if (!m_ended && !m_waiting)
        write(m_source->bookmark());
    // The next one a minute on, or a second before the end; none after that one.
    const qint64 beforeEnd = m_end.remainingTime() - 1000;
    if (beforeEnd > 100)
        m_bookmark.start(int(std::min<qint64>(m_options.bookmarkIntervalMs, beforeEnd)));
}
