/*
 * Turns transcript shares, reader lists and the live watcher into the words and flags that the
 * sharing views display. Nothing is kept between calls, so a view has to call again when its share
 * or watcher changes. Block reasons are worded by TranscriptShareCopy in the sidebar row, the
 * reader status and the pane alike.
 */
#include "features/sharing/SharePresentation.h"

#include "attach/TranscriptShareCopy.h"
#include "attach/TranscriptWatchSession.h"

namespace varnu::SharePresentation {

namespace {

// Strips spaces and tabs at both ends and, unlike QString::trimmed, leaves line breaks. A text of
// blanks alone moves `from` up to `to`, which gives an empty string.
QString trimBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

QString agentOf(const TranscriptShare& share) {
    // A share without a workspace record falls back to this fixed agent.
    return share.workspace ? share.workspace->cliAgent : QStringLiteral("claude-code");
}

SharedConversation row(const TranscriptShare& share, bool busy) {
    SharedConversation r;
    r.id = share.id;
    r.workspaceId = share.workspaceId;
    r.title = share.title();
    r.sharedBy = share.sharedByLabel();
    r.pending = share.status == u"pending";
    r.openable = share.isOpenable();
    r.busy = busy;
    r.cliAgent = agentOf(share);
    const QString by = r.sharedBy;
    // A block reason replaces the usual line and help, but `pending` and `openable` keep the
    // values set above, so a row can be pending and blocked at once.
    if (const std::optional<QString> reason = share.blockLabel()) {
        const TranscriptShareCopy::Blocked words = TranscriptShareCopy::blocked(*reason, by);
        r.blocked = true;
        r.line = words.title;
        r.help = words.detail ? words.title + u' ' + *words.detail : words.title;
    } else {
        r.line = QStringLiteral("from ") + by;
        r.help = r.pending ? by + QStringLiteral(" shared «") + r.title +
                                 QStringLiteral("» with you, to read.")
                           : QStringLiteral("«") + r.title + QStringLiteral("», shared by ") + by +
                                 QStringLiteral(" — read only.");
    }
    r.acceptHelp = QStringLiteral("Start reading ") + by +
                   QStringLiteral("'s conversation. You can't type in it, ") +
                   QStringLiteral("and they aren't waiting on you.");
    // Leaving means turning down an invitation while the share is pending, and stopping reading
    // otherwise.
    r.leaveHelp =
        r.pending ? QStringLiteral("Turn it down. ") + by + QStringLiteral(" can invite you again.")
                  : QStringLiteral(
                        "Stop reading it. What you have already read stays "
                        "yours; ") +
                        by + QStringLiteral(" can invite you again.");
    return r;
}

// The order of the checks matters: a list that is not the person's gives no count even if it has
// rows. With a record count of 3, a loaded list of 2 rows gives 2 and a loaded empty one gives 0;
// a list that is absent or not yet loaded gives 3.
std::optional<int> count(const std::optional<TranscriptSharesModel::Watchers>& entry,
                         int recordCount) {
    if (entry && entry->notMine)
        return std::nullopt;
    if (entry && entry->loaded)
        return int(entry->rows.size());
    return recordCount;
}

QString controlHelp(int count) {
    // Zero and negative counts both read as nobody.
    if (count <= 0)
        return QStringLiteral("Nobody is reading this conversation. Share it, read-only.");
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" person is") : QStringLiteral(" people are")) +
           QStringLiteral(" reading this conversation");
}

QString controlName(int count) {
    if (count <= 0)
        return QStringLiteral("Share this conversation");
    return QString::number(count) + QStringLiteral(" reading this conversation");
}

QString readerName(const TranscriptShare& share) {
    if (!share.viewer)
        return QStringLiteral("someone");
    // A name that is missing, empty or only blanks falls back to the e-mail address.
    const QString name = trimBlanks(share.viewer->name.value_or(QString()));
    return name.isEmpty() ? share.viewer->email : name;
}

QString readerStatus(const TranscriptShare& share) {
    // A status that cannot be parsed leaves this empty and matches none of the cases, so the raw
    // text is returned at the end.
    const std::optional<TranscriptShareStatus> status = transcriptShareStatusFromRaw(share.status);
    if (status == TranscriptShareStatus::pending)
        return QStringLiteral("invited — hasn't opened it yet");
    // Only the exact scope `whole` reads as the whole conversation; any other value reads as from
    // when they joined.
    if (status == TranscriptShareStatus::accepted)
        return QStringLiteral("reading ") + (share.scope == u"whole"
                                                 ? QStringLiteral("the whole conversation")
                                                 : QStringLiteral("from when they joined"));
    if (status == TranscriptShareStatus::suspended) {
        if (!share.suspendedReason)
            return QStringLiteral("paused");
        // No sharer name is passed for the wording, and the title is lowercased because it
        // continues a sentence after the dash.
        return QStringLiteral("paused — ") +
               TranscriptShareCopy::blocked(*share.suspendedReason, std::nullopt).title.toLower();
    }
    return share.status;
}

bool readerReading(const TranscriptShare& share) {
    return transcriptShareStatusFromRaw(share.status) == TranscriptShareStatus::accepted;
}

QString dialogTitle(const QString& conversationName) {
    return QStringLiteral("Share «") + conversationName + QStringLiteral("», read-only");
}

QString scopeTitle(TranscriptShareScope scope) {
    return scope == TranscriptShareScope::fromNow ? QStringLiteral("From now on")
                                                  : QStringLiteral("The whole conversation");
}

QString scopeExplanation(TranscriptShareScope scope) {
    return scope == TranscriptShareScope::fromNow
               ? QStringLiteral("They see what happens from the moment they open it.")
               : QStringLiteral("They can scroll back through everything already said.");
}

QString sharedByHelp(const TranscriptShare& share) {
    // Prefers the granter's e-mail address and uses the general label when the share has no
    // granter.
    return share.grantedBy ? share.grantedBy->email : share.sharedByLabel();
}

QString readOnlyHelp(const TranscriptShare& share) {
    const QString by = share.sharedByLabel();
    return QStringLiteral("You are reading ") + by + QStringLiteral("'s conversation. ") +
           QStringLiteral("Nothing you do here reaches the CLI, and ") + by +
           QStringLiteral(" is not waiting on you.");
}

PaneContent pane(const TranscriptShare& share, const TranscriptWatchSession* watch) {
    // The watcher's reason comes first, as it may report a block the share record does not have;
    // the share's own is used when there is no watcher or it has no reason.
    std::optional<QString> reason = watch ? watch->block() : std::nullopt;
    if (!reason)
        reason = share.blockLabel();
    if (reason) {
        const TranscriptShareCopy::Blocked words =
            TranscriptShareCopy::blocked(*reason, share.sharedByLabel());
        return {PaneContent::Kind::message, words.title, words.detail};
    }
    // A default PaneContent is the skeleton, shown until a watcher exists.
    if (!watch)
        return {};
    // Checked after the block reasons, so a closed watcher that has a reason shows the reason and
    // not its plain label.
    if (watch->state().kind == TranscriptWatchSession::State::Kind::closed)
        return {PaneContent::Kind::message, watch->state().label, std::nullopt};
    return {PaneContent::Kind::conversation, {}, std::nullopt};
}

}  // namespace varnu::SharePresentation
