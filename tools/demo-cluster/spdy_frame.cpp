/*
 * Cuts the bytes of a connection into SPDY/3 frames and builds the frames to send.
 * FrameReader::next() takes one frame at a time off its buffer, checks its size and layout, and
 * passes header blocks through its HeaderInflater to parseFields(). In the other direction the
 * builder functions lay out a payload, with HeaderDeflater for the header blocks, and
 * controlFrame() puts the common header in front. Both zlib streams carry their history from block
 * to block, so blocks must be inflated in the order they arrive and sent in the order they were
 * deflated, with none left out.
 */
#include "spdy_frame.h"

#include <QtEndian>

#include <zlib.h>

namespace spdy {

namespace {

constexpr quint16 version = 3;
// Two big-endian words. The first is a control bit, version and type, or a clear bit and the
// stream id; the second is 8 bits of flags and 24 bits of payload length.
constexpr qsizetype frameHeaderBytes = 8;

void appendU32(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 readU32(const char *at) {
    return qFromBigEndian<quint32>(at);
}

// A SynReply with flagFin and a 10-byte payload starts with the words 0x80030002 and 0x0100000A.
// The payload must stay under 2^24 bytes, because its size shares a word with the flags.
QByteArray controlFrame(Type type, quint8 flags, const QByteArray &payload) {
    QByteArray out;
    out.reserve(frameHeaderBytes + payload.size());
    appendU32(out, 0x80000000u | (quint32(version) << 16) | quint32(type));
    appendU32(out, (quint32(flags) << 24) | quint32(payload.size()));
    out.append(payload);
    return out;
}

// Header fields in their uncompressed form: a count, then length-prefixed names and values.
std::optional<Headers> parseFields(const QByteArray &raw, QString *error) {
    auto fail = [error](const char *text) -> std::optional<Headers> {
        *error = QString::fromLatin1(text);
        return std::nullopt;
    };
    // The count alone takes four bytes. A block holding just a zero count is valid and gives an
    // empty list.
    if (raw.size() < 4)
        return fail("header block too short");
    const quint32 count = readU32(raw.constData());
    if (count > maxHeaderFields)
        return fail("too many header fields");
    Headers headers;
    qsizetype at = 4;
    // Reads one length-prefixed string at `at` and moves past it: with at = 4 and the bytes 00 00
    // 00 03 "get", it yields "get" and leaves at = 11.
    auto take = [&raw, &at](QByteArray &out) {
        if (raw.size() - at < 4)
            return false;
        const quint32 length = readU32(raw.constData() + at);
        at += 4;
        // Compared with the bytes left rather than added to `at`, so a length near 2^32 cannot
        // overflow. The check above keeps the right side from being negative.
        if (length > quint32(raw.size() - at))
            return false;
        out = raw.mid(at, qsizetype(length));
        at += qsizetype(length);
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        QByteArray name, value;
        if (!take(name) || !take(value))
            return fail("truncated header field");
        // Only the name must be non-empty; an empty value is kept.
        if (name.isEmpty())
            return fail("empty header name");
        // Lower-casing lets Frame::header() find a name by plain comparison. Repeated names stay
        // as separate entries, in the order received.
        headers.append({name.toLower(), value});
    }
    return headers;
}

} // namespace

// Built on the first call and then shared by inflater and deflater for the rest of the program.
// Both peers must hold exactly the same bytes: compressed data refers to positions in the
// dictionary, and zlib identifies it by checksum.
const QByteArray &headerDictionary() {
    // Length-prefixed header names and common values, then a run of frequent strings.
    static const QByteArray dictionary = [] {
        static const char *const words[] = {"options",
                                            "head",
                                            "post",
                                            "put",
                                            "delete",
                                            "trace",
                                            "accept",
                                            "accept-charset",
                                            "accept-encoding",
                                            "accept-language",
                                            "accept-ranges",
                                            "age",
                                            "allow",
                                            "authorization",
                                            "cache-control",
                                            "connection",
                                            "content-base",
                                            "content-encoding",
                                            "content-language",
                                            "content-length",
                                            "content-location",
                                            "content-md5",
                                            "content-range",
                                            "content-type",
                                            "date",
                                            "etag",
                                            "expect",
                                            "expires",
                                            "from",
                                            "host",
                                            "if-match",
                                            "if-modified-since",
                                            "if-none-match",
                                            "if-range",
                                            "if-unmodified-since",
                                            "last-modified",
                                            "location",
                                            "max-forwards",
                                            "pragma",
                                            "proxy-authenticate",
                                            "proxy-authorization",
                                            "range",
                                            "referer",
                                            "retry-after",
                                            "server",
                                            "te",
                                            "trailer",
                                            "transfer-encoding",
                                            "upgrade",
                                            "user-agent",
                                            "vary",
                                            "via",
                                            "warning",
                                            "www-authenticate",
                                            "method",
                                            "get",
                                            "status",
                                            "200 OK",
                                            "version",
                                            "HTTP/1.1",
                                            "url",
                                            "public",
                                            "set-cookie",
                                            "keep-alive",
                                            "origin"};
        QByteArray out;
        for (const char *word : words) {
            // Each word gets the same length prefix as a header field, so one match can cover both
            // prefix and name. "get" adds seven bytes: 00 00 00 03 and its three letters.
            const QByteArray w(word);
            appendU32(out, quint32(w.size()));
            out.append(w);
        }
        out.append("100101201202205206300302303304305306307402405406407408409410411412413414415416"
                   "417502504505203 Non-Authoritative Information204 No Content301 Moved "
                   "Permanently400 Bad Request401 Unauthorized403 Forbidden404 Not Found500 "
                   "Internal Server Error501 Not Implemented503 Service UnavailableJan Feb Mar "
                   "Apr May Jun Jul Aug Sept Oct Nov Dec 00:00:00 Mon, Tue, Wed, Thu, Fri, Sat, "
                   "Sun, GMTchunked,text/html,image/png,image/jpg,image/gif,application/xml,"
                   "application/xhtml+xml,text/plain,text/javascript,publicprivatemax-age=gzip,"
                   "deflate,sdchcharset=utf-8charset=iso-8859-1,utf-,*,enq=0.");
        // Catches an accidental edit of the words in builds with assertions; a dictionary of
        // another length could not match the peer's.
        Q_ASSERT(out.size() == 1423);
        return out;
    }();
    return dictionary;
}

// The first match wins and the comparison is case-sensitive, so ask with a lower-case name. A
// missing field and an empty value both come back as an empty array.
QByteArray Frame::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

// Lives on the heap and stays there, because zlib's internal state points back to its z_stream,
// which must therefore not be moved or copied.
struct HeaderInflater::State {
    z_stream z{};
    // Kept apart from `ok`: after a bad block the stream is unusable, but its memory still has to
    // be released with inflateEnd().
    bool initialized = false;
    bool ok = false; // false after a failure: the stream cannot go on
};

HeaderInflater::HeaderInflater() : m_state(std::make_unique<State>()) {
    m_state->initialized = m_state->ok = inflateInit(&m_state->z) == Z_OK;
}

HeaderInflater::~HeaderInflater() {
    if (m_state->initialized)
        inflateEnd(&m_state->z);
}

// Call it once for each block, in order of arrival. A zlib or size failure is lasting, since later
// blocks depend on the lost history; every later call then fails at the first check.
std::optional<Headers> HeaderInflater::inflate(const QByteArray &block, QString *error) {
    if (!m_state->ok) {
        *error = QStringLiteral("zlib is not available");
        return std::nullopt;
    }
    z_stream &z = m_state->z;
    // Room for one byte more than allowed, so a block that inflates too far is seen.
    QByteArray out(maxHeaderBlockBytes + 1, Qt::Uninitialized);
    // The cast only meets zlib's signature; inflate() does not write to its input. These pointers
    // refer to this call's buffers and are set anew for each block.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
    z.avail_in = uInt(block.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // The first block normally takes two rounds: zlib stops with Z_NEED_DICT, the dictionary is
    // set, and the next round inflates the data. Later blocks need one round, as the dictionary is
    // asked for at the start of the stream.
    for (int round = 0; round < 3; ++round) {
        const int rc = ::inflate(&z, Z_SYNC_FLUSH);
        if (rc == Z_NEED_DICT) {
            const QByteArray &dictionary = headerDictionary();
            // Fails when the checksum the peer's stream names is not that of our dictionary.
            if (inflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                                     uInt(dictionary.size())) != Z_OK) {
                *error = QStringLiteral("header block needs another dictionary");
                m_state->ok = false;
                return std::nullopt;
            }
            continue;
        }
        // Z_BUF_ERROR only says that no progress was possible, so the size checks below decide.
        // Z_STREAM_END is refused here too, because the stream has to last as long as the
        // connection.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            *error = QStringLiteral("malformed compressed header block");
            m_state->ok = false; // the stream cannot go on after this
            return std::nullopt;
        }
        break;
    }
    // Input left over means the output buffer filled up first. The unread bytes would be missing
    // from the stream, so it cannot be used again.
    if (z.avail_in != 0) {
        *error = QStringLiteral("header block too large");
        m_state->ok = false;
        return std::nullopt;
    }
    // A block of exactly 16384 bytes leaves avail_out at 1 and passes. At 16385 the buffer is
    // full, and the block is refused even if all its input was consumed.
    const qsizetype produced = out.size() - qsizetype(z.avail_out);
    if (produced > maxHeaderBlockBytes) {
        *error = QStringLiteral("header block too large");
        m_state->ok = false;
        return std::nullopt;
    }
    out.truncate(produced);
    // A parse error leaves `ok` set: the zlib stream has already moved past the whole block and is
    // still in step.
    return parseFields(out, error);
}

struct HeaderDeflater::State {
    z_stream z{};
    bool ok = false;
};

HeaderDeflater::HeaderDeflater() : m_state(std::make_unique<State>()) {
    z_stream &z = m_state->z;
    const QByteArray &dictionary = headerDictionary();
    // The dictionary has to be set after deflateInit() and before the first deflate(). Its
    // checksum then goes into the stream's header, which is how the peer learns that it needs one.
    m_state->ok = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK &&
                  deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                                       uInt(dictionary.size())) == Z_OK;
}

