#include "features/native/AttentionItem.h"

#include <algorithm>
#include <limits>

namespace varnu {

QList<AttentionItem> AttentionItem::list(const QList<Workspace>& workspaces) {
    QList<AttentionItem> items;
    for (const Workspace& w : workspaces) {
        if (!w.needsAttention)
            continue;
        items.append(AttentionItem{w.id, w.name, w.agentHostHostname, w.status, w.e2eEnabled,
                                   w.failureReason, w.lastActivity});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const AttentionItem& a, const AttentionItem& b) {
                         // An undated item counts as the distant past.
                         const qint64 at = a.lastActivity ? a.lastActivity->toMSecsSinceEpoch()
                                                          : std::numeric_limits<qint64>::min();
                         const qint64 bt = b.lastActivity ? b.lastActivity->toMSecsSinceEpoch()
                                                          : std::numeric_limits<qint64>::min();
                         if (at != bt)
                             return at > bt;
                         return a.name.toCaseFolded().localeAwareCompare(b.name.toCaseFolded()) < 0;
                     });
    return items;
}

QString AttentionItem::alertTitle() const {
    if (status == WorkspaceStatus::awaitingInput)
        return name + QStringLiteral(" is asking permission");
    return name + QStringLiteral(" finished its turn");
}

QString AttentionItem::alertBody() const {
    if (status == WorkspaceStatus::awaitingInput)
        return QStringLiteral("The agent stopped for input on ") + hostName + QStringLiteral(".");
    return QStringLiteral("The agent is done on ") + hostName +
           QStringLiteral(". Open it when you can.");
}

}  // namespace varnu
