#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

namespace varnu {

// The frames the client writes on a terminal attach socket, each one JSON text message.
struct ClientFrame {
    struct Input {
        QByteArray data;  // UTF-8
        bool operator==(const Input&) const = default;
    };
    struct Resize {
        int cols = 0;
        int rows = 0;
        bool operator==(const Resize&) const = default;
    };
    struct Ping {
        int seq = 0;
        bool operator==(const Ping&) const = default;
    };
    struct SnapshotRequest {
        bool operator==(const SnapshotRequest&) const = default;
    };

    std::variant<Input, Resize, Ping, SnapshotRequest> value;

    static ClientFrame input(QByteArray utf8) { return {Input{std::move(utf8)}}; }
    static ClientFrame resize(int cols, int rows) { return {Resize{cols, rows}}; }
    static ClientFrame ping(int seq) { return {Ping{seq}}; }
    static ClientFrame snapshotRequest() { return {SnapshotRequest{}}; }

    // The compact JSON text of the frame.
    QByteArray encode() const;

    bool operator==(const ClientFrame&) const = default;
};

}  // namespace varnu
