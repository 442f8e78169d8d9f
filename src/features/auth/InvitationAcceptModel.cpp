/*
 * Takes one invitation from its link to a joined organisation. start or openPasted fixes the
 * active token, load fetches the preview for it, and accept sends it, switches to the joined
 * organisation and reloads the user. `m_stage` says which screen to show, `m_working` keeps
 * accepting and signing out from overlapping, and changed() follows the state changes. The calls
 * are detached coroutines that may outlast the model, so each holds a QPointer to it and tests
 * that before touching members after a wait.
 */
#include "features/auth/InvitationAcceptModel.h"

#include <QPointer>

#include "features/auth/AuthService.h"
#include "features/auth/VarnuLink.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

InvitationAcceptModel::InvitationAcceptModel(AuthService& service, std::optional<QString> token,
                                             QObject* parent)
    : QObject(parent), m_service(service), m_token(std::move(token)) {}

// Works once: a second call does nothing, and neither does a call after openPasted has chosen a
// token. An empty token counts as none and leads to the stage that asks for a link.
void InvitationAcceptModel::start() {
    if (m_started || m_activeToken)
        return;
    m_started = true;
    if (m_token && !m_token->isEmpty()) {
        m_activeToken = m_token;
        detach(load(*m_token), "invitation preview");
        return;
    }
    m_stage = Stage::needsLink;
    Q_EMIT changed();
}

// "Checking" covers two cases: the app is still launching, or it has a session but the user is not
// loaded yet. While reconnecting, a user who is already loaded still counts as signed in.
InvitationAcceptModel::Identity InvitationAcceptModel::identity() const {
    switch (m_service.phase()) {
        case AppPhase::Kind::SignedOut:
            return {Identity::Kind::noSession, {}};
        case AppPhase::Kind::Launching:
            return {Identity::Kind::checking, {}};
        case AppPhase::Kind::Ready:
        case AppPhase::Kind::Reconnecting:
            break;
    }
    const auto me = m_service.me();
    if (!me)
        return {Identity::Kind::checking, {}};
    return {Identity::Kind::signedIn, me->user.email};
}

void InvitationAcceptModel::setPasted(const QString& text) {
    if (text == m_pasted)
        return;
    m_pasted = text;
    Q_EMIT changed();
}

bool InvitationAcceptModel::pasteLooksWrong() const {
    // Blank input is not reported as wrong, so an untouched field shows no complaint.
    return !m_pasted.trimmed().isEmpty() && !VarnuLink::invitationToken(m_pasted);
}

bool InvitationAcceptModel::canOpenPasted() const {
    return VarnuLink::invitationToken(m_pasted).has_value();
}

void InvitationAcceptModel::openPasted() {
    const auto token = VarnuLink::invitationToken(m_pasted);
    if (!token)
        return;
    m_pasted.clear();
    m_refusal.reset();
    // Set before the load so that retry has a token even when this first attempt fails.
    // `m_started` is set as well, so a later start() cannot replace the pasted invitation.
    m_activeToken = token;
    m_started = true;
    detach(load(*token), "invitation preview");
}

void InvitationAcceptModel::retry() {
    // Without an active token there is nothing to fetch again, so the call does nothing.
    if (m_activeToken)
        detach(load(*m_activeToken), "invitation preview");
}

QCoro::Task<> InvitationAcceptModel::load(QString token) {
    QPointer<InvitationAcceptModel> self(this);
    AuthService& service = m_service;
    m_stage = Stage::loading;
    Q_EMIT changed();
    std::optional<InvitationPreview> preview;
    auto call = failureOf(service.invitationPreview(token), &preview);
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    // The model may have been destroyed during the wait. From here on, members are reached only
    // through `self`.
    if (!self)
        co_return;
    // A filled preview is the sign of success; when it is empty, the exception in `failure` says
    // why.
    if (preview) {
        self->m_preview = preview;
        self->m_stage = Stage::loaded;
    } else {
        const AuthFailure f = authFailureFrom(failure);
        // Only a 404 from the control plane means that the invitation is gone. Every other failure
        // counts as unreachable and keeps a message, so the person can retry the same token.
        if (f.apiError && f.status == 404) {
            self->m_stage = Stage::notFound;
        } else {
            self->m_stage = Stage::unreachable;
            self->m_message = f.apiError ? f.displayText : f.description;
        }
    }
    Q_EMIT self->changed();
}

void InvitationAcceptModel::accept() {
    // Accepting needs a loaded preview, because the refusal and joined sentences are built from
    // it. `m_working` is set before the coroutine starts, so a second click is ignored.
    if (!m_activeToken || m_working || !m_preview)
        return;
    m_working = true;
    m_refusal.reset();
    // Read now, because after the switch and reload the current account may already be the joined
    // one.
    const auto me = m_service.me();
    m_previousAccountName =
        me && me->currentAccount ? std::optional(me->currentAccount->name) : std::nullopt;
    Q_EMIT changed();
    detach(runAccept(*m_activeToken, *m_preview), "accept invitation");
}

