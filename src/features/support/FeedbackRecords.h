#pragma once

#include <QString>
#include <optional>

#include "wire/WireNews.h"

namespace varnu {

struct Workspace;

// What the control plane answered to an accepted submission.
struct FeedbackReceipt {
    QString id;
    FeedbackKind kind = FeedbackKind::unknown;
    QString status;
    bool operator==(const FeedbackReceipt&) const = default;
};

// The workspace a submission is about.
struct FeedbackContext {
    std::optional<QString> workspaceId;
    std::optional<QString> workspaceName;
    std::optional<QString> hostname;
    std::optional<QString> cliAgent;
    std::optional<QString> workspaceStatus;  // the status's wire word
    bool operator==(const FeedbackContext&) const = default;

    static FeedbackContext of(const Workspace& workspace);
};

// The three states a submission is shown in, and any other word as sent.
struct FeedbackStatusKind {
    enum class Kind { open, inProgress, closed, other };
    Kind kind = Kind::other;
    QString word;  // the word as received (kept for `other`)

    explicit FeedbackStatusKind(const QString& status);
    // "open", "in progress", "closed", or the word itself.
    QString label() const;
    bool operator==(const FeedbackStatusKind&) const = default;
};

}  // namespace varnu
