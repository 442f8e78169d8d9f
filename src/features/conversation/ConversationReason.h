#pragma once

#include <QString>
#include <optional>

namespace varnu {

// The sentence the pane shows for a conversation that cannot be shown.
struct ConversationReason {
    QString title;
    std::optional<QString> detail;
    bool operator==(const ConversationReason&) const = default;

    // `code` is the model's reason code; `cli` the coding agent the server named, verbatim.
    static ConversationReason text(const QString& code, const std::optional<QString>& cli);
};

}  // namespace varnu
