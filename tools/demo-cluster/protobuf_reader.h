#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Just enough of the protobuf wire format to read the objects kubectl sends: varints,
// fixed-width and length-delimited fields. Groups (long deprecated) are refused.
namespace protobuf {

enum class WireType { Varint = 0, Fixed64 = 1, LengthDelimited = 2, Fixed32 = 5 };

struct Field {
    int number = 0;
    WireType type = WireType::Varint;
    quint64 varint = 0;   // Varint, Fixed64, Fixed32
    QByteArrayView bytes; // LengthDelimited: a view into the parsed buffer
};

// Splits one message into its fields, in wire order; nullopt when the bytes are not a
// well-formed message (truncated, overlong varint, bad wire type, field number 0).
[[nodiscard]] std::optional<QList<Field>> parseMessage(QByteArrayView data);

// The last length-delimited field with this number (protobuf's "last one wins"), if any.
[[nodiscard]] std::optional<QByteArrayView> lastBytes(const QList<Field> &fields, int number);

} // namespace protobuf
