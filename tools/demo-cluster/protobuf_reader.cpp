/*
 * Splits protobuf bytes into a flat list of fields without knowing their schema. A nested message
 * comes out as a byte view, which the caller hands to parseMessage() again to go one level deeper.
 * One position moves through the buffer, advanced by the readers, and the first malformed field
 * discards the whole result. The views point into the caller's buffer, which must outlive them.
 */
#include "protobuf_reader.h"

namespace protobuf {

namespace {

// Each byte gives seven bits, lowest first, and its top bit says that another follows: AC 02 is 44
// plus 2 times 128, which makes 300.
std::optional<quint64> readVarint(QByteArrayView data, qsizetype &pos) {
    quint64 value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= data.size())
            return std::nullopt;
        const auto byte = static_cast<quint8>(data[pos++]);
        // Nine bytes have filled 63 bits, so the tenth may add only the last one.
        if (shift == 63 && byte > 1)
            return std::nullopt; // more than 64 bits
        value |= quint64(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<quint64> readFixed(QByteArrayView data, qsizetype &pos, int width) {
    if (data.size() - pos < width)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value |= quint64(static_cast<quint8>(data[pos + i])) << (8 * i);
    pos += width;
    return value;
}

} // namespace

std::optional<QList<Field>> parseMessage(QByteArrayView data) {
    QList<Field> fields;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const auto key = readVarint(data, pos);
        // The low three bits of the key are the wire type and the rest is the field number: 0A
        // means field 1, length-delimited.
        if (!key || (*key >> 3) == 0 || (*key >> 3) > 0x1fffffff)
            return std::nullopt;
        Field field;
        field.number = int(*key >> 3);
        std::optional<quint64> value;
        switch (*key & 7) {
        case 0:
            field.type = WireType::Varint;
            value = readVarint(data, pos);
            break;
        case 1:
            field.type = WireType::Fixed64;
            value = readFixed(data, pos, 8);
            break;
        case 5:
            field.type = WireType::Fixed32;
            value = readFixed(data, pos, 4);
            break;
        case 2: {
            field.type = WireType::LengthDelimited;
            const auto length = readVarint(data, pos);
            // The length is compared as unsigned before the cast, so a huge value cannot turn
            // negative and slip past.
            if (!length || *length > quint64(data.size() - pos))
                return std::nullopt;
            field.bytes = data.sliced(pos, qsizetype(*length));
            pos += qsizetype(*length);
            // The content is in bytes; this zero only satisfies the check for a missing value
            // below.
            value = 0;
            break;
        }
        default:
            return std::nullopt;
        }
        if (!value)
            return std::nullopt;
        field.varint = *value;
        fields.append(field);
    }
    return fields;
}

std::optional<QByteArrayView> lastBytes(const QList<Field> &fields, int number) {
    std::optional<QByteArrayView> found;
    for (const Field &field : fields) {
        if (field.number == number && field.type == WireType::LengthDelimited)
            found = field.bytes;
    }
    return found;
}

} // namespace protobuf
