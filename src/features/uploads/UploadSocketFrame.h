#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace varnu {

// The agent's acknowledgement of one upload as the upload socket hands it on. A sealed one
// carries `enc` (kept as JSON text, never opened here) and no readable path.
struct UploadAckFrame {
    QString uploadId;
    std::optional<QString> path;
    std::optional<QString> relPath;
    std::optional<QString> error;
    std::optional<QByteArray> enc;  // the compact JSON of "enc" when present
    qint64 seq = 0;                 // 0 when the frame has none
    bool operator==(const UploadAckFrame&) const = default;
};

// One text frame the server sends on the upload socket, read as far as the socket needs it.
struct UploadSocketFrame {
    struct Attached {
        bool operator==(const Attached&) const = default;
    };
    struct Error {
        std::optional<QString> code;
        bool operator==(const Error&) const = default;
    };
    struct Ack {
        UploadAckFrame ack;
        bool operator==(const Ack&) const = default;
    };
    // Not JSON, no "type", a type the socket does not read, or an ack without an upload id.
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };

    std::variant<Attached, Error, Ack, Ignored> value;
    bool operator==(const UploadSocketFrame&) const = default;

    static UploadSocketFrame decode(const QByteArray& utf8);
};

}  // namespace varnu