HeaderDeflater::~HeaderDeflater() {
    // Needs no flag as in the inflater: if deflateInit() failed, the stream has no state and
    // deflateEnd() merely returns an error.
    deflateEnd(&m_state->z);
}

// Writes the layout parseFields() reads: a count, then each name and value behind its length.
// Names go out as given, so they must already be lower-case. An empty list still makes a block,
// with a count of 0.
QByteArray HeaderDeflater::deflate(const Headers &headers) {
    QByteArray raw;
    appendU32(raw, quint32(headers.size()));
    for (const auto &[name, value] : headers) {
        appendU32(raw, quint32(name.size()));
        raw.append(name);
        appendU32(raw, quint32(value.size()));
        raw.append(value);
    }
    QByteArray out;
    if (!m_state->ok)
        return out;
    z_stream &z = m_state->z;
    z.next_in = reinterpret_cast<Bytef *>(raw.data());
    z.avail_in = uInt(raw.size());
    char chunk[4096];
    // The sync flush ends the block on a byte boundary, so the peer can decode it at once, and
    // keeps the history for the next one. A full chunk may mean more output is pending: 5000
    // compressed bytes come out as 4096 and then 904.
    do {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        ::deflate(&z, Z_SYNC_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    } while (z.avail_out == 0);
    return out;
}

// Call it repeatedly after feed() until it returns NeedMore, since one feed may hold several
// frames. `frame` is overwritten only once a whole frame is there.
FrameReader::Result FrameReader::next(Frame &frame, QString *error) {
    // Frames already read stay in front of m_offset, which saves moving the rest of the buffer
    // after each one.
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < frameHeaderBytes) {
        if (m_offset > 0) { // keep the buffer from growing at its front
            m_buffer.remove(0, m_offset);
            m_offset = 0;
        }
        return Result::NeedMore;
    }
    const char *at = m_buffer.constData() + m_offset;
    const quint32 first = readU32(at);
    const quint32 second = readU32(at + 4);
    const qsizetype length = qsizetype(second & 0xffffff);
    const bool control = first & 0x80000000u;
    // The 24-bit field can announce almost 16 MB. Checking it before waiting for the payload means
    // an oversized frame is refused from its header alone, not buffered first.
    if (length > maxFramePayload) {
        *error = QStringLiteral("frame too large");
        return Result::Error;
    }
    // Nothing has been consumed yet, so the next call reads the same header again.
    if (available < frameHeaderBytes + length)
        return Result::NeedMore;
    const QByteArray payload = m_buffer.mid(m_offset + frameHeaderBytes, length);
    // The frame leaves the buffer before its content is checked. `payload` holds its own bytes, so
    // clearing the buffer does not affect it.
    m_offset += frameHeaderBytes + length;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }

    // Callers may reuse a Frame; this clears headers, data and flags left from the previous one.
    frame = Frame{};
    frame.flags = quint8(second >> 24);
    if (!control) {
        frame.type = Type::Data;
        frame.streamId = first & 0x7fffffffu;
        frame.data = payload;
        if (frame.streamId == 0) {
            *error = QStringLiteral("data frame on stream 0");
            return Result::Error;
        }
        return Result::Frame;
    }
    // In 0x80030001 the 15 bits under the control bit give version 3 and the low 16 bits give type
    // 1.
    if (((first >> 16) & 0x7fff) != version) {
        *error = QStringLiteral("unsupported SPDY version");
        return Result::Error;
    }
    const quint16 type = quint16(first & 0xffff);
    const char *p = payload.constData();
    // Checks a minimum only; a longer payload is accepted.
    auto needs = [&](qsizetype bytes) {
        if (payload.size() >= bytes)
            return true;
        *error = QStringLiteral("control frame too short");
        return false;
    };
    // Every frame with a header block must pass through here, even if its stream is later refused,
    // or the inflater would lose step with the peer.
    auto readBlock = [&](qsizetype from) {
        std::optional<Headers> headers = m_inflater.inflate(payload.mid(from), error);
        if (!headers)
            return false;
        frame.headers = std::move(*headers);
        return true;
    };
    switch (type) {
    case quint16(Type::SynStream):
        frame.type = Type::SynStream;
        // Two stream ids of four bytes each, then a priority and a slot byte; the header block
        // starts at byte 10.
        if (!needs(10))
            return Result::Error;
        frame.streamId = readU32(p) & 0x7fffffffu;
        frame.value = readU32(p + 4) & 0x7fffffffu; // the associated stream
        if (!readBlock(10))
            return Result::Error;
        break;
    case quint16(Type::SynReply):
    case quint16(Type::HeadersFrame):
        frame.type = Type(type);
        if (!needs(4))
            return Result::Error;
        frame.streamId = readU32(p) & 0x7fffffffu;
        if (!readBlock(4))
            return Result::Error;
        break;
    case quint16(Type::RstStream):
    case quint16(Type::WindowUpdate):
        frame.type = Type(type);
        if (!needs(8))
            return Result::Error;
        frame.streamId = readU32(p) & 0x7fffffffu;
        // A window delta has 31 bits, so its top bit is dropped; a reset status uses all 32.
        frame.value = readU32(p + 4) & (type == quint16(Type::WindowUpdate) ? 0x7fffffffu : ~0u);
        break;
    case quint16(Type::Settings):
        frame.type = Type::Settings;
        if (!needs(4))
            return Result::Error;
        // Entries take eight bytes after the count: a 20-byte payload must say 2, and a 21-byte
        // one fails on the remainder. The entries themselves are not kept.
        if (qsizetype(readU32(p)) != (payload.size() - 4) / 8 || (payload.size() - 4) % 8) {
            *error = QStringLiteral("malformed settings frame");
            return Result::Error;
        }
        break;
    case quint16(Type::Ping):
        frame.type = Type::Ping;
        if (!needs(4))
            return Result::Error;
        frame.value = readU32(p);
        break;
    case quint16(Type::GoAway):
        frame.type = Type::GoAway;
        if (!needs(4))
            return Result::Error;
        frame.streamId = readU32(p) & 0x7fffffffu;
        // A payload without a status is accepted and read as 0, the same value as goAwayOk.
        frame.value = payload.size() >= 8 ? readU32(p + 4) : 0;
        break;
    default:
        frame.unknownControl = true; // skipped, as the protocol asks
        frame.type = Type(type);
        break;
    }
    return Result::Frame;
}

