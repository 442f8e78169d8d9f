/*
 * Turns the workspace list into sorted attention items and words the notification for each one.
 * list() filters and copies the fields, so an item stands apart from the Workspace it came from;
 * alertTitle and alertBody then choose between two wordings by status, and alertBody runs the host
 * name through escapedMarkup.
 */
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
    // Stable, so items equal in time and in case-folded name keep the workspace list's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const AttentionItem& a, const AttentionItem& b) {
                         // An undated item counts as the distant past.
                         const qint64 at = a.lastActivity ? a.lastActivity->toMSecsSinceEpoch()
                                                          : std::numeric_limits<qint64>::min();
                         const qint64 bt = b.lastActivity ? b.lastActivity->toMSecsSinceEpoch()
                                                          : std::numeric_limits<qint64>::min();
                         if (at != bt)
                             return at > bt;
                         // Reached on equal times, which includes two undated items, as both carry
                         // the minimum.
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
    // Notification servers that announce "body-markup" read the body as markup, and the host
    // name is enrolled by someone else: a name holding a tag would become a link or an image.
    const QString host = escapedMarkup(hostName);
    if (status == WorkspaceStatus::awaitingInput)
        return QStringLiteral("The agent stopped for input on ") + host + QStringLiteral(".");
    return QStringLiteral("The agent is done on ") + host +
           QStringLiteral(". Open it when you can.");
}

QString AttentionItem::escapedMarkup(const QString& text) {
    QString out;
    // A lower bound, since each escape makes the text longer.
    out.reserve(text.size());
    // One pass over the input, so the ampersands written here are not escaped again: `a<b&c`
    // becomes `a&lt;b&amp;c`.
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

}  // namespace varnu
