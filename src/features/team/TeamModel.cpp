/*
 * Holds the roster of the current organisation and carries out invitations, role changes, removals
 * and revocations on it. Two generations guard the waits: m_loads lets the newest roster load win,
 * and m_writes cuts off changes begun for an organisation that has since been left. A row change
 * is checked against the loaded roster before it is sent, and endRowChange() then reloads on
 * success or records the failure. An invitation reloads in the same way. Switching organisation
 * goes through forgetAccount(), which makes running work stale and clears what it would have
 * cleared.
 */
#include "features/team/TeamModel.h"

#include "features/settings/SettingsAnswer.h"
#include "features/settings/SettingsModel.h"
#include "platform/Clock.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/WireAccount.h"

namespace varnu {

namespace {
// Shown both as the roster's failure and as the error of an invitation tried without an
// organisation.
const QString kNoOrganisation =
    QStringLiteral("You're not in an organisation yet, so there is no team to show.");
}  // namespace

namespace TeamRowActions {
// fromRaw() searches this list, so an action left out of it could not be read back from its word.
QList<TeamRowAction> all() {
    return {TeamRowAction::makeOwner, TeamRowAction::makeAdmin, TeamRowAction::makeMember,
            TeamRowAction::remove};
}

// The words fromRaw() turns back into actions; changing one breaks the match for words already
// handed out. Removal is the value after the switch, so there is a result on each path.
QString raw(TeamRowAction action) {
    switch (action) {
        case TeamRowAction::makeOwner:
            return QStringLiteral("makeOwner");
        case TeamRowAction::makeAdmin:
            return QStringLiteral("makeAdmin");
        case TeamRowAction::makeMember:
            return QStringLiteral("makeMember");
        case TeamRowAction::remove:
            break;
    }
    return QStringLiteral("remove");
}

// An exact match: "makeAdmin" is found, "MakeAdmin" gives no value. The qualified call is needed
// because the parameter hides the function of the same name.
std::optional<TeamRowAction> fromRaw(QStringView raw) {
    for (TeamRowAction action : all())
        if (TeamRowActions::raw(action) == raw)
            return action;
    return std::nullopt;
}

QString label(TeamRowAction action) {
    switch (action) {
        case TeamRowAction::makeOwner:
            return QStringLiteral("Make owner");
        case TeamRowAction::makeAdmin:
            return QStringLiteral("Make admin");
        case TeamRowAction::makeMember:
            return QStringLiteral("Make member");
        case TeamRowAction::remove:
            break;
    }
    return QStringLiteral("Remove from organisation");
}

// Used both when offering actions and when checking a requested role change, so the two compare
// the same thing.
TeamRowAction settingRole(AccountRole role) {
    switch (role) {
        case AccountRole::owner:
            return TeamRowAction::makeOwner;
        case AccountRole::admin:
            return TeamRowAction::makeAdmin;
        case AccountRole::member:
            break;
    }
    return TeamRowAction::makeMember;
}
}  // namespace TeamRowActions

// m_account gets forgetAccount() as its callback; that is the one place where everything tied to
// an organisation is dropped together.
TeamModel::TeamModel(TeamCalls calls, AppModel& app, Clock& clock, QObject* parent)
    : QObject(parent),
      m_calls(std::move(calls)),
      m_app(app),
      m_clock(clock),
      m_account(app, [this] { forgetAccount(); }) {}

// Dry run is tested first and wins even when emailSent is true. After that, an absent emailSent
// gives unknown, not notSent.
TeamModel::Delivery TeamModel::deliveryOf(const CreatedInvitation& invitation) {
    if (invitation.emailDryrun.value_or(false))
        return Delivery::dryRun;
    if (!invitation.emailSent)
        return Delivery::unknown;
    return *invitation.emailSent ? Delivery::sent : Delivery::notSent;
}

QString TeamModel::deliverySentence(Delivery delivery, const QString& email) {
    switch (delivery) {
        case Delivery::sent:
            return QStringLiteral("Email sent to ") + email +
                   QStringLiteral(". They can use this link too:");
        case Delivery::dryRun:
            return QStringLiteral(
                "Email delivery is in dry-run on this deployment, so nothing was sent. This link "
                "is the only way in:");
        case Delivery::notSent:
            return QStringLiteral(
                "The email didn't go out. This link is the only way in — send it yourself:");
        case Delivery::unknown:
            break;
    }
    return QStringLiteral(
        "Varnu didn't say whether the email went out. Send this link to be sure:");
}

// The status and the code must both match for the two special sentences; a 400 with another code
// gets the general wording.
QString TeamModel::describeInvite(std::exception_ptr error) {
    if (const std::optional<APIError> api = APIError::from(error)) {
        if (api->status == 400 && api->code == u"invalid_body")
            return QStringLiteral("That doesn't look like an email address.");
        if (api->status == 409 && api->code == u"already_member")
            return QStringLiteral("That person is already in this organisation.");
    }
    return SettingsModel::describe(error);
}

QList<TeamRowAction> TeamModel::actionsFor(std::optional<AccountRole> viewer,
                                           const AccountMember& member) {
    // No actions on one's own row, and none while the viewer's role is not known.
    if (member.isSelf || !viewer)
        return {};
    // A role word that is not recognised leaves this empty. It then differs from each known role,
    // so an owner is offered them all plus removal, while an admin is offered nothing.
    const std::optional<AccountRole> target = accountRoleFromWord(member.role);
    QList<TeamRowAction> offered;
    // For example, an owner looking at an admin gets the two other roles and removal; an admin
    // looking at an admin gets just "Make member".
    switch (*viewer) {
        case AccountRole::owner:
            // Every role but the one held, then removal.
            for (AccountRole role : kAllAccountRoles)
                if (role != target)
                    offered << TeamRowActions::settingRole(role);
            offered << TeamRowAction::remove;
            break;
        case AccountRole::admin:
            // An admin leaves owners alone, can only step another admin down, and can
            // promote or remove a member.
            if (target == AccountRole::admin)
                offered << TeamRowAction::makeMember;
            else if (target == AccountRole::member)
                offered << TeamRowAction::makeAdmin << TeamRowAction::remove;
            break;
        case AccountRole::member:
            break;
    }
    return offered;
}

std::optional<QString> TeamModel::accountId() const {
    const std::optional<MeResponse>& me = m_app.me();
    if (!me || !me->currentAccount)
        return std::nullopt;
    return me->currentAccount->id;
}

// The viewer's own row, copied out of a loaded roster; no value while one is loading or after it
// failed.
std::optional<AccountMember> TeamModel::myMembership() const {
    const AccountMembersResponse* roster = m_roster.value();
    if (!roster || !m_roster.isLoaded())
        return std::nullopt;
    for (const AccountMember& member : roster->members)
        if (member.isSelf)
            return member;
    return std::nullopt;
}

// The roster's word comes first because it is fetched again after each successful change, while
// the account data is read as the app holds it. The latter fills in when there is no loaded
// roster, no own row, or a role word that is not recognised.
std::optional<AccountRole> TeamModel::viewerRole() const {
    if (const std::optional<AccountMember> mine = myMembership())
        if (const std::optional<AccountRole> role = accountRoleFromWord(mine->role))
            return role;
    const std::optional<MeResponse>& me = m_app.me();
    if (!me || !me->currentAccount)
        return std::nullopt;
    return accountRoleFromWord(me->currentAccount->role);
}

// An unknown role equals neither value, so inviting is refused until a role is known.
bool TeamModel::canInvite() const {
    const std::optional<AccountRole> role = viewerRole();
    return role == AccountRole::owner || role == AccountRole::admin;
}

QList<TeamRowAction> TeamModel::actions(const AccountMember& member) const {
    return actionsFor(viewerRole(), member);
}

// Passing no value takes the last invitation away; an equal value emits nothing.
void TeamModel::setLastInvitation(std::optional<CreatedInvitation> invitation) {
    if (invitation == m_lastInvitation)
        return;
    m_lastInvitation = std::move(invitation);
    Q_EMIT changed();
}

void TeamModel::forgetAccount() {
    // Another organisation: the old roster is neither shown nor acted on, a load still in
    // flight for it lands nowhere, and how its invitations and row changes went (or that
    // they still run) is not said in the new one.
    m_loads.cancel();
    m_writes.cancel();
    m_rosterFor.reset();
    m_loadedAccountId.reset();
    m_roster = SettingsLoad<AccountMembersResponse>::idle();
    m_lastInvitation.reset();
    m_inviteError.reset();
    // The flags for running work must be lowered here: a coroutine that finds its ticket stale
    // returns without touching them, and a flag left up would block the same action in the new
    // organisation.
    m_inviting = false;
    m_busyMember.reset();
    m_memberError.reset();
    m_busyInvitation.reset();
    m_invitationError.reset();
    Q_EMIT changed();
    // Comes last, so listeners find the old organisation's state already gone.
    Q_EMIT accountChanged();
}

// Being loaded is not enough: the roster must have been loaded for the organisation that is
// current now. Without a current one the answer is false.
bool TeamModel::showsCurrentRoster() const {
    const std::optional<QString> id = accountId();
    return id && m_roster.isLoaded() && m_loadedAccountId == id;
}

// The pointer leads into m_roster and dies when the roster is replaced, so copy what is needed
// before a co_await or a load.
const AccountMember* TeamModel::rosterMember(const QString& userId) const {
    const AccountMembersResponse* roster = m_roster.value();
    if (!roster)
        return nullptr;
    for (const AccountMember& member : roster->members)
        if (member.userId == userId)
            return &member;
    return nullptr;
}

QCoro::Task<> TeamModel::load(bool force) {
    return runLoad(this, force);
}

// Static and guarded by a QPointer, since the model may be destroyed during the call. Without
// force, a roster already loaded for the current organisation is kept.
QCoro::Task<> TeamModel::runLoad(QPointer<TeamModel> self, bool force) {
    using Load = SettingsLoad<AccountMembersResponse>;
    if (!self)
        co_return;
    const std::optional<QString> id = self->accountId();
    if (!id) {
        // Makes an earlier load stale, so its late answer cannot overwrite the message set below.
        self->m_loads.cancel();
        self->m_rosterFor.reset();
        self->m_loadedAccountId.reset();
        self->m_roster = Load::failed(kNoOrganisation);
        Q_EMIT self->changed();
        co_return;
    }
    if (self->m_roster.isLoaded() && !force && self->m_loadedAccountId == id)
        co_return;
    // Takes over from a load still running: if a second one begins while the first waits, the
    // first finds its ticket stale and drops its answer, whichever arrives first.
    const Generation::Ticket ticket = self->m_loads.begin();
    self->m_rosterFor = id;
    // A forced reload passes through loading as well. Until it is answered showsCurrentRoster() is
    // false, so row changes are refused meanwhile.
    self->m_roster = Load::loading();
    Q_EMIT self->changed();
    QCoro::Task<SettingsAnswer<AccountMembersResponse>> asking =
        askSettings(self->m_clock, self->m_calls.members(*id), &SettingsModel::describe);
    SettingsAnswer<AccountMembersResponse> got = co_await std::move(asking);
    // A later load, or another organisation, has taken over.
    if (!self || !self->m_loads.isCurrent(ticket) || self->accountId() != id)
        co_return;
    if (got.answer) {
        self->m_roster = Load::loaded(std::move(*got.answer));
        self->m_loadedAccountId = id;
    } else {
        // A failed load leaves no roster, not even the one held before, and so no organisation it
        // counts as loaded for.
        self->m_roster = Load::failed(got.failure);
        self->m_loadedAccountId.reset();
    }
    Q_EMIT self->changed();
}

QCoro::Task<> TeamModel::invite(QString email, AccountRole role) {
    return runInvite(this, std::move(email), role);
}

// Checks the input, sends, then reloads the roster so that the new invitation is listed. One
// invitation runs at a time.
QCoro::Task<> TeamModel::runInvite(QPointer<TeamModel> self, QString email, AccountRole role) {
    if (!self)
        co_return;
    const QString address = email.trimmed();
    // The old error goes first, so repeating the same mistake visibly clears the message and sets
    // it again.
    self->m_inviteError.reset();
    Q_EMIT self->changed();
    if (address.isEmpty()) {
        self->m_inviteError = QStringLiteral("Type the address to invite first.");
        Q_EMIT self->changed();
        co_return;
    }
    const std::optional<QString> id = self->accountId();
    if (!id) {
        self->m_inviteError = kNoOrganisation;
        Q_EMIT self->changed();
        co_return;
    }
    // Tested after the input checks, so an empty address is reported even while another invitation
    // is being sent.
    if (self->m_inviting)
        co_return;
    // Reads the current generation without starting a new one, so an invitation and a row change
    // can run together; the cancel in forgetAccount() ends them both.
    const Generation::Ticket era = self->m_writes.current();
    self->m_inviting = true;
    self->m_lastInvitation.reset();
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    std::optional<CreatedInvitation> created;
    std::optional<QString> failure;
    try {
        // The role travels as its wire word, and the trimmed address is sent, not the text as
        // typed.
        QCoro::Task<CreatedInvitation> send =
            self->m_calls.invite(*id, CreateInvitationRequest{address, accountRoleWord(role)});
        QCoro::Task<CreatedInvitation> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(send));
        created = co_await std::move(raced);
    } catch (...) {
        failure = describeInvite(std::current_exception());
    }
    // After a switch of organisation the result belongs to the old one and is not shown.
    // m_inviting was already lowered by forgetAccount() and may by now belong to a newer
    // invitation, so it is left alone.
    if (!self || !self->m_writes.isCurrent(era))
        co_return;
    if (created) {
        self->m_lastInvitation = std::move(created);
        Q_EMIT self->changed();
        // m_inviting stays up through the reload, so the next invitation waits for the fresh
        // roster. The link is announced before that and does not wait.
        QCoro::Task<> reload = self->load(true);
        co_await std::move(reload);
        // The reload is another wait, during which the model may go or the organisation change, so
        // both are checked again.
        if (!self || !self->m_writes.isCurrent(era))
            co_return;
    } else {
        self->m_inviteError = failure;
    }
    self->m_inviting = false;
    Q_EMIT self->changed();
}