// On success it switches, reloads and then judges the result from the reloaded user. On failure it
// stores a refusal and, depending on the status, fetches the preview again or asks for sign-in.
// Token and preview are passed by value, so the run keeps working on the invitation that was
// accepted even if the model moves to another.
QCoro::Task<> InvitationAcceptModel::runAccept(QString token, InvitationPreview preview) {
    QPointer<InvitationAcceptModel> self(this);
    AuthService& service = m_service;
    // The outer optional says whether the call answered, the inner one whether the answer named an
    // organisation. Both empty cases collapse to an empty `accountId` below, so `failure` alone
    // decides between success and refusal.
    std::optional<std::optional<QString>> accepted;
    auto call = failureOf(service.acceptInvitation(token), &accepted);
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    const std::optional<QString> accountId = accepted.value_or(std::nullopt);
    if (!failure) {
        // The switch and the reload go through the local `service` reference and run even if the
        // model is gone by now, because the invitation has been accepted either way. `self` is
        // tested only before its members are written.
        if (accountId) {
            // A failed switch is not told: the reload below shows whichever organisation
            // the control plane has current.
            auto sw = failureOf(service.switchAccount(*accountId));
            co_await std::move(sw);
        }
        auto reload = service.reload();
        co_await std::move(reload);
        if (!self)
            co_return;
        // Only the reloaded user says whether the switch took.
        const auto me = service.me();
        // With an accepted id of "a", a reloaded current account "a" gives `current`, while "b",
        // or no user at all, gives `switchFailed`. Without an id no switch was tried, so none can
        // have failed.
        if (!accountId)
            self->m_joined = Joined::notAsked;
        else if (me && me->currentAccount && me->currentAccount->id == *accountId)
            self->m_joined = Joined::current;
        else
            self->m_joined = Joined::switchFailed;
        self->m_joinedName = preview.accountName;
        self->m_stage = Stage::joined;
        self->m_working = false;
        Q_EMIT self->changed();
        co_return;
    }
    if (!self)
        co_return;
    const AuthFailure f = authFailureFrom(failure);
    // Such a failure has no status to act on, so it ends here with an empty code and its own
    // description.
    if (!f.apiError) {
        self->m_refusal = Refusal{QString(), f.description};
        self->m_working = false;
        Q_EMIT self->changed();
        co_return;
    }
    const auto me = service.me();
    self->m_refusal =
        describe(f, preview, me ? std::optional(me->user.email) : std::optional<QString>());
    // Shows the refusal at once, while `m_working` stays true until the follow-up below is done.
    Q_EMIT self->changed();
    if (f.status == 404 || f.status == 409 || f.status == 410) {
        // Show what the invitation is now: gone, used or expired.
        std::optional<InvitationPreview> fresh;
        auto again = failureOf(service.invitationPreview(token), &fresh);
        co_await std::move(again);
        if (!self)
            co_return;
        // If this fetch fails too, the earlier preview and stage remain. The refusal stays in both
        // cases, so the reason is still shown beside the newer state.
        if (fresh) {
            self->m_preview = fresh;
            self->m_stage = Stage::loaded;
        }
    } else if (f.status == 401) {
        // Hands over the token that was being accepted, so the invitation can be taken up again
        // after sign-in.
        Q_EMIT self->signInNeeded(token);
    }
    self->m_working = false;
    Q_EMIT self->changed();
}

void InvitationAcceptModel::signOutAndHold() {
    if (m_working)
        return;
    // Shares the flag with accept, so signing out cannot start while an acceptance is running, nor
    // the other way round.
    m_working = true;
    Q_EMIT changed();
    detach(runSignOut(), "sign out for an invitation");
}

QCoro::Task<> InvitationAcceptModel::runSignOut() {
    QPointer<InvitationAcceptModel> self(this);
    // Copied before the wait, so the invitation that was open when sign-out began is the one
    // handed to sign-in.
    const std::optional<QString> token = m_activeToken;
    auto call = m_service.logOut();
    co_await std::move(call);
    if (!self)
        co_return;
    self->m_working = false;
    Q_EMIT self->changed();
    Q_EMIT self->signInNeeded(token);
}

