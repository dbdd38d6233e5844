#pragma once

#include "spdy_session.h"

#include <QHash>

// `kubectl port-forward` over SPDY with the portforward.k8s.io protocol, as the kubelet serves
// it: for each connection kubectl accepts locally it opens an error and a data stream carrying
// the same `port` and `requestID`. Here no container listens for real: a declared port is
// answered by a small HTTP responder ("Hello from POD"), any other port fails on the error
// stream with the runtime's "connection refused" words.
class PortForwardSession : public SpdySession {
    Q_OBJECT

public:
    PortForwardSession(QString podName, QString podUid, QList<int> declaredPorts,
                       QObject *parent = nullptr);

    // A request head larger than this is not waited for: it is answered as it stands.
    static constexpr qsizetype maxRequestHead = 16 * 1024;
    // Forwarded connections at once (each is two streams).
    static constexpr int maxForwards = 64;

protected:
    bool streamOpened(quint32 id, const spdy::Frame &synStream) override;
    void streamData(quint32 id, const QByteArray &data) override;
    void streamClosed(quint32 id, bool reset) override;
    void connectionEnded() override {}

private:
    struct Forward {
        int port = 0;
        quint32 error = 0;
        quint32 data = 0;
        QByteArray request; // what came on the data stream until the head ended
        bool answered = false;
    };
    void startIfPaired(const QByteArray &key);
    void answer(const QByteArray &key);
    [[nodiscard]] QByteArray keyOf(quint32 stream) const;

    QString m_podName;
    QString m_podUid;
    QList<int> m_ports;
    QHash<QByteArray, Forward> m_forwards; // by requestID
};
