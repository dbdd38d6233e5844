// The demo cluster's protobuf reader on any bytes, nested as kubectl nests its objects. Every
// field lies inside the input, and writing the fields back in canonical form (shortest varints)
// reads back as the same fields, in no more bytes than the input.

#include "fuzz_check.h"

#include "protobuf_reader.h"

namespace {

// Seven bits go into each byte, lowest first, and the high bit says more follow: 300 becomes 0xAC
// 0x02. The last append stands outside the loop, so zero still takes one byte.
void appendVarint(QByteArray &out, quint64 value) {
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Lowest byte first. A width of 4 drops the upper half of the value, so check() makes sure a
// Fixed32 fits before it encodes.
void appendFixed(QByteArray &out, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A field's key holds its number above the three bits of its wire type: number 2 with type 2 gives
// 2 << 3 | 2 = 0x12.
QByteArray encode(const QList<protobuf::Field> &fields) {
    QByteArray out;
    for (const protobuf::Field &field : fields) {
        appendVarint(out, (quint64(field.number) << 3) | quint64(field.type));
        switch (field.type) {
        case protobuf::WireType::Varint:
            appendVarint(out, field.varint);
            break;
        case protobuf::WireType::Fixed64:
            appendFixed(out, field.varint, 8);
            break;
        case protobuf::WireType::Fixed32:
            appendFixed(out, field.varint, 4);
            break;
        case protobuf::WireType::LengthDelimited:
            appendVarint(out, quint64(field.bytes.size()));
            out.append(field.bytes);
            break;
        }
    }
    return out;
}

// Bytes are compared by content, since the two lists come from different buffers.
bool sameFields(const QList<protobuf::Field> &a, const QList<protobuf::Field> &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].type != b[i].type || a[i].varint != b[i].varint ||
            a[i].bytes != b[i].bytes)
            return false;
    }
    return true;
}

void check(QByteArrayView data, int depth) {
    const auto fields = protobuf::parseMessage(data);
    if (!fields)
        return;
    for (const protobuf::Field &field : *fields) {
        // The upper bound is 2^29 - 1, so the number shifted left by three still fits in 32 bits.
        FUZZ_CHECK(field.number >= 1 && field.number <= 0x1fffffff);
        if (field.type == protobuf::WireType::LengthDelimited) {
            FUZZ_CHECK(field.bytes.size() <= data.size());
            FUZZ_CHECK(field.bytes.data() >= data.data());
            FUZZ_CHECK(field.bytes.data() + field.bytes.size() <= data.data() + data.size());
            FUZZ_CHECK(field.varint == 0);
        } else {
            // The member a type does not use must keep its empty value, which lets sameFields()
            // compare every member whatever the type.
            FUZZ_CHECK(field.bytes.isNull());
        }
        if (field.type == protobuf::WireType::Fixed32)
            FUZZ_CHECK(field.varint <= 0xffffffffu);
    }
    // Only varints can shrink here: a zero written as 0x80 0x00 comes back as one byte.
    const QByteArray canonical = encode(*fields);
    FUZZ_CHECK(canonical.size() <= data.size());
    const auto reread = protobuf::parseMessage(canonical);
    FUZZ_CHECK(reread && sameFields(*fields, *reread));

    // A plain forward scan is the reference: a later field of the same number replaces an earlier
    // one, and other wire types are passed over. Addresses are compared below, so equal duplicates
    // are still told apart.
    for (int number : {1, 2, 3}) {
        const auto last = protobuf::lastBytes(*fields, number);
        std::optional<QByteArrayView> expected;
        for (const protobuf::Field &field : *fields) {
            if (field.number == number && field.type == protobuf::WireType::LengthDelimited)
                expected = field.bytes;
        }
        FUZZ_CHECK(last.has_value() == expected.has_value());
        if (last)
            FUZZ_CHECK(last->data() == expected->data() && last->size() == expected->size());
    }
    // kubectl's envelope: Unknown { TypeMeta = 1, raw = 2 { ObjectMeta = 1 } }.
    if (depth < 3) {
        // Any bytes field is tried as a message, text included; one that does not parse returns at
        // once. The input is depth 0, so at most four levels are read.
        for (const protobuf::Field &field : *fields) {
            if (field.type == protobuf::WireType::LengthDelimited)
                check(field.bytes, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // libFuzzer's own buffer, exactly the input's size: a read past the end is caught by ASan.
    check(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), 0);
    return 0;
}