QCoro::Task<> TeamModel::setRole(AccountMember member, AccountRole role) {
    return runMemberWrite(this, std::move(member), role);
}

// Removal is the member write without a role.
QCoro::Task<> TeamModel::remove(AccountMember member) {
    return runMemberWrite(this, std::move(member), std::nullopt);
}

// Serves both role changes and removals. A request that does not pass the checks ends silently,
// with no error and no call.
QCoro::Task<> TeamModel::runMemberWrite(QPointer<TeamModel> self, AccountMember member,
                                        std::optional<AccountRole> role) {
    if (!self)
        co_return;
    const std::optional<QString> id = self->accountId();
    // One member change at a time for the whole roster, not one for each row.
    if (!id || self->m_busyMember)
        co_return;
    // Only a member of the roster shown for this organisation, as the roster has them.
    if (!self->showsCurrentRoster())
        co_return;
    const AccountMember* listed = self->rosterMember(member.userId);
    if (!listed)
        co_return;
    // The caller's copy may be older than the roster, so the listed one replaces it. It is a copy
    // because the entry can vanish with a reload during the wait, and the email is still needed
    // for the error text.
    member = *listed;
    const TeamRowAction wanted = role ? TeamRowActions::settingRole(*role) : TeamRowAction::remove;
    // The same rule that decides what a row offers. If an admin asks to remove someone whom the
    // roster now lists as an owner, actions() is empty and nothing is sent.
    if (!self->actions(member).contains(wanted))
        co_return;
    const Generation::Ticket era = self->m_writes.current();
    // Set before the first wait, so a second request meets the check above.
    self->m_busyMember = member.userId;
    self->m_memberError.reset();
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    std::optional<QString> failure;
    try {
        if (role) {
            QCoro::Task<SetMemberRoleResponse> send =
                self->m_calls.setRole(*id, member.userId, *role);
            QCoro::Task<SetMemberRoleResponse> raced =
                SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(send));
            co_await std::move(raced);
        } else {
            QCoro::Task<> send = self->m_calls.removeMember(*id, member.userId);
            QCoro::Task<> raced =
                SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(send));
            co_await std::move(raced);
        }
    } catch (...) {
        // The text is built inside the handler because current_exception() refers to the exception
        // just while it is being handled; the reload, which awaits, has to come after.
        const QString why = SettingsModel::describe(std::current_exception());
        failure =
            role ? QStringLiteral("Couldn't change ") + member.email + QStringLiteral("'s role. ") +
                       why
                 : QStringLiteral("Couldn't remove ") + member.email + QStringLiteral(". ") + why;
    }
    // The member pointers tell the shared ending which error and which busy field belong to this
    // kind of change.
    QCoro::Task<> ending = endRowChange(self, era, std::move(failure), &TeamModel::m_memberError,
                                        &TeamModel::m_busyMember);
    co_await std::move(ending);
}

