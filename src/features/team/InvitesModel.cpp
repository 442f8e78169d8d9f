/*
 * Holds the state behind the invites tab: the list of codes, the two drafts, and the progress and
 * outcome of minting and revoking. The public operations pass a guarded pointer to static
 * coroutines, which check it again after a wait because the model may be gone by then. A
 * successful mint or revoke ends in a forced load, so the list and its counters come from the
 * service and are not patched here. Failures become sentences in the error fields, and changed()
 * tells the views to read again. InviteState turns a code's status into what its row shows.
 */
#include "features/team/InvitesModel.h"

#include <QTextBoundaryFinder>

#include "features/settings/SettingsAnswer.h"
#include "features/settings/SettingsModel.h"
#include "platform/Clock.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/WireAccount.h"

namespace varnu {

namespace {
// These words are compared exactly, case included, and also serve as the labels of the three known
// states.
const QString kPending = QStringLiteral("pending");
const QString kRedeemed = QStringLiteral("redeemed");
const QString kRevoked = QStringLiteral("revoked");

// Text of nothing but spaces counts as absent: "  a " gives "a", "   " gives no value.
std::optional<QString> trimmedOrNone(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// An absent status counts as pending, but an empty one does not, although InviteState::of labels
// an empty one pending.
bool countsAsPending(const BetaInvite& invite) {
    return !invite.status || *invite.status == kPending;
}
}  // namespace

InvitesModel::InvitesModel(InvitesCalls calls, AppModel& app, Clock& clock, QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_app(app), m_clock(clock) {}

QString InvitesModel::describeMint(std::exception_ptr error) {
    // No value here means the exception is not an APIError; the general wording then applies.
    const std::optional<APIError> api = APIError::from(error);
    if (!api)
        return SettingsModel::describe(error);
    if (api->code == u"already_known") {
        // The body may be absent, and so may the reason in it. Neither comparison below matches
        // then, and the sentence covering both cases is used.
        const std::optional<QString> reason = api->body ? api->body->reason : std::nullopt;
        if (reason == u"registered")
            return QStringLiteral(
                "That address already has a Varnu account — they can sign in without an invite.");
        if (reason == u"invited")
            return QStringLiteral(
                "That address already has a pending invite. Copy its link from the list below "
                "rather than spending another one.");
        return QStringLiteral(
            "That address is already registered, or already holds a pending invite. It doesn't "
            "need a new code.");
    }
    if (api->code == u"no_quota")
        return QStringLiteral(
            "You're out of invites. Revoking a pending one gives that invite back; otherwise "
            "more are granted over time.");
    if (api->code == u"rate_limited") {
        // A wait below one second, or none given, takes the sentence without a number, so nobody
        // reads "Try again in 0s."
        if (api->retryAfter && *api->retryAfter >= 1)
            return QStringLiteral("That's too many invites in a row. Try again in ") +
                   QString::number(*api->retryAfter) + QStringLiteral("s.");
        return QStringLiteral("That's too many invites in a row. Wait a moment, then try again.");
    }
    if (api->code == u"invalid_body")
        return QStringLiteral(
            "That email address doesn't look right. Fix it, or clear the field for a link you "
            "can hand over yourself.");
    return SettingsModel::describe(error);
}

QString InvitesModel::describeRevoke(std::exception_ptr error) {
    const std::optional<APIError> api = APIError::from(error);
    if (api && api->code == u"not_pending")
        return QStringLiteral(
            "That invite isn't pending any more — somebody has used it, or it was already "
            "revoked. Refresh to see where it stands.");
    if (api && api->code == u"not_found")
        return QStringLiteral("That invite is already gone. Refresh the list.");
    return SettingsModel::describe(error);
}

// Walks grapheme boundaries, so the cut does not split a surrogate pair or part a letter from its
// accents. For "abc" and a limit of 2 the boundaries are 1 and 2, giving "ab"; with a limit of 5
// the finder runs out after 3 and the whole text comes back.
QString InvitesModel::firstGraphemes(const QString& text, int limit) {
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype at = 0;
    while (seen < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        at = next;
        ++seen;
    }
    return text.left(at);
}

// The finder starts at position 0 and reports the boundaries after it, so each hit closes one
// character and an empty text gives 0.
qsizetype InvitesModel::graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

void InvitesModel::setDraftEmail(const QString& text) {
    // Unchanged text emits nothing, so a field that writes the same draft back does not set off
    // another round of updates.
    if (text == m_draftEmail)
        return;
    m_draftEmail = text;
    Q_EMIT changed();
}

void InvitesModel::setDraftNote(const QString& text) {
    if (text == m_draftNote)
        return;
    m_draftNote = text;
    Q_EMIT changed();
}

// No value until a list is loaded. A refresh leaves the loaded list in place, so the numbers stay
// up while it runs.
std::optional<InvitesModel::Counts> InvitesModel::counts() const {
    const MyBetaInvitesResponse* loaded = m_invites.value();
    if (!loaded || !m_invites.isLoaded())
        return std::nullopt;
    // The service's own numbers win over the tally below, which counts just the codes in the list.
    if (loaded->stats)
        return Counts{loaded->stats->issued, loaded->stats->redeemed, loaded->stats->pending};
    // A revoked code adds to issued alone. Statuses pending, redeemed, revoked and absent give
    // issued 4, redeemed 1, pending 2.
    Counts counts;
    for (const BetaInvite& invite : loaded->invites) {
        ++counts.issued;
        if (invite.status == kRedeemed)
            ++counts.redeemed;
        if (countsAsPending(invite))
            ++counts.pending;
    }
    return counts;
}

bool InvitesModel::hasPendingInvite() const {
    const MyBetaInvitesResponse* loaded = m_invites.value();
    if (!loaded || !m_invites.isLoaded())
        return false;
    return std::any_of(loaded->invites.begin(), loaded->invites.end(), countsAsPending);
}

std::optional<QString> InvitesModel::trimmedEmail() const {
    return trimmedOrNone(m_draftEmail);
}

std::optional<QString> InvitesModel::trimmedNote() const {
    return trimmedOrNone(m_draftNote);
}

QCoro::Task<> InvitesModel::load(bool force) {
    return runLoad(this, force);
}

// Static, with the model behind a QPointer, because the model can be destroyed while the call is
// out. Nothing of it may be read after the await before the pointer is checked.
QCoro::Task<> InvitesModel::runLoad(QPointer<InvitesModel> self, bool force) {
    using Load = SettingsLoad<MyBetaInvitesResponse>;
    if (!self)
        co_return;
    const std::optional<MeResponse>& me = self->m_app.me();
    // The id is copied because it is needed after the wait, when the app may hold another person's
    // data.
    const std::optional<QString> user = me ? std::optional(me->user.id) : std::nullopt;
    // The list held is somebody else's: drop it, its outcome and the drafts first.
    if (self->m_whoseList && self->m_whoseList != user) {
        self->m_invites = Load::idle();
        self->m_whoseList.reset();
        self->m_lastMint.reset();
        self->m_draftEmail.clear();
        self->m_draftNote.clear();
        Q_EMIT self->changed();
    }
    if (self->m_invites.isLoaded() && !force)
        co_return;
    // A refresh keeps the old list readable and raises a flag; the loading state is for when there
    // is no list to show.
    if (self->m_invites.isLoaded())
        self->m_refreshing = true;
    else
        self->m_invites = Load::loading();
    Q_EMIT self->changed();
    QCoro::Task<SettingsAnswer<MyBetaInvitesResponse>> asking =
        askSettings(self->m_clock, self->m_calls.mine(), &SettingsModel::describe);
    SettingsAnswer<MyBetaInvitesResponse> got = co_await std::move(asking);
    if (!self)
        co_return;
    // The list is recorded under the person it was asked for, not whoever is signed in now, so the
    // next load can notice a change and drop it.
    if (got.answer) {
        self->m_invites = Load::loaded(std::move(*got.answer));
        self->m_whoseList = user;
        self->m_refreshError.reset();
    } else if (self->m_invites.isLoaded()) {
        // A failed refresh leaves the loaded list alone and reports beside it; without a list the
        // failure becomes the state itself.
        self->m_refreshError = got.failure;
    } else {
        self->m_invites = Load::failed(got.failure);
    }
    self->m_refreshing = false;
    Q_EMIT self->changed();
}

QCoro::Task<> InvitesModel::mint() {
    return runMint(this);
}

// One mint at a time. QCoro tasks start at once, so m_minting is already set when mint() returns
// and a second click ends at the guard.
QCoro::Task<> InvitesModel::runMint(QPointer<InvitesModel> self) {
    using Kind = MintOutcome::Kind;
    if (!self || self->m_minting)
        co_return;
    // Taken before the wait: the draft can be edited meanwhile, and the outcome must name the
    // address that was sent.
    const std::optional<QString> email = self->trimmedEmail();
    std::optional<QString> note = self->trimmedNote();
    // Trimmed first, then cut, so spaces at the ends do not use up the limit: 130 characters after
    // trimming become 120.
    if (note)
        note = firstGraphemes(*note, kNoteLimit);
    self->m_minting = true;
    self->m_mintError.reset();
    self->m_lastMint.reset();
    Q_EMIT self->changed();
    QCoro::Task<SettingsAnswer<BetaInvite>> asking =
        askSettings(self->m_clock, self->m_calls.mint(email, note), &describeMint);
    SettingsAnswer<BetaInvite> got = co_await std::move(asking);
    if (!self)
        co_return;
    // The drafts stay as they are, so the person can correct them and try again.
    if (!got.answer) {
        self->m_mintError = got.failure;
        self->m_minting = false;
        Q_EMIT self->changed();
        co_return;
    }
    self->m_draftEmail.clear();
    self->m_draftNote.clear();
    // Without an address the result is a link to hand over. With one, an absent emailSent reads as
    // sent; just an explicit false gives notSent.
    if (!email)
        self->m_lastMint = MintOutcome{Kind::link, {}, *got.answer};
    else if (got.answer->emailSent.value_or(true))
        self->m_lastMint = MintOutcome{Kind::sent, *email, *got.answer};
    else
        self->m_lastMint = MintOutcome{Kind::notSent, *email, *got.answer};
    // Lowered before the reload, so another mint need not wait for the list. A failed reload does
    // not turn this mint into a failure.
    self->m_minting = false;
    Q_EMIT self->changed();
    QCoro::Task<> reload = self->load(true);
    co_await std::move(reload);
}

QCoro::Task<> InvitesModel::revoke(QString inviteId) {
    return runRevoke(this, std::move(inviteId));
}

// Running revokes are tracked by id: different codes can be revoked side by side, while a second
// request for the same one does nothing.
QCoro::Task<> InvitesModel::runRevoke(QPointer<InvitesModel> self, QString inviteId) {
    if (!self || self->m_revoking.contains(inviteId))
        co_return;
    self->m_revoking.insert(inviteId);
    self->m_revokeError.reset();
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    std::optional<QString> failure;
    try {
        QCoro::Task<> send = self->m_calls.revoke(inviteId);
        QCoro::Task<> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(send));
        co_await std::move(raced);
    } catch (...) {
        // A handler cannot contain co_await, so it just keeps the sentence, and the follow-up
        // happens after the block.
        failure = describeRevoke(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_revoking.remove(inviteId);
    if (failure) {
        self->m_revokeError = failure;
        Q_EMIT self->changed();
        co_return;
    }
    // The last mint's card would go on offering the link of a code that has just been revoked.
    if (self->m_lastMint && self->m_lastMint->invite.id == inviteId)
        self->m_lastMint.reset();
    Q_EMIT self->changed();
    QCoro::Task<> reload = self->load(true);
    co_await std::move(reload);
}

// "redeemed" gives that kind with no text; a word not known here, say "paused", gives unknown and
// keeps the word for label() to show.
InviteState InviteState::of(const std::optional<QString>& status) {
    if (!status || status->isEmpty() || *status == kPending)
        return {Kind::pending, {}};
    if (*status == kRedeemed)
        return {Kind::redeemed, {}};
    if (*status == kRevoked)
        return {Kind::revoked, {}};
    return {Kind::unknown, *status};
}

// Absent gives true; an empty status gives false, even though of() reads it as pending.
bool InviteState::offersActions(const std::optional<QString>& status) {
    return status.value_or(kPending) == kPending;
}

QString InviteState::label() const {
    switch (kind) {
        case Kind::pending:
            return kPending;
        case Kind::redeemed:
            return kRedeemed;
        case Kind::revoked:
            return kRevoked;
        case Kind::unknown:
            break;
    }
    // Reached for unknown alone, the one kind for which of() fills in the text.
    return text;
}

// Who redeemed the code outranks whom it was sent to, so a code with both names the redeemer. A
// code with neither and the note "beta" reads "Open link · beta".
QString InviteState::hint(const BetaInvite& invite) {
    QString line;
    if (invite.redeemedBy)
        line = QStringLiteral("Redeemed by ") + invite.redeemedBy->email;
    else if (invite.email)
        line = QStringLiteral("Sent to ") + *invite.email;
    else
        line = QStringLiteral("Open link");
    if (invite.note && !invite.note->isEmpty())
        line += QStringLiteral(" · ") + *invite.note;
    return line;
}

}  // namespace varnu
