#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <variant>

#include "e2e/E2EBlock.h"
#include "e2e/E2EFrames.h"

namespace varnu {

class E2ESession;

// The live state of one encrypted channel, as the session publishes it.
struct E2EChannelState {
    struct Handshaking {
        int attempt = 0;  // hellos sent in the current exchange; the first is 1
        bool operator==(const Handshaking&) const = default;
    };
    struct HoldingInput {
        qint64 bytes = 0;  // typed bytes held until the key is ready
        bool operator==(const HoldingInput&) const = default;
    };
    struct Failed {
        E2EBlock block;
        bool operator==(const Failed&) const = default;
    };
    struct Ready {
        bool operator==(const Ready&) const = default;
    };

    std::variant<Handshaking, HoldingInput, Failed, Ready> value;

    static E2EChannelState handshaking(int attempt) { return {Handshaking{attempt}}; }
    static E2EChannelState holdingInput(qint64 bytes) { return {HoldingInput{bytes}}; }
    static E2EChannelState failed(E2EBlock block) { return {Failed{std::move(block)}}; }
    static E2EChannelState ready() { return {Ready{}}; }

    bool isFailed() const { return std::holds_alternative<Failed>(value); }
    bool isReady() const { return std::holds_alternative<Ready>(value); }
    bool operator==(const E2EChannelState&) const = default;
};

// What became of one inbound text frame of the attach socket.
struct E2EInbound {
    struct Output {
        QByteArray bytes;  // opened terminal output
        bool operator==(const Output&) const = default;
    };
    struct UploadAck {
        E2EUploadReceipt receipt;
        bool operator==(const UploadAck&) const = default;
    };
    struct Dropped {
        QString reason;  // for the encryption log
        bool operator==(const Dropped&) const = default;
    };
    struct Handled {
        bool operator==(const Handled&) const = default;
    };
    struct Passthrough {
        bool operator==(const Passthrough&) const = default;
    };

    std::variant<Output, UploadAck, Dropped, Handled, Passthrough> value;

    static E2EInbound output(QByteArray bytes) { return {Output{std::move(bytes)}}; }
    static E2EInbound uploadAck(E2EUploadReceipt r) { return {UploadAck{std::move(r)}}; }
    static E2EInbound dropped(QString reason) { return {Dropped{std::move(reason)}}; }
    static E2EInbound handled() { return {Handled{}}; }
    static E2EInbound passthrough() { return {Passthrough{}}; }
    bool operator==(const E2EInbound&) const = default;
};

// The outcome of admitting a workspace (no equality).
struct E2EReadiness {
    // Encrypted, registered and trusted: a new session without a key, which the caller
    // drives over the socket it now connects.
    struct Ready {
        std::shared_ptr<E2ESession> session;
    };
    struct Blocked {
        E2EBlock block;
    };
    struct NotEncrypted {};
    // The person is being asked to confirm the host's fingerprint; do not connect yet.
    struct AwaitingTrust {};

    std::variant<Ready, Blocked, NotEncrypted, AwaitingTrust> value;
};

}  // namespace varnu
