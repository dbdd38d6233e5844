#pragma once

#include "services/kubectl_watch.h"

#include "models/command_result.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class KubectlService;

// Keeps a listed collection live: watches it from the listing's version and hands its changes
// on, parsed on a worker, in batches at most every kBatchInterval (so a busy cluster costs the
// GUI thread one update a tenth of a second). A watch the server ends (its time is up, the
// stream closed) goes on from the last version seen, bookmarks included; one that fails for
// another cause tries again after a pause that grows to kMaxRetryPause. A version the server
// no longer keeps ends the watch with expired() (the owner lists again), a refusal with
// refused(). Its kubectl is a registered run: it ends with stop(), a cluster change and quit.
class ListWatch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBatchInterval{100};
    static constexpr std::chrono::milliseconds kMaxRetryPause{30000};

    ListWatch(KubectlService &service, WatchedKind kind, QObject *parent = nullptr);
    ~ListWatch() override;

    // Ends any watch under way and watches `collection` from `resourceVersion`.
    void start(QString collection, QString resourceVersion);
    // Ends the watch; changes not handed on yet are dropped.
    void stop();
    [[nodiscard]] bool isWatching() const { return m_watching; }
    [[nodiscard]] const QString &collection() const { return m_collection; }
    [[nodiscard]] const QString &resourceVersion() const { return m_resourceVersion; }
    // Lines of the watch that were not events (malformed, too long), since start.
    [[nodiscard]] qsizetype malformedLines() const { return m_malformed; }

Q_SIGNALS:
    // Added, modified and deleted objects, in the order the server sent them.
    void changes(const QList<WatchEvent> &events);
    void expired();
    // kubectl's text: the user may not watch here.
    void refused(const QString &why);

private:
    // One run of kubectl's watch; once it has ended and its lines are handed on, settle()
    // starts the next (at once or after a pause) or reports why not. Between runs no coroutine
    // waits: a pause is a timer of this object, gone with it.
    QCoro::Task<> watchOnce(quint64 generation);
    void settle();
    QCoro::Task<> parseLines();
    void output(quint64 generation, const QByteArray &chunk);

    KubectlService &m_service;
    WatchedKind m_kind;
    QString m_collection;
    QString m_resourceVersion;
    quint64 m_generation = 0; // each start and stop; a loop of another generation ends
    quint64 m_runId = 0;
    bool m_watching = false;
    WatchLineSplitter m_lines;
    QTimer m_batchTimer;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_pause{0};
    QElapsedTimer m_lasted; // since the run started
    bool m_runEnded = false; // the run ended; its lines may still be parsing
    CommandResult m_runResult;
    bool m_parsing = false;
    QFuture<WatchBatch> m_parse;
    bool m_expiredSeen = false; // the stream said the version is too old
    bool m_errorSeen = false;   // the stream ended with another error
    qsizetype m_malformed = 0;
};
