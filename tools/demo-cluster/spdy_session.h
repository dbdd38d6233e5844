#pragma once

#include "http_server.h"
#include "spdy_frame.h"

#include <QHash>
#include <QTimer>

// One SPDY/3.1 connection after the upgrade: reads the client's frames, answers each stream it
// opens (SYN_REPLY), PINGs and GOAWAY, and hands streams and their data to the subclass. Bounded:
// a frame, a header block, the streams open at once, and the input held for a subclass that is
// not ready for more (the client is then not read from).
class SpdySession : public HttpStream {
    Q_OBJECT

public:
    explicit SpdySession(QObject *parent = nullptr);

    void start() override {}
    void receive(const QByteArray &bytes) override;
    [[nodiscard]] bool wantsInput() const override;
    void inputEnded() override;
    void resume() override;

    static constexpr int maxOpenStreams = 160;
    // Output handed to the connection since the client last caught up; past it the subclass is
    // asked to hold back (outputBlocked()).
    static constexpr qint64 outputWindowBytes = 512 * 1024;

protected:
    // A stream the client opened. False: it is refused (RST_STREAM).
    virtual bool streamOpened(quint32 id, const spdy::Frame &synStream) = 0;
    virtual void streamData(quint32 id, const QByteArray &data) = 0;
    // The client will send no more on the stream (FIN), or reset it.
    virtual void streamClosed(quint32 id, bool reset) = 0;
    // The client went away or broke the protocol: everything ends.
    virtual void connectionEnded() = 0;
    // Output may go on after outputBlocked() was true.
    virtual void outputUnblocked() {}
    // Input held by the subclass; the client is not read from while it is over a bound.
    [[nodiscard]] virtual qsizetype heldInput() const { return 0; }

    void sendData(quint32 id, const QByteArray &data, bool fin = false);
    void resetStream(quint32 id, quint32 status);
    // Done with a stream whatever the client still does with it: what it sends on it is dropped.
    void forgetStream(quint32 id) { m_open.remove(id); }
    [[nodiscard]] bool outputBlocked() const { return m_sinceResume >= outputWindowBytes; }
    // Ends the connection: GOAWAY, then the HTTP server closes it.
    void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

    static constexpr qsizetype maxHeldInput = 1024 * 1024;
    static constexpr qsizetype dataFrameBytes = 32 * 1024;

private:
    void handle(const spdy::Frame &frame);
    void fail(const QString &why);

    spdy::FrameReader m_reader;
    spdy::HeaderDeflater m_deflater;
    struct Ends {
        bool client = false; // the client has finished sending on it
        bool server = false; // so have we
    };
    QHash<quint32, Ends> m_open; // a stream goes once both ends are done or it is reset
    quint32 m_lastStream = 0;
    qint64 m_sinceResume = 0;
    bool m_closed = false;
};
