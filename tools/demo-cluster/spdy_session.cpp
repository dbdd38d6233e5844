/*
 * Runs the server's end of a SPDY connection: receive() feeds the frame reader and handle() acts
 * on each frame, telling the stream hooks what happened. m_open records which ends of each live
 * stream have finished; an entry goes once both have, or on a reset. close(), fail() and
 * inputEnded() share m_closed, so the connection ends only once. They set it before
 * connectionEnded(), so sendData() and resetStream() calls made from there do nothing.
 */
#include "spdy_session.h"

SpdySession::SpdySession(QObject *parent) : HttpStream(parent) {}

bool SpdySession::wantsInput() const {
    return !m_closed && heldInput() < maxHeldInput;
}

void SpdySession::receive(const QByteArray &bytes) {
    if (m_closed)
        return;
    m_reader.feed(bytes);
    for (;;) {
        spdy::Frame frame;
        QString error;
        const auto result = m_reader.next(frame, &error);
        if (result == spdy::FrameReader::Result::NeedMore)
            return;
        if (result == spdy::FrameReader::Result::Error) {
            fail(error);
            return;
        }
        handle(frame);
        // Handling a frame can end the session; frames still in the buffer are then dropped.
        if (m_closed)
            return;
    }
}

void SpdySession::handle(const spdy::Frame &frame) {
    using spdy::Type;
    if (frame.unknownControl)
        return;
    switch (frame.type) {
    case Type::SynStream: {
        const quint32 id = frame.streamId;
        // Client streams are odd and rise; anything else breaks the protocol.
        if (id == 0 || id % 2 == 0 || id <= m_lastStream) {
            fail(QStringLiteral("invalid stream id"));
            return;
        }
        // Recorded before the stream is accepted, so a refused id cannot be used again. After 5,
        // the ids 3, 5 and 6 fail, while 9 is fine.
        m_lastStream = id;
        // With the limit reached, streamOpened() is not called. A refusal resets this stream only,
        // and the connection goes on.
        if (m_open.size() >= maxOpenStreams || !streamOpened(id, frame)) {
            resetStream(id, spdy::rstRefusedStream);
            return;
        }
        m_open.insert(id, Ends{frame.fin(), false});
        write(spdy::synReply(m_deflater, id, {}, false));
        if (frame.fin())
            streamClosed(id, false);
        return;
    }
    case Type::Data: {
        const auto it = m_open.find(frame.streamId);
        if (it == m_open.end() || it->client)
            return; // a stream we are done with, or one the client had finished: dropped
        if (!frame.data.isEmpty())
            streamData(frame.streamId, frame.data);
        const auto still = m_open.find(frame.streamId); // streamData may have reset it
        if (frame.fin() && still != m_open.end()) {
            // The entry stays while our end is unfinished, so we can still send after the client
            // is done.
            still->client = true;
            if (still->server)
                m_open.erase(still);
            streamClosed(frame.streamId, false);
        }
        return;
    }
    case Type::RstStream:
        // Only a stream still open is reported, so a late or repeated reset passes silently.
        if (m_open.remove(frame.streamId))
            streamClosed(frame.streamId, true);
        return;
    case Type::Ping:
        // Our own pings would be even; the client's are answered with the same id.
        if (frame.value % 2 == 1)
            write(spdy::ping(frame.value));
        return;
    case Type::GoAway:
        close();
        return;
    case Type::SynReply:
    case Type::HeadersFrame:
    case Type::Settings:
    case Type::WindowUpdate:
        return; // no server-opened streams here; no flow control in kubectl's streams
    }
}

void SpdySession::sendData(quint32 id, const QByteArray &data, bool fin) {
    if (m_closed)
        return;
    qsizetype at = 0;
    // Runs at least once, so empty data can still carry `fin`. Data of two and a half times
    // dataFrameBytes makes three frames, and only the third has it.
    do {
        const QByteArray part = data.mid(at, dataFrameBytes);
        at += part.size();
        const bool last = at >= data.size();
        write(spdy::dataFrame(id, part, fin && last));
        m_sinceResume += part.size();
    } while (at < data.size());
    if (fin) {
        const auto it = m_open.find(id);
        if (it != m_open.end()) {
            it->server = true;
            if (it->client)
                m_open.erase(it); // both ends done: it no longer counts as open
        }
    }
}

// streamClosed() is not called for a reset from our side.
void SpdySession::resetStream(quint32 id, quint32 status) {
    if (m_closed)
        return;
    write(spdy::rstStream(id, status));
    m_open.remove(id);
}

void SpdySession::resume() {
    const bool wasBlocked = outputBlocked();
    m_sinceResume = 0;
    if (wasBlocked && !m_closed)
        outputUnblocked();
}

void SpdySession::close() {
    if (m_closed)
        return;
    write(spdy::goAway(m_lastStream, spdy::goAwayOk));
    m_closed = true;
    connectionEnded();
    finish();
}

void SpdySession::fail(const QString &why) {
    Q_UNUSED(why)
    if (m_closed)
        return;
    write(spdy::goAway(m_lastStream, spdy::goAwayProtocolError));
    m_closed = true;
    connectionEnded();
    finish();
}

// Unlike close() and fail(), this sends no GOAWAY.
void SpdySession::inputEnded() {
    if (m_closed)
        return;
    m_closed = true;
    connectionEnded();
    finish();
}
