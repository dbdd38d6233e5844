#pragma once

#include "fuzz_check.h"

#include "utils/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <variant>

namespace fuzz {

// The outcome of one parse: the records, or the failure text.
template <typename T> using Parsed = std::variant<QList<T>, QString>;

template <typename T, typename Parse> Parsed<T> parsedBy(Parse parse) {
    try {
        return parse();
    } catch (const Exception &e) {
        return e.message();
    }
}

// kubectl's output reaches the parser in either form: a buffer with room for simdjson's padding
// (parsed in place) or a tight one (copied first). Both, and the view, must agree exactly.
template <typename T, typename Parse>
Parsed<T> parsedAllWays(const uint8_t *data, size_t size, Parse parse) {
    const QByteArray tight(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray padded;
    padded.reserve(qsizetype(size + simdjson::SIMDJSON_PADDING));
    padded.append(tight);
    FUZZ_CHECK(padded.capacity() - padded.size() >= qsizetype(simdjson::SIMDJSON_PADDING));

    const Parsed<T> inPlace = parsedBy<T>([&] { return parse(padded); });
    const Parsed<T> copied = parsedBy<T>([&] { return parse(tight); });
    const Parsed<T> viewed = parsedBy<T>([&] { return parse(QByteArrayView(tight)); });
    FUZZ_CHECK(inPlace == copied);
    FUZZ_CHECK(inPlace == viewed);
    // The padding must not have been read as input.
    FUZZ_CHECK(padded == tight);
    if (const QString *failure = std::get_if<QString>(&inPlace))
        FUZZ_CHECK(!failure->isEmpty());
    return inPlace;
}

// Big listings are read an item at a time. Wherever that reading accepts a document, it gives
// exactly the records of the whole reading; a document the whole reading refuses, it never
// accepts. Both forms of the buffer (padded and tight).
template <typename T, typename Read>
void checkItemByItem(const uint8_t *data, size_t size, const Parsed<T> &whole, Read read) {
    const QByteArray tight(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray padded;
    padded.reserve(qsizetype(size + simdjson::SIMDJSON_PADDING));
    padded.append(tight);
    const QByteArray *const forms[] = {&tight, &padded};
    for (const QByteArray *bytes : forms) {
        const std::optional<QList<T>> pieces = read(*bytes);
        if (!pieces)
            continue;
        const auto *records = std::get_if<QList<T>>(&whole);
        FUZZ_CHECK(records && *pieces == *records);
    }
}

} // namespace fuzz
