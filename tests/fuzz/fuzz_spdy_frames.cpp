// The demo cluster's SPDY/3.1 frame reader on any byte stream (what a kubectl exec or
// port-forward connection sends after its upgrade). The first byte sets the size of the pieces
// the rest arrives in: the frames read, and where reading stops, must not depend on it. Every
// frame read keeps within the reader's bounds, and one written back by our writer (header
// blocks compressed again) reads back the same.

#include "fuzz_check.h"

#include "spdy_frame.h"

#include <QByteArray>

#include <algorithm>

namespace {

struct Outcome {
    QList<spdy::Frame> frames;
    bool failed = false;
};

Outcome readAll(const QByteArray &bytes, qsizetype piece) {
    Outcome out;
    spdy::FrameReader reader;
    for (qsizetype at = 0; at < bytes.size() && !out.failed; at += piece) {
        reader.feed(bytes.mid(at, piece));
        for (;;) {
            spdy::Frame frame;
            QString error;
            const auto result = reader.next(frame, &error);
            if (result == spdy::FrameReader::Result::NeedMore)
                break;
            if (result == spdy::FrameReader::Result::Error) {
                FUZZ_CHECK(!error.isEmpty());
                out.failed = true;
                break;
            }
            out.frames.append(frame);
        }
        // Held input: one frame at most plus the piece just fed.
        FUZZ_CHECK(out.failed || reader.buffered() <= spdy::maxFramePayload + 8 + piece);
    }
    return out;
}

bool sameFrame(const spdy::Frame &a, const spdy::Frame &b) {
    return a.type == b.type && a.flags == b.flags && a.streamId == b.streamId &&
           a.value == b.value && a.headers == b.headers && a.data == b.data &&
           a.unknownControl == b.unknownControl;
}

// The frame as our writer puts it, for the kinds it writes.
std::optional<QByteArray> rewrite(spdy::HeaderDeflater &deflater, const spdy::Frame &frame) {
    if (frame.unknownControl)
        return std::nullopt; // skipped frames are never written
    switch (frame.type) {
    case spdy::Type::Data:
        if (frame.flags & ~spdy::flagFin)
            return std::nullopt;
        return spdy::dataFrame(frame.streamId, frame.data, frame.fin());
    case spdy::Type::SynStream:
        if (frame.value != 0)
            return std::nullopt; // an associated stream: our writer never sends one
        return spdy::synStream(deflater, frame.streamId, frame.headers, frame.flags);
    case spdy::Type::RstStream:
        return frame.flags ? std::nullopt
                           : std::optional(spdy::rstStream(frame.streamId, frame.value));
    case spdy::Type::Ping:
        return frame.flags ? std::nullopt : std::optional(spdy::ping(frame.value));
    default:
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const Outcome whole = readAll(bytes, std::max<qsizetype>(bytes.size(), 1));
    const Outcome pieces = readAll(bytes, piece);
    FUZZ_CHECK(whole.failed == pieces.failed);
    FUZZ_CHECK(whole.frames.size() == pieces.frames.size());
    for (qsizetype i = 0; i < whole.frames.size(); ++i)
        FUZZ_CHECK(sameFrame(whole.frames[i], pieces.frames[i]));

    spdy::HeaderDeflater deflater;
    QByteArray written;
    QList<spdy::Frame> kept;
    for (const spdy::Frame &frame : whole.frames) {
        FUZZ_CHECK(frame.data.size() <= spdy::maxFramePayload);
        FUZZ_CHECK(frame.headers.size() <= qsizetype(spdy::maxHeaderFields));
        if (frame.type == spdy::Type::Data && !frame.unknownControl)
            FUZZ_CHECK(frame.streamId != 0);
        for (const auto &[name, value] : frame.headers) {
            FUZZ_CHECK(!name.isEmpty());
            FUZZ_CHECK(name == name.toLower());
        }
        if (const auto again = rewrite(deflater, frame)) {
            written.append(*again);
            kept.append(frame);
        }
    }
    const Outcome reread = readAll(written, std::max<qsizetype>(written.size(), 1));
    FUZZ_CHECK(!reread.failed);
    FUZZ_CHECK(reread.frames.size() == kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(sameFrame(reread.frames[i], kept[i]));
    return 0;
}