// Picks by status first; only 403 and 409 also look at the code, because each covers more than one
// situation. A code not known there leaves the switch and gets the failure's own code and text.
// The other listed statuses carry a fixed code of their own instead of `f.code`.
InvitationAcceptModel::Refusal InvitationAcceptModel::describe(
    const AuthFailure& f, const std::optional<InvitationPreview>& preview,
    const std::optional<QString>& signedInAs) {
    if (!f.apiError)
        return {QString(), f.description};
    // A missing and an empty name are treated alike. A 409 "already_in_org" naming Acme reads
    // "You're already part of “Acme”"; without a name it reads "part of another organisation".
    const QString organisation =
        f.bodyAccountName && !f.bodyAccountName->isEmpty()
            ? QStringLiteral("“") + *f.bodyAccountName + QStringLiteral("”")
            : QStringLiteral("another organisation");
    switch (f.status) {
        case 0:
            return {
                QStringLiteral("transport"),
                QStringLiteral("Can't reach Varnu. Nothing was accepted; try again in a moment.")};
        case 401:
            return {
                QStringLiteral("unauthenticated"),
                QStringLiteral("Your session ended before this went through. Sign in again — the "
                               "invitation is still here.")};
        case 403:
            // Names both addresses so the person can see the mismatch; either one falls back to a
            // general phrase when its source is absent.
            if (f.code == u"email_mismatch")
                return {f.code,
                        QStringLiteral("This invitation is for ") +
                            (preview ? preview->email : QStringLiteral("another address")) +
                            QStringLiteral(", but you're signed in as ") +
                            signedInAs.value_or(QStringLiteral("a different account")) +
                            QStringLiteral(". Sign out and sign back in with that address.")};
            break;
        case 404:
            return {
                QStringLiteral("not_found"),
                QStringLiteral("This invitation no longer exists. Ask whoever invited you to send "
                               "a new one.")};
        case 409:
            if (f.code == u"already_in_org")
                return {f.code,
                        QStringLiteral("You're already part of ") + organisation +
                            QStringLiteral(". Leave that organisation first, then accept this "
                                           "invitation.")};
            if (f.code == u"invitation_not_pending")
                return {f.code,
                        QStringLiteral("This invitation is no longer open — it was already ") +
                            f.bodyStatus.value_or(QStringLiteral("closed")) + QStringLiteral(".")};
            break;
        case 410:
            return {QStringLiteral("invitation_expired"),
                    QStringLiteral("This invitation expired while it was open. Ask ") +
                        (preview ? preview->invitedBy : QStringLiteral("whoever invited you")) +
                        QStringLiteral(" for a new one.")};
        case 423:
            return {
                QStringLiteral("account_suspended"),
                QStringLiteral("That organisation is suspended, so nobody can join it right now.")};
        default:
            break;
    }
    return {f.code, f.displayText};
}

QString InvitationAcceptModel::roleSentence(const QString& role) {
    if (role == u"admin")
        return QStringLiteral("as an admin");
    if (role == u"member")
        return QStringLiteral("as a member");
    if (role == u"owner")
        return QStringLiteral("as an owner");
    // A role not listed above is shown as received and without an article: "viewer" gives "as
    // viewer".
    return QStringLiteral("as ") + role;
}

// For Ana, Acme and the role "member" this reads "Ana invited you to join Acme on Varnu as a
// member."
QString InvitationAcceptModel::headline(const InvitationPreview& p) {
    return p.invitedBy + QStringLiteral(" invited you to join ") + p.accountName +
           QStringLiteral(" on Varnu ") + roleSentence(p.role) + QStringLiteral(".");
}

QString InvitationAcceptModel::closedSentence(const InvitationPreview& p) {
    if (p.status == u"accepted")
        return QStringLiteral("This invitation has already been accepted. If that was you, ") +
               p.accountName + QStringLiteral(" is already in your account switcher.");
    if (p.status == u"revoked")
        return QStringLiteral("This invitation was revoked by ") + p.invitedBy +
               QStringLiteral(". Ask for a new one.");
    if (p.status == u"expired")
        return QStringLiteral("This invitation has expired. Ask ") + p.invitedBy +
               QStringLiteral(" to send a new one.");
    // Any other status is quoted word for word, so a new one still gives a readable sentence. A
    // pending invitation would end here too, so callers should ask only about closed ones.
    return QStringLiteral("This invitation is no longer open — the server calls it “") + p.status +
           QStringLiteral("”.");
}

QString InvitationAcceptModel::joinedSentence(const QString& name, Joined joined) {
    switch (joined) {
        case Joined::current:
            return name + QStringLiteral(" is now your current organisation.");
        case Joined::switchFailed:
            return QStringLiteral("You joined ") + name +
                   QStringLiteral(
                       ", but Varnu couldn't make it your current organisation. Pick it "
                       "in the organisation switcher.");
        // No switch was tried, so the plain sentence below says nothing about the current
        // organisation.
        case Joined::notAsked:
            break;
    }
    return QStringLiteral("You joined ") + name + QStringLiteral(".");
}

}  // namespace varnu
