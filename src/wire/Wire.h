#pragma once

// The shared JSON coding of every conversation with the control plane.
//
//   Workspace w = Wire::decode<Workspace>(bytes);       // APIError 200 "decode_failed"
//   Workspace w = Wire::decodeStrict<Workspace>(bytes); // DecodeError (path + reason)
//   auto list = co_await Wire::decodeOnWorker<WorkspaceListResponse>(bytes); // off-thread
//   QByteArray body = Wire::encode(LoginRequest{...});  // compact JSON of toJson()
//
// Records follow the conventions described in wire/JsonReader.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonValue>
#include <concepts>
#include <optional>

#include "platform/Worker.h"
#include "wire/APIError.h"
#include "wire/JSONValue.h"
#include "wire/JsonReader.h"

namespace varnu::Wire {

// Parses a whole answer body; DecodeError when it is empty or not JSON.
QJsonValue parse(const QByteArray& bytes);

// A record that can also be read straight from the bytes: `T::scan` answers what the tree
// decoder would, or nullopt for a body it leaves to the tree decoder (wire/WireListScan.h).
template <typename T>
concept Scannable = requires(QByteArrayView bytes) {
    { T::scan(bytes) } -> std::same_as<std::optional<T>>;
};

// Decodes a whole answer as T through the parsed document; the decoder's own error on
// failure.
template <typename T>
T decodeTree(const QByteArray& bytes) {
    const QJsonValue root = parse(bytes);
    const JsonPath at;
    if (root.isNull() || root.isUndefined())
        DecodeError::fail(at, QStringLiteral("expected a value, found null"));
    return JsonCodec<T>::decode(root, at);
}

// Decodes a whole answer as T; the decoder's own error on failure.
template <typename T>
T decodeStrict(const QByteArray& bytes) {
    if constexpr (Scannable<T>) {
        if (std::optional<T> scanned = T::scan(bytes))
            return std::move(*scanned);
    }
    return decodeTree<T>(bytes);
}

// Decodes a whole answer as T; a failure is APIError status 200, "decode_failed", with a
// detail that names where and why, never a value.
template <typename T>
T decode(const QByteArray& bytes) {
    try {
        return decodeStrict<T>(bytes);
    } catch (const DecodeError& e) {
        throw APIError::decodeFailed(e.description());
    }
}

// `decode`, on a worker (see platform/Worker.h): the same value or the same APIError, while
// the caller's thread goes on with its events. Long lists are decoded this way.
template <typename T>
QCoro::Task<T> decodeOnWorker(QByteArray bytes, WorkerRunner runner = {}) {
    return onWorker<T>([bytes = std::move(bytes)] { return decode<T>(bytes); }, std::move(runner));
}

// The compact JSON of a value (a record with toJson(), a list, a JSONValue...).
template <typename T>
QByteArray encode(const T& value) {
    const QJsonValue v = JsonCodec<T>::encode(value);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

inline QByteArray encode(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace varnu::Wire
