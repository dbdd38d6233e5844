#include "providers/list_watch.h"

#include "services/kubectl_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <functional>

ListWatch::ListWatch(KubectlService &service, WatchedKind kind, QObject *parent)
    : QObject(parent), m_service(service), m_kind(kind) {
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchInterval);
    connect(&m_batchTimer, &QTimer::timeout, this, [this] { parseLines(); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_watching)
            watchOnce(m_generation);
    });
}

ListWatch::~ListWatch() {
    stop();
    // A parse under way resumes its coroutine through the event loop: it is delivered now,
    // while this object is still whole (it hands nothing on after stop()).
    if (m_parsing) {
        m_parse.waitForFinished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
    }
}

void ListWatch::start(QString collection, QString resourceVersion) {
    stop();
    m_collection = std::move(collection);
    m_resourceVersion = std::move(resourceVersion);
    // A list without a version (not the API server's) has nothing to go on from.
    if (m_resourceVersion.isEmpty())
        return;
    m_watching = true;
    m_malformed = 0;
    m_pause = std::chrono::milliseconds(0);
    watchOnce(m_generation);
}

void ListWatch::stop() {
    ++m_generation;
    m_watching = false;
    m_runEnded = false;
    m_batchTimer.stop();
    m_retryTimer.stop();
    m_lines = WatchLineSplitter();
    if (const quint64 id = std::exchange(m_runId, 0))
        m_service.stop(id);
}

void ListWatch::output(quint64 generation, const QByteArray &chunk) {
    if (generation != m_generation)
        return;
    m_lines.append(chunk);
    if (m_lines.hasLines() && !m_parsing && !m_batchTimer.isActive())
        m_batchTimer.start();
}

QCoro::Task<> ListWatch::parseLines() {
    if (m_parsing || !m_lines.hasLines())
        co_return;
    const quint64 generation = m_generation;
    QPointer<ListWatch> self(this);
    m_parsing = true;
    const QList<QByteArray> lines = m_lines.takeLines();
    m_parse = readWatchEventsInBackground(lines, m_kind, m_service.now());
    const WatchBatch batch = co_await m_parse;
    if (!self)
        co_return;
    m_parsing = false;
    if (generation == m_generation) {
        m_malformed += batch.malformed;
        QList<WatchEvent> changed;
        changed.reserve(batch.events.size());
        for (const WatchEvent &event : batch.events) {
            if (event.type == WatchEvent::Type::Error) {
                (event.code == 410 ? m_expiredSeen : m_errorSeen) = true;
                continue;
            }
            // Once the stream said its version is gone, nothing after it counts.
            if (m_expiredSeen)
                continue;
            m_resourceVersion = event.resourceVersion;
            if (event.type != WatchEvent::Type::Bookmark)
                changed.append(event);
        }
        if (!changed.isEmpty())
            Q_EMIT changes(changed);
    }
    if (!self)
        co_return;
    if (m_runEnded)
        settle();
    else if (m_lines.hasLines() && !m_batchTimer.isActive())
        m_batchTimer.start();
}

QCoro::Task<> ListWatch::watchOnce(quint64 generation) {
    QPointer<ListWatch> self(this);
    m_expiredSeen = false;
    m_errorSeen = false;
    m_runEnded = false;
    m_lasted.start();
    // (Named, not made inside the co_await expression: GCC 12 would destroy the temporaries
    // twice.)
    std::function<void(quint64)> started = [self, generation](quint64 id) {
        if (self && generation == self->m_generation)
            self->m_runId = id;
    };
    std::function<void(QByteArray)> output = [self, generation](QByteArray chunk) {
        if (self)
            self->output(generation, chunk);
    };
    CommandResult result = co_await m_service.watch(m_collection, m_resourceVersion,
                                                    std::move(started), std::move(output));
    if (!self || generation != m_generation)
        co_return;
    m_runId = 0;
    m_runEnded = true;
    m_runResult = std::move(result);
    // What followed the last line break is the stream's last line.
    m_lines.append("\n");
    settle();
}

void ListWatch::settle() {
    if (!m_runEnded)
        return;
    // Every line of the ended run is handed on first.
    if (m_parsing || m_lines.hasLines()) {
        if (!m_parsing) {
            m_batchTimer.stop();
            parseLines();
        }
        return;
    }
    m_runEnded = false;
    const CommandResult &result = m_runResult;
    if (m_expiredSeen || (!result.success && KubectlService::isExpired(result.error))) {
        m_watching = false;
        Q_EMIT expired();
        return;
    }
    if (!result.success && KubectlService::isForbidden(result.error)) {
        m_watching = false;
        Q_EMIT refused(result.error);
        return;
    }
    if (m_service.isShutDown()) {
        m_watching = false;
        return;
    }
    // A watch that failed, or ended at once, is not restarted in a tight loop.
    const bool healthy = result.success && !m_errorSeen && m_lasted.elapsed() >= 5000;
    m_pause = healthy ? std::chrono::milliseconds(0)
                      : std::clamp(m_pause * 2, std::chrono::milliseconds(1000), kMaxRetryPause);
    if (m_pause.count() == 0)
        watchOnce(m_generation);
    else
        m_retryTimer.start(m_pause);
}