// The clear top bit marks a data frame. Empty data gives a bare eight-byte frame, which with `fin`
// simply ends the stream: for stream 5 the words are 0x00000005 and 0x01000000.
QByteArray dataFrame(quint32 streamId, const QByteArray &data, bool fin) {
    QByteArray out;
    out.reserve(frameHeaderBytes + data.size());
    appendU32(out, streamId & 0x7fffffffu);
    appendU32(out, (quint32(fin ? flagFin : 0) << 24) | quint32(data.size()));
    out.append(data);
    return out;
}

// Building the frame advances the deflater, so it must be sent, and in the order built. Dropping
// one would leave the peer unable to decode later blocks.
QByteArray synReply(HeaderDeflater &deflater, quint32 streamId, const Headers &headers, bool fin) {
    QByteArray payload;
    appendU32(payload, streamId & 0x7fffffffu);
    payload.append(deflater.deflate(headers));
    return controlFrame(Type::SynReply, fin ? flagFin : 0, payload);
}

QByteArray synStream(HeaderDeflater &deflater, quint32 streamId, const Headers &headers,
                     quint8 flags) {
    QByteArray payload;
    appendU32(payload, streamId & 0x7fffffffu);
    // No associated stream. With the id before it and the two bytes after it, this makes up the
    // ten bytes next() expects ahead of the block.
    appendU32(payload, 0);
    payload.append(char(0)).append(char(0)); // priority, slot
    payload.append(deflater.deflate(headers));
    return controlFrame(Type::SynStream, flags, payload);
}

QByteArray rstStream(quint32 streamId, quint32 status) {
    QByteArray payload;
    appendU32(payload, streamId & 0x7fffffffu);
    appendU32(payload, status);
    return controlFrame(Type::RstStream, 0, payload);
}

QByteArray ping(quint32 id) {
    QByteArray payload;
    appendU32(payload, id);
    return controlFrame(Type::Ping, 0, payload);
}

QByteArray goAway(quint32 lastGoodStreamId, quint32 status) {
    QByteArray payload;
    appendU32(payload, lastGoodStreamId & 0x7fffffffu);
    appendU32(payload, status);
    return controlFrame(Type::GoAway, 0, payload);
}

} // namespace spdy
