#include "services/json_scan.h"

#include <QtGlobal>

#include <simdjson.h>

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLMAR_JSONSCAN_AVX2 1
#endif

namespace {

constexpr int kMaxDepth = int(simdjson::DEFAULT_MAX_DEPTH) - 8;

// The first quote from `at` on, or `end`. Most strings of a listing are short keys: an inline
// scan beats a call to memchr for each.
const char *nextQuote(const char *at, const char *end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    while (end - at >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote)))
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (at < end && *at != '"')
        ++at;
    return at;
}

// One bit a byte of a 64-byte block (bit i for byte i): where its quotes, backslashes and
// brackets are.
struct BlockBits {
    quint64 quotes = 0;
    quint64 backslashes = 0;
    quint64 opens = 0;  // '{' or '['
    quint64 closes = 0; // '}' or ']'
};

[[gnu::always_inline]] inline BlockBits portableBits(const char *block) {
    BlockBits bits;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lowercase = _mm_set1_epi8(0x20); // '[' and ']' become '{' and '}'
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block) + part);
        const __m128i folded = _mm_or_si128(chunk, lowercase);
        const int shift = 16 * part;
        const auto hits = [shift](__m128i bytes, __m128i byte) {
            return quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)))) << shift;
        };
        bits.quotes |= hits(chunk, quote);
        bits.backslashes |= hits(chunk, backslash);
        bits.opens |= hits(folded, open);
        bits.closes |= hits(folded, close);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const quint64 bit = quint64(1) << i;
        switch (block[i]) {
        case '"':
            bits.quotes |= bit;
            break;
        case '\\':
            bits.backslashes |= bit;
            break;
        case '{':
        case '[':
            bits.opens |= bit;
            break;
        case '}':
        case ']':
            bits.closes |= bit;
            break;
        default:
            break;
        }
    }
#endif
    return bits;
}

#if defined(QUILLMAR_JSONSCAN_AVX2)
// The bytes of 64 (two halves) that equal `byte`. (No lambda: it would not take the target.)
[[gnu::target("avx2"), gnu::always_inline]] inline quint64 avx2Hits(__m256i low, __m256i high,
                                                                    char byte) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    return quint64(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)))) |
           quint64(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))) << 32;
}

// The same bits with AVX2: half the loads and compares.
[[gnu::target("avx2"), gnu::always_inline]] inline BlockBits avx2Bits(const char *block) {
    const __m256i lowercase = _mm256_set1_epi8(0x20);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block) + 1);
    const __m256i lowFolded = _mm256_or_si256(low, lowercase);
    const __m256i highFolded = _mm256_or_si256(high, lowercase);
    BlockBits bits;
    bits.quotes = avx2Hits(low, high, '"');
    bits.backslashes = avx2Hits(low, high, '\\');
    bits.opens = avx2Hits(lowFolded, highFolded, '{');
    bits.closes = avx2Hits(lowFolded, highFolded, '}');
    return bits;
}
#endif

