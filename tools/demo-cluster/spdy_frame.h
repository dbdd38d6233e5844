#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// SPDY/3.1 framing as kubectl's streams speak it (exec and port-forward): frames in and out, and
// the header blocks, zlib-compressed with the protocol's dictionary in one stream per direction
// for the connection's life. Everything read is bounded: a frame's length, a header block before
// and after inflating, the number of header fields; a peer that exceeds them ends the connection.
namespace spdy {

using Headers = QList<QPair<QByteArray, QByteArray>>; // names lower-case, as the protocol sends

enum class Type : quint16 {
    Data = 0, // not a control frame: the 31 bits are the stream
    SynStream = 1,
    SynReply = 2,
    RstStream = 3,
    Settings = 4,
    Ping = 6,
    GoAway = 7,
    HeadersFrame = 8,
    WindowUpdate = 9,
};

constexpr quint8 flagFin = 0x01;
constexpr quint8 flagUnidirectional = 0x02;

// RST_STREAM and GOAWAY status codes used here.
constexpr quint32 rstProtocolError = 1;
constexpr quint32 rstRefusedStream = 3;
constexpr quint32 rstCancel = 5;
constexpr quint32 rstFrameTooLarge = 11;
constexpr quint32 goAwayOk = 0;
constexpr quint32 goAwayProtocolError = 1;

// The largest frame payload read: data frames from kubectl are at most 32 KB (its copy buffer),
// control frames a few hundred bytes.
constexpr qsizetype maxFramePayload = 256 * 1024;
// A header block, compressed or not, and how many fields it may hold.
constexpr qsizetype maxHeaderBlockBytes = 16 * 1024;
constexpr quint32 maxHeaderFields = 64;

struct Frame {
    Type type = Type::Data;
    quint8 flags = 0;
    quint32 streamId = 0; // DATA, SYN_*, RST_STREAM, HEADERS, WINDOW_UPDATE
    // PING: its id; RST_STREAM and GOAWAY: the status; WINDOW_UPDATE: the delta; GOAWAY's last
    // good stream goes in streamId.
    quint32 value = 0;
    Headers headers; // SYN_STREAM, SYN_REPLY, HEADERS
    QByteArray data; // DATA
    // A control type this reader skips (allowed by the protocol); `type` is then that number,
    // whatever it is (0 included): check this first.
    bool unknownControl = false;

    [[nodiscard]] bool fin() const { return flags & flagFin; }
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// Inflates header blocks: one zlib stream for all blocks of a connection.
class HeaderInflater {
public:
    HeaderInflater();
    ~HeaderInflater();
    HeaderInflater(const HeaderInflater &) = delete;
    HeaderInflater &operator=(const HeaderInflater &) = delete;

    // The fields of one block; nullopt (with `error` set) when it is malformed or too large.
    std::optional<Headers> inflate(const QByteArray &block, QString *error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Deflates header blocks: one zlib stream for all blocks of a connection, flushed per block.
class HeaderDeflater {
public:
    HeaderDeflater();
    ~HeaderDeflater();
    HeaderDeflater(const HeaderDeflater &) = delete;
    HeaderDeflater &operator=(const HeaderDeflater &) = delete;

    [[nodiscard]] QByteArray deflate(const Headers &headers);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads frames from the bytes of a connection as they come.
class FrameReader {
public:
    enum class Result { NeedMore, Frame, Error };

    void feed(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next whole frame, if the buffer holds one. After Error the connection must end.
    Result next(Frame &frame, QString *error);
    // Bytes waiting: at most one frame's worth plus what was fed since the last next().
    [[nodiscard]] qsizetype buffered() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    HeaderInflater m_inflater;
};

// Frames to send.
[[nodiscard]] QByteArray dataFrame(quint32 streamId, const QByteArray &data, bool fin);
[[nodiscard]] QByteArray synReply(HeaderDeflater &deflater, quint32 streamId,
                                  const Headers &headers, bool fin);
[[nodiscard]] QByteArray synStream(HeaderDeflater &deflater, quint32 streamId,
                                   const Headers &headers, quint8 flags);
[[nodiscard]] QByteArray rstStream(quint32 streamId, quint32 status);
[[nodiscard]] QByteArray ping(quint32 id);
[[nodiscard]] QByteArray goAway(quint32 lastGoodStreamId, quint32 status);

// The protocol's compression dictionary (1423 bytes).
[[nodiscard]] const QByteArray &headerDictionary();

} // namespace spdy
