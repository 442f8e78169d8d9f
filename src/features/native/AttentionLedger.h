#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/native/AttentionItem.h"

namespace varnu {

// Decides, update after update, which workspaces that need the person deserve a
// notification and which notifications have gone stale. Bookkeeping only: it posts nothing.
//
// - The first call after a reset only records: what already waits is not announced.
// - One notification per turn: a workspace still waiting in the same status is not
//   announced again; a change of status is.
// - Once the person has opened a waiting workspace, any new turn (status or last activity)
//   is announced.
// - A workspace that leaves the list is withdrawn; when it comes back it is announced.
struct AttentionLedger {
    // One waiting period of a workspace.
    struct Turn {
        WorkspaceStatus status = WorkspaceStatus::unknown;
        std::optional<QDateTime> activity;
        bool operator==(const Turn&) const = default;

        static Turn of(const AttentionItem& item) { return {item.status, item.lastActivity}; }
    };
    struct Change {
        QList<AttentionItem> announce;  // in the order of the items given
        QStringList retract;
    };

    // The turn of every item of the previous call, announced or not.
    QHash<QString, Turn> announced;
    // The turn a workspace had when the person opened it; kept only while it keeps that turn.
    QHash<QString, Turn> seen;
    bool primed = false;

    // Updates the ledger with the current attention list and answers what to announce and
    // what to withdraw.
    Change change(const QList<AttentionItem>& items);
    // The person opened the workspace `id`: its current turn counts as seen, or, when it
    // is not on the list, the ledger forgets it.
    void view(const QString& id, const QList<AttentionItem>& attention);
};

}  // namespace varnu
