#pragma once

// Records read from a whole text that is not a control-plane answer: a socket frame, a stored
// keyring item, a message from another copy of the app. They go through the same JsonReader
// as every answer; what does not read is dropped without a word, never reported.

#include <QByteArray>
#include <optional>

#include "wire/JsonReader.h"
#include "wire/Wire.h"

namespace varnu {

// Decodes a whole text as T, or nothing when it is not JSON or does not fit the record.
template <typename T>
std::optional<T> decodeIfFits(const QByteArray& bytes) {
    try {
        return Wire::decodeStrict<T>(bytes);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// A member read leniently: present with a value T does not read, it counts as absent instead
// of failing the record. For the heads of frames and local messages, whose other members
// still count when one is wrong.
template <typename T>
struct Lenient {
    std::optional<T> value;
};

template <typename T>
struct JsonCodec<Lenient<T>> {
    static Lenient<T> decode(const QJsonValue& v, const JsonPath& at) {
        try {
            return {JsonCodec<T>::decode(v, at)};
        } catch (const DecodeError&) {
            return {};
        }
    }
};

// The member `key` of `r` read leniently: nothing when absent, null or of another type.
template <typename T>
std::optional<T> readLeniently(const JsonReader& r, JsonKey key) {
    if (std::optional<Lenient<T>> member = r.optional<Lenient<T>>(key))
        return std::move(member->value);
    return std::nullopt;
}

}  // namespace varnu