// Bit i set when an odd number of the bits up to i are: with the quotes, the bytes inside
// strings, from the opening quote to before the closing one.
[[gnu::always_inline]] inline quint64 prefixXor(quint64 bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// Follows a composite value through its blocks: which bytes are inside strings, then how the
// depth of brackets moves. A block that cannot bring the depth back to 0 (nor past the limit) is
// passed by counting its brackets; only a block where the value may end is walked bracket by
// bracket.
class CompositeEnd {
public:
    static constexpr int kGoesOn = -1;
    static constexpr int kTooDeep = -2;

    // Where in the block the value ends (the offset just past its last bracket), or kGoesOn, or
    // kTooDeep.
    [[gnu::always_inline]] int feed(const BlockBits &bits) {
        const quint64 escaped = escapedBits(bits.backslashes);
        const quint64 strings = prefixXor(bits.quotes & ~escaped) ^ m_inString;
        m_inString = quint64(qint64(strings) >> 63);
        const quint64 opens = bits.opens & ~strings;
        const quint64 closes = bits.closes & ~strings;
        const int openCount = __builtin_popcountll(opens);
        const int closeCount = __builtin_popcountll(closes);
        if (closeCount < m_depth && m_depth + openCount <= kMaxDepth) {
            m_depth += openCount - closeCount;
            return kGoesOn;
        }
        for (quint64 left = opens | closes; left; left &= left - 1) {
            const quint64 bit = left & (~left + 1);
            if (opens & bit) {
                if (++m_depth > kMaxDepth)
                    return kTooDeep;
            } else if (--m_depth == 0) {
                return __builtin_ctzll(bit) + 1;
            }
        }
        return kGoesOn;
    }

private:
    // The bytes of the block that a backslash escapes: each one after an odd run of
    // backslashes. Runs are told apart by where they start: adding a run's odd start to the run
    // carries past its end.
    [[gnu::always_inline]] quint64 escapedBits(quint64 backslashes) {
        if (!backslashes)
            return std::exchange(m_escapeCarry, 0);
        constexpr quint64 even = 0x5555555555555555ULL;
        backslashes &= ~m_escapeCarry; // a backslash that is itself escaped escapes nothing
        const quint64 followsBackslash = backslashes << 1 | m_escapeCarry;
        const quint64 oddStarts = backslashes & ~even & ~followsBackslash;
        quint64 evenStartsEnded = 0;
        m_escapeCarry = __builtin_add_overflow(oddStarts, backslashes, &evenStartsEnded) ? 1 : 0;
        return (even ^ (evenStartsEnded << 1)) & followsBackslash;
    }

    quint64 m_escapeCarry = 0; // 1 when the next block's first byte is escaped
    quint64 m_inString = 0;    // all ones when the next block starts inside a string
    int m_depth = 0;
};

// The last bytes of a value, fewer than a block, followed by spaces (which change nothing).
struct LastBlock {
    LastBlock(const char *from, size_t size) {
        std::memset(bytes, ' ', sizeof bytes);
        std::memcpy(bytes, from, size);
    }
    char bytes[64];
};

// Each kernel is the same loop around its own way to the bits, so that the compiler makes the
// whole of it for that kernel's instructions.
const char *portableComposite(const char *at, const char *end) {
    const size_t size = size_t(end - at);
    CompositeEnd walk;
    for (size_t offset = 0; offset < size; offset += 64) {
        const int found =
            size - offset >= 64
                ? walk.feed(portableBits(at + offset))
                : walk.feed(portableBits(LastBlock(at + offset, size - offset).bytes));
        if (found >= 0)
            return at + offset + found;
        if (found == CompositeEnd::kTooDeep)
            return nullptr;
    }
    return nullptr;
}

#if defined(QUILLMAR_JSONSCAN_AVX2)
[[gnu::target("avx2,popcnt,bmi")]] const char *avx2Composite(const char *at, const char *end) {
    const size_t size = size_t(end - at);
    CompositeEnd walk;
    for (size_t offset = 0; offset < size; offset += 64) {
        const int found = size - offset >= 64
                              ? walk.feed(avx2Bits(at + offset))
                              : walk.feed(avx2Bits(LastBlock(at + offset, size - offset).bytes));
        if (found >= 0)
            return at + offset + found;
        if (found == CompositeEnd::kTooDeep)
            return nullptr;
    }
    return nullptr;
}
#endif

} // namespace

namespace jsonscan {

int maxDepth() {
    return kMaxDepth;
}

const char *whitespace(const char *at, const char *end) {
    while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
        ++at;
    return at;
}

const char *string(const char *at, const char *end) {
    const char *quote = at;
    while ((quote = nextQuote(quote + 1, end)) < end) {
        const char *slashes = quote;
        while (slashes > at + 1 && slashes[-1] == '\\')
            --slashes;
        if ((quote - slashes) % 2 == 0)
            return quote + 1;
    }
    return nullptr;
}

bool available(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return true;
    case Kernel::Avx2:
#if defined(QUILLMAR_JSONSCAN_AVX2)
    {
        static const bool has = __builtin_cpu_supports("avx2") &&
                                __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
        return has;
    }
#else
        return false;
#endif
    }
    return false;
}

const char *composite(const char *at, const char *end, Kernel kernel) {
#if defined(QUILLMAR_JSONSCAN_AVX2)
    if (kernel == Kernel::Avx2)
        return avx2Composite(at, end);
#else
    Q_UNUSED(kernel);
#endif
    return portableComposite(at, end);
}

const char *composite(const char *at, const char *end) {
    static const Kernel best = available(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Portable;
    return composite(at, end, best);
}

const char *value(const char *at, const char *end) {
    if (at >= end)
        return nullptr;
    if (*at == '"')
        return string(at, end);
    if (*at == '{' || *at == '[')
        return composite(at, end);
    while (at < end && !std::strchr(",}] \n\r\t", *at))
        ++at;
    return at;
}

} // namespace jsonscan
