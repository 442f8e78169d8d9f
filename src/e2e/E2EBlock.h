#pragma once

#include <QString>
#include <optional>

#include "platform/Tone.h"

namespace varnu {

// Why an encrypted workspace cannot open or cannot go on, with what the person sees.
struct E2EBlock {
    enum class Kind {
        hostKeyMissing,       // payload: hostLabel
        trustUnknown,         // payload: detailText
        trustRefused,         // payload: detailText
        deviceNotRegistered,  // payload: optional detailText
        sessionKeyRefused,    // payload: reason, optional detailText
        sessionKeyUntrusted,  // payload: detailText
        trustDeclined,
        hostKeyChanged,
        serverInconsistent,
        deviceRejected,
        handshakeStalled,
        channelUnusable,
        cryptoFailing,
        encryptionLost,  // seen encrypted before, now reported in the clear
    };
    enum class Action { verifyFingerprint, reconnect, none };

    Kind kind = Kind::handshakeStalled;
    QString hostLabel;
    QString reason;
    std::optional<QString> detailText;

    static E2EBlock hostKeyMissing(QString hostLabel);
    static E2EBlock trustUnknown(QString detail);
    static E2EBlock trustRefused(QString detail);
    static E2EBlock deviceNotRegistered(std::optional<QString> detail = std::nullopt);
    static E2EBlock sessionKeyRefused(QString reason, std::optional<QString> detail);
    static E2EBlock sessionKeyUntrusted(QString detail);
    static E2EBlock of(Kind kind);  // the cases without a payload

    QString title() const;
    QString detail() const;
    Tone tone() const;
    Action action() const;

    // Same case and equal payloads; strings compare as Unicode text (canonically
    // equivalent strings are equal, letter case counts).
    bool operator==(const E2EBlock& other) const;
};

}  // namespace varnu
