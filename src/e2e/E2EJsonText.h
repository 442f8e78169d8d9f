#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <optional>
#include <utility>

#include "e2e/E2EEncoding.h"
#include "wire/JsonReader.h"

namespace varnu {

// Compact JSON text for the end-to-end frames, keys in the order they are added (the
// order the protocol lists them). Strings are escaped per RFC 8259.
class E2EJsonText {
public:
    E2EJsonText& string(QLatin1StringView key, const QString& value);
    E2EJsonText& integer(QLatin1StringView key, qint64 value);
    // `json` must already be one JSON value (a nested object).
    E2EJsonText& raw(QLatin1StringView key, const QByteArray& json);
    QByteArray finish() const& { return m_text + '}'; }
    QByteArray finish() && {
        m_text += '}';
        return std::move(m_text);
    }

private:
    void key(QLatin1StringView key);
    QByteArray m_text = "{";
};

// Reads one object of a frame as record T through the JSON reader: absent and null are
// "missing"; a present value of the wrong JSON type refuses the whole frame (nothing), as
// the protocol drops such a frame without a word.
template <JsonRecord T>
std::optional<T> e2eReadObject(const QJsonObject& object) {
    try {
        return JsonCodec<T>::decode(QJsonValue(object), JsonPath{});
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// How many leading units of `in` are plain JSON string content: ASCII from space on, not a
// quote, not a backslash. With `out`, those units are also narrowed into it (it may be
// written past the answer, never past `n`).
qsizetype e2ePlainPrefix(const char16_t* in, qsizetype n, char* out);
// The same with at most the given vector instructions (see E2ESimd).
qsizetype e2ePlainPrefix(const char16_t* in, qsizetype n, char* out, E2ESimd simd);

// Parses `text` as one JSON object; nothing for anything else.
std::optional<QJsonObject> e2eParseObject(QByteArrayView text);

// A whole text as record T: nothing when it is not one JSON object or does not fit T.
template <JsonRecord T>
std::optional<T> e2eDecodeText(QByteArrayView text) {
    const std::optional<QJsonObject> object = e2eParseObject(text);
    if (!object)
        return std::nullopt;
    return e2eReadObject<T>(*object);
}

}  // namespace varnu
