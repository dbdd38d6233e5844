#pragma once

#include "demo_cluster_process.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSslSocket>

// Talking HTTPS to the demo cluster by hand, as kubectl does but byte by byte: what the raw
// tests of its HTTP surface, its lists and its watches share.

struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;

    [[nodiscard]] QJsonObject json() const;
};

// Connects `socket` to the cluster over TLS, trusting the cluster's own certificate alone.
bool connectTo(const DemoClusterProcess &cluster, QSslSocket &socket);

// Reads one HTTP response (Content-Length framed) from a connected socket; status 0 on timeout
// or when the server closed the connection without answering.
Reply readReply(QTcpSocket &socket, QByteArray &buffer);

// One request on a connection of its own, sent as it is (the token is the caller's business).
Reply exchangeRaw(const DemoClusterProcess &cluster, const QByteArray &request);
// One request with the cluster's bearer token.
Reply exchange(const DemoClusterProcess &cluster, const QByteArray &request);
QByteArray get(const QByteArray &target);

// Moves the complete chunks at the front of `raw` into `body`; true once the last chunk came.
bool takeChunks(QByteArray &raw, QByteArray &body);

// Whether the server has closed the connection (the client notices once it reads the end).
bool closedByServer(QTcpSocket &socket);

// The resident memory of a process in KB (0 when it cannot be read).
qint64 residentKb(qint64 pid);

// For a client that never reads its replies: keeps `socket` sending `more` (which is how it
// learns that it was dropped) until the server drops it. Returns how far the server's resident
// memory rose above where it was at the call (KB), or -1 when it was not dropped in time.
qint64 growthUntilDropped(const DemoClusterProcess &cluster, QSslSocket &socket,
                          const QByteArray &more, int timeoutMs = 60000);

// The gauge of open long-running requests in /metrics whose labels contain `labels`
// (subresource="log", resource="pods",...verb="WATCH"); -1 when the server does not answer.
int openLongRunning(const DemoClusterProcess &cluster, const QString &labels);

// A watch request's stream, one event at a time.
class WatchReader {
public:
    // Sends the watch request; check status() for the reply's code.
    WatchReader(const DemoClusterProcess &cluster, const QByteArray &target);

    [[nodiscard]] int status() const { return m_status; }
    // The next event (empty once the stream ended or nothing came within the time).
    [[nodiscard]] QJsonObject next(int timeoutMs = 15000);
    // Whether the server ended the stream (its last chunk came).
    [[nodiscard]] bool ended() const { return m_ended; }

private:
    QSslSocket m_socket;
    QByteArray m_raw;
    QByteArray m_body;
    QList<QJsonObject> m_events;
    int m_status = 0;
    bool m_ended = false;
};
