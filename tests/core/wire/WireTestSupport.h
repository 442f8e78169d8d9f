#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

#include "wire/JsonReader.h"
#include "wire/Wire.h"

namespace varnu::test {

// Decodes `json` as T; true when it decodes. `out` receives the record.
template <typename T>
bool decodes(const QByteArray& json, T* out = nullptr) {
    try {
        T value = Wire::decodeStrict<T>(json);
        if (out)
            *out = value;
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

template <typename T>
T decoded(const QByteArray& json) {
    return Wire::decodeStrict<T>(json);
}

// The sorted keys of the JSON object a request record writes.
template <typename T>
QStringList keysOf(const T& request) {
    QStringList keys = request.toJson().keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One table row: an answer body and whether it must decode.
struct DecodeCase {
    const char* json;
    bool ok;
};

template <typename T>
void expectDecodeTable(std::initializer_list<DecodeCase> cases) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodes<T>(QByteArray(c.json)), c.ok);
    }
}

}  // namespace varnu::test
