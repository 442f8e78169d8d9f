/*
 * Picks the sentences a person reads when a shared conversation cannot be opened, accepted or
 * granted. Each function compares a reason or error code exactly, case included, and returns at
 * the first match; what matches nothing gets a general sentence or the error's own text. The
 * functions keep no state between calls. Where the sharer's name is known it is worked into the
 * sentence, otherwise a wording without it is used or the second line is left out.
 */
#include "attach/TranscriptShareCopy.h"

#include "wire/APIError.h"

namespace varnu {

namespace {

// Spaces and tabs only: a line break inside a name is the sender's own.
QString trimBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    // isSpace also covers other Unicode blanks, such as the no-break space. A line break stops the
    // trimming on its side: "\n Ann " becomes "\n Ann". Text made only of blanks comes out empty,
    // as `from` then reaches `to`.
    auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

const QSet<QString>& TranscriptShareCopy::vocabulary() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays good. "unknown" belongs to the set but has no branch of its own in blocked, where it
    // gets the closing answer.
    static const QSet<QString> kReasons{QStringLiteral("pending"),
                                        QStringLiteral("suspended"),
                                        QStringLiteral("revoked"),
                                        QStringLiteral("ended"),
                                        QStringLiteral("unknown"),
                                        QStringLiteral("session_not_live"),
                                        QStringLiteral("agent_too_old"),
                                        QStringLiteral("e2e_device_required"),
                                        QStringLiteral("agent_unreachable"),
                                        QStringLiteral("host_key_mismatch"),
                                        QStringLiteral("host_key_unverifiable")};
    return kReasons;
}

TranscriptShareCopy::Blocked TranscriptShareCopy::blocked(const QString& reason,
                                                          const std::optional<QString>& sharedBy) {
    // A missing name and one of blanks alone both end up empty here, and so count as not named.
    const QString name = sharedBy ? trimBlanks(*sharedBy) : QString();
    const bool named = !name.isEmpty();
    // Both wordings are built before one is chosen, so with an empty name the first has a gap in
    // it and is thrown away. Passing nullopt as the second means that no advice is shown without a
    // name.
    auto with = [&](QString yes, std::optional<QString> no) -> std::optional<QString> {
        return named ? std::optional<QString>(std::move(yes)) : std::move(no);
    };
    if (reason == u"pending")
        return {QStringLiteral("Waiting for you to accept"), std::nullopt};
    // With " Ann " as the sharer the second line reads "Ann hasn't taken it away — it can come
    // back."; without a name it starts with "It hasn't been taken away".
    if (reason == u"suspended")
        return {QStringLiteral("Paused for now"),
                with(name + QStringLiteral(" hasn't taken it away — it can come back."),
                     QStringLiteral("It hasn't been taken away — it can come back."))};
    // Two reasons with one meaning for the reader: access is over. Without a name there is nobody
    // to point to, so the title stands alone.
    if (reason == u"revoked" || reason == u"ended")
        return {QStringLiteral("This conversation isn't shared with you any more"),
                with(QStringLiteral("Ask ") + name + QStringLiteral(" if you need it again."),
                     std::nullopt)};
    if (reason == u"session_not_live")
        return {QStringLiteral("This conversation has stopped for now"),
                with(QStringLiteral("It comes back on its own when ") + name +
                         QStringLiteral(" starts it again. You can leave this tab open."),
                     QStringLiteral("It comes back on its own when it starts again. You can "
                                    "leave this tab open."))};
    if (reason == u"e2e_device_required")
        return {QStringLiteral("Opening the encrypted channel…"), std::nullopt};
    // Kept apart from the unverifiable key below: here the identity contradicts the invitation and
    // the reader is told to stop, there the check is missing and sharing again is the advice.
    if (reason == u"host_key_mismatch")
        return {QStringLiteral("This isn't the machine you were shown"),
                with(QStringLiteral("Stop here and tell ") + name +
                         QStringLiteral(": the conversation is on a machine whose identity "
                                        "doesn't match your invitation."),
                     QStringLiteral("Stop here and tell whoever shared it: the machine's "
                                    "identity doesn't match your invitation."))};
    if (reason == u"host_key_unverifiable")
        return {QStringLiteral("Varnu can't confirm which machine this is"),
                with(QStringLiteral("Ask ") + name +
                         QStringLiteral(" to share it again — the invitation doesn't carry the "
                                        "check."),
                     QStringLiteral("The invitation doesn't carry the check."))};
    if (reason == u"agent_unreachable")
        return {QStringLiteral("The other machine isn't answering"),
                with(QStringLiteral("It usually comes back on its own. ") + name +
                         QStringLiteral(" is the one who can check on it."),
                     QStringLiteral("It usually comes back on its own."))};
    if (reason == u"agent_too_old")
        return {QStringLiteral("Not ready on the other side"),
                with(name + QStringLiteral(" needs to update the machine this conversation "
                                           "runs on."),
                     QStringLiteral("The machine this conversation runs on needs an update."))};
    // Reached by each reason not matched above, an empty or new one included, so a caller gets a
    // title whatever the reason.
    return {QStringLiteral("This conversation can't be opened right now"),
            with(QStringLiteral("Ask ") + name + QStringLiteral(" — it's their conversation."),
                 std::nullopt)};
}

QString TranscriptShareCopy::acceptFailure(const APIError& error,
                                           const std::optional<QString>& sharedBy) {
    const bool named = sharedBy && !sharedBy->isEmpty();
    // Only this code uses the sharer's name; the codes not listed here fall back on the text the
    // error carries.
    if (error.code == u"share_over")
        return named ? *sharedBy + QStringLiteral(" has taken this share back.")
                     : QStringLiteral("This share isn't open any more.");
    if (error.code == u"not_found")
        return QStringLiteral("This share isn't there any more.");
    return error.displayText();
}

QString TranscriptShareCopy::grantFailure(const APIError& error, const QString& email) {
    const QString& code = error.code;
    if (code == u"viewer_not_found")
        return QStringLiteral("Nobody at ") + email +
               QStringLiteral(
                   " uses Varnu. Ask them to sign up first — reading a shared "
                   "conversation needs an account of their own.");
    if (code == u"viewer_is_owner")
        return QStringLiteral("That's your own address — this conversation is already yours.");
    // The error's own detail wins whenever it is set; the built-in sentence serves only when there
    // is none. This speaks to the person sharing, while blocked words the same code for the person
    // invited.
    if (code == u"agent_too_old")
        return error.detail ? *error.detail
                            : QStringLiteral(
                                  "The machine this conversation runs on needs an "
                                  "update before it can be shared.");
    if (code == u"cli_without_transcript")
        return QStringLiteral("Only Claude Code conversations can be shared so far.");
    if (code == u"not_workspace_owner")
        return QStringLiteral("Only the person who started this conversation can share it.");
    if (code == u"invalid_body")
        return QStringLiteral("That doesn't look like an email address.");
    // A code without a sentence here shows the error's own text, so a new code still gives the
    // person an answer.
    return error.displayText();
}

}  // namespace varnu
