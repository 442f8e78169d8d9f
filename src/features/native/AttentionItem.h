#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "wire/WireWorkspaces.h"

namespace varnu {

// One workspace that needs the person, as the badge, the notifications and the menu-bar
// panel show it.
struct AttentionItem {
    QString id;
    QString name;
    QString hostName;
    WorkspaceStatus status = WorkspaceStatus::unknown;
    bool e2eEnabled = false;
    std::optional<QString> failureReason;
    std::optional<QDateTime> lastActivity;

    bool operator==(const AttentionItem&) const = default;

    // The workspaces flagged as needing the person, newest activity first (undated ones
    // last), then by name without regard to case; otherwise in list order.
    static QList<AttentionItem> list(const QList<Workspace>& workspaces);

    // The notification's texts; they depend on the status only.
    QString alertTitle() const;
    // The body goes out as markup: outside names in it have `&`, `<` and `>` escaped.
    QString alertBody() const;

    static QString escapedMarkup(const QString& text);
};

}  // namespace varnu
