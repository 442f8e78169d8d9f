#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

#include "e2e/EncBlock.h"

namespace varnu {

// A server text frame as first decoded: the nine known keys, every one but "type"
// optional. `enc` is the sealed envelope, handed on unopened to the encryption driver.
struct RawServerFrame {
    QString type;
    std::optional<QString> initialContent;
    std::optional<QString> content;
    std::optional<qint64> seq;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> agentStatus;
    std::optional<QString> reason;
    std::optional<EncBlock> enc;

    // Nothing when the text is not a JSON object, lacks a string "type", or holds a value
    // of the wrong JSON type under a known key, the envelope's own decoder included (null
    // counts as absent).
    static std::optional<RawServerFrame> decode(QByteArrayView json);

    bool operator==(const RawServerFrame&) const = default;
};

// The typed meaning of a server frame.
struct ServerFrame {
    struct Attached {
        QString initialContent;
        std::optional<EncBlock> enc;
        std::optional<qint64> seq;
        bool operator==(const Attached&) const = default;
    };
    struct Output {
        QString text;
        bool operator==(const Output&) const = default;
    };
    struct LateSnapshot {
        QString content;
        std::optional<EncBlock> enc;
        std::optional<qint64> seq;
        bool operator==(const LateSnapshot&) const = default;
    };
    struct Pong {
        std::optional<qint64> seq;
        std::optional<QString> agentStatus;
        bool operator==(const Pong&) const = default;
    };
    struct Error {
        QString code;
        std::optional<QString> message;
        bool operator==(const Error&) const = default;
    };
    struct Ignored {
        QString type;
        bool operator==(const Ignored&) const = default;
    };
    // An "output" frame without plain content.
    struct EncryptedOutput {
        bool operator==(const EncryptedOutput&) const = default;
    };

    std::variant<Attached, Output, LateSnapshot, Pong, Error, Ignored, EncryptedOutput> value;

    explicit ServerFrame(const RawServerFrame& raw);
    template <typename T>
    explicit ServerFrame(T v) : value(std::move(v)) {}

    bool operator==(const ServerFrame&) const = default;
};

}  // namespace varnu
