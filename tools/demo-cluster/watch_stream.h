#pragma once

#include "api_reply.h"
#include "change_log.h"
#include "cluster_state.h"
#include "http_server.h"
#include "list_paging.h"
#include "resource_traits.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The events of one watch as JSON lines (type-erased over the kind of object, see WatchSource).
class EventSource {
public:
    virtual ~EventSource() = default;
    // Appends event lines, about `budget` bytes at most: the initial objects first (a watch
    // without a version), then the changes not sent yet. False when the watch cannot go on (it
    // fell behind the kept history): an ERROR event has been appended then.
    virtual bool take(QByteArray &out, qsizetype budget) = 0;
    // Whether more waits than the last take() sent.
    [[nodiscard]] virtual bool hasMore() const = 0;
    // A BOOKMARK event at the server's version (everything up to it was sent).
    [[nodiscard]] virtual QByteArray bookmark() const = 0;
};

// A watch (watch=true): events as chunks, one JSON object a line, as they happen; a BOOKMARK now
// and then when asked for, and shortly before the watch ends; the end after timeoutSeconds. The
// initial objects of a watch without a version go out as the client reads them, so a watch over
// 50,000 pods holds the server's memory no more than a page does.
class WatchStream : public HttpStream {
    Q_OBJECT

public:
    struct Options {
        qint64 timeoutMs = 0;   // when the watch ends
        bool bookmarks = false; // allowWatchBookmarks
        int bookmarkIntervalMs = 60000;
    };

    // `error`: the watch cannot start (its version is gone): the ERROR event it sends, then ends.
    // `open` counts the watches alive (the /metrics gauge); it must outlive them.
    WatchStream(const ClusterState &state, std::unique_ptr<EventSource> source, Options options,
                QByteArray error, int &open);
    ~WatchStream() override;

    void start() override;
    void resume() override;

    // How much a watch writes before it waits for its client to read.
    static constexpr qsizetype batchBytes = 256 * 1024;

private:
    void pump();
    void sendBookmark();

    std::unique_ptr<EventSource> m_source;
    Options m_options;
    QByteArray m_error;
    int &m_open;
    bool m_waiting = false; // a batch is out; more goes when the client has read it
    bool m_ended = false;
    QTimer m_end;
    QTimer m_bookmark;
};

// Event lines for watches of one kind of object: those in scope that pass the filter, as JSON or
// as one-row tables (kubectl get -w). A change that makes an object pass or fail the filter is
// sent as its ADDED or DELETED, as the API server does.
template <typename Record> class WatchSource : public EventSource {
    using Traits = ResourceTraits<Record>;

public:
    struct Scope {
        std::optional<QString> ns;
        RecordFilter<Record> filter;
        bool table = false;
        std::function<QDateTime()> clock;
    };

    // From `sentVersion` on; `initial`: the objects to send as ADDED first.
    WatchSource(const ClusterState &state, Scope scope, qint64 sentVersion,
                QList<std::shared_ptr<const Record>> initial)
        : m_state(state), m_scope(std::move(scope)), m_sent(sentVersion),
          m_initial(std::move(initial)) {}

    bool take(QByteArray &out, qsizetype budget) override {
        const qsizetype limit = out.size() + budget;
        for (; m_nextInitial < m_initial.size() && out.size() < limit; ++m_nextInitial) {
            const Record &record = *m_initial[m_nextInitial];
            if (m_scope.filter.matches(record))
                appendEvent(out, "ADDED", record);
        }
        if (m_nextInitial < m_initial.size())
            return true;
        m_initial.clear();
        m_nextInitial = 0;
        const ChangeLog<Record> &log = Traits::changes(m_state);
        if (m_sent < log.servableFrom()) {
            // The changes it has not seen are gone: the client lists again and watches anew.
            out.append("{\"type\":\"ERROR\",\"object\":")
                .append(tooOldResourceVersion(m_sent, log.servableFrom()).body)
                .append("}\n");
            return false;
        }
        for (const Change<Record> &change : log.after(m_sent)) {
            if (out.size() >= limit)
                return true;
            appendChange(out, change);
            m_sent = change.resourceVersion;
        }
        return true;
    }

    [[nodiscard]] bool hasMore() const override {
        return m_nextInitial < m_initial.size() || Traits::changes(m_state).latest() > m_sent;
    }

    [[nodiscard]] QByteArray bookmark() const override {
        return QByteArray("{\"type\":\"BOOKMARK\",\"object\":{\"kind\":\"") + Traits::kind +
               "\",\"apiVersion\":\"" + Traits::apiVersion +
               "\",\"metadata\":{\"resourceVersion\":\"" +
               QByteArray::number(m_state.resourceVersion()) + "\",\"creationTimestamp\":null}," +
               Traits::bookmarkBody + "}}\n";
    }

private:
    void appendChange(QByteArray &out, const Change<Record> &change) {
        const bool was = change.previous && Traits::inScope(*change.previous, m_scope.ns) &&
                         m_scope.filter.matches(*change.previous);
        if (change.type == ChangeType::Deleted) {
            if (was)
                appendEvent(out, "DELETED", *change.object);
            return;
        }
        const bool is =
            Traits::inScope(*change.object, m_scope.ns) && m_scope.filter.matches(*change.object);
        if (is) {
            appendEvent(out, was ? "MODIFIED" : "ADDED", *change.object);
        } else if (was) {
            // It no longer passes: gone for this watch, as it was, at the change's version.
            Record gone = *change.previous;
            gone.resourceVersion = change.resourceVersion;
            gone.json = Traits::render(gone, change.resourceVersion);
            appendEvent(out, "DELETED", gone);
        }
    }

    void appendEvent(QByteArray &out, const char *type, const Record &record) {
        out.append("{\"type\":\"").append(type).append("\",\"object\":");
        if (m_scope.table) {
            out.append(Traits::table({&record}, m_scope.clock(),
                                     ListMeta{record.resourceVersion, {}, {}}, !m_columnsSent));
            m_columnsSent = true;
        } else {
            out.append(record.json);
        }
        out.append("}\n");
    }

    const ClusterState &m_state;
    Scope m_scope;
    qint64 m_sent; // the changes up to here are sent
    QList<std::shared_ptr<const Record>> m_initial;
    qsizetype m_nextInitial = 0;
    bool m_columnsSent = false;
};
