#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace varnu {

class APIError;

// The words of sharing: why a shared conversation cannot be read now, and what a failed
// accept or grant tells the person. Codes compare exactly, case included.
struct TranscriptShareCopy {
    struct Blocked {
        QString title;
        std::optional<QString> detail;
        bool operator==(const Blocked&) const = default;
    };

    static const QSet<QString>& vocabulary();
    // The headline and detail for a block reason; `sharedBy` names who shared, when known
    // (trimmed of spaces and tabs; empty counts as unknown).
    static Blocked blocked(const QString& reason, const std::optional<QString>& sharedBy);
    // Decided on the error's code alone.
    static QString acceptFailure(const APIError& error, const std::optional<QString>& sharedBy);
    static QString grantFailure(const APIError& error, const QString& email);
};

}  // namespace varnu