QCoro::Task<> TeamModel::revoke(PendingInvitation invitation) {
    return runRevoke(this, std::move(invitation));
}

// The right to invite also covers taking an invitation back. The invitation has to be pending in
// the roster loaded for the current organisation; otherwise nothing is sent.
QCoro::Task<> TeamModel::runRevoke(QPointer<TeamModel> self, PendingInvitation invitation) {
    if (!self)
        co_return;
    const std::optional<QString> id = self->accountId();
    if (!id || !self->canInvite() || self->m_busyInvitation || !self->showsCurrentRoster())
        co_return;
    // This refers into the roster and is used before the first wait only, since a reload replaces
    // what it points to.
    const std::vector<PendingInvitation>& pending = self->m_roster.value()->pendingInvitations;
    if (std::none_of(pending.begin(), pending.end(),
                     [&](const PendingInvitation& p) { return p.id == invitation.id; }))
        co_return;
    const Generation::Ticket era = self->m_writes.current();
    self->m_busyInvitation = invitation.id;
    self->m_invitationError.reset();
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    std::optional<QString> failure;
    try {
        QCoro::Task<> send = self->m_calls.revokeInvitation(*id, invitation.id);
        QCoro::Task<> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(send));
        co_await std::move(raced);
    } catch (...) {
        failure = QStringLiteral("Couldn't revoke the invitation for ") + invitation.email +
                  QStringLiteral(". ") + SettingsModel::describe(std::current_exception());
    }
    if (!self || !self->m_writes.isCurrent(era))
        co_return;
    // A link still on show from the last invitation would be dead after its revocation. This comes
    // before the ending because failure is moved away there.
    if (!failure && self->m_lastInvitation && self->m_lastInvitation->id == invitation.id) {
        self->m_lastInvitation.reset();
        Q_EMIT self->changed();
    }
    QCoro::Task<> ending = endRowChange(
        self, era, std::move(failure), &TeamModel::m_invitationError, &TeamModel::m_busyInvitation);
    co_await std::move(ending);
}

// Expects the busy field to be set by the caller and clears it, unless the model is gone or the
// organisation has changed; in the latter case forgetAccount() has cleared it.
QCoro::Task<> TeamModel::endRowChange(QPointer<TeamModel> self, Generation::Ticket era,
                                      std::optional<QString> failure,
                                      std::optional<QString> TeamModel::*error,
                                      std::optional<QString> TeamModel::*busy) {
    if (!self || !self->m_writes.isCurrent(era))
        co_return;
    // On success the row stays busy until the reload is done, so it is not released while it still
    // shows the old role. On failure the roster is kept and the error appears at once.
    if (!failure) {
        QCoro::Task<> reload = self->load(true);
        co_await std::move(reload);
        if (!self || !self->m_writes.isCurrent(era))
            co_return;
    }
    (*self).*error = std::move(failure);
    ((*self).*busy).reset();
    Q_EMIT self->changed();
}

}  // namespace varnu
