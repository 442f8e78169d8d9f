/*
 * Drives the account tab: renaming, leaving, deleting and creating an organisation, and switching
 * to another. Each write checks its preconditions, takes a copy of the current account's data
 * where it needs it, and hands SettingsActions the call, a deadline, a function that words the
 * failure, and the app reload as the follow-up. Changes of the switcher and of the actions are
 * passed on through the model's own signal. When the account watch reports another organisation,
 * the state tied to the old one is dropped. The rest are static functions that decide what is
 * permitted and write the texts.
 */
#include "features/organisation/OrganisationModel.h"

#include <QPointer>
#include <QSet>

#include "features/settings/SettingsDeadline.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsWeb.h"
#include "platform/Clock.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/WireAccount.h"
#include "wire/WireErrorCode.h"

namespace varnu {

namespace {
// Shared by rename and create, which both show it for an answer with status 400.
QString nameRule() {
    return QStringLiteral("That name can't be used. It has to be 1 to 80 characters.");
}

// A write whose answer nothing reads.
QCoro::Task<> awaitAccountWrite(QCoro::Task<CreatedAccount> call) {
    // Awaiting here turns a task with a result into the plain task the actions take. The result is
    // dropped, but an exception still passes through to the caller and can be described there.
    co_await std::move(call);
}
}  // namespace

// The switcher is built from m_calls, not from the parameter, which has been moved from by then.
// Members are initialised in the order they are declared, so m_calls has to stay declared ahead of
// m_switcher.
OrganisationModel::OrganisationModel(OrganisationCalls calls, AppModel& app, Clock& clock,
                                     QObject* parent)
    : QObject(parent),
      m_calls(std::move(calls)),
      m_app(app),
      m_clock(clock),
      m_switcher(m_calls.switchTo, this),
      m_actions(clock, [](std::exception_ptr error) { return SettingsModel::describe(error); }),
      m_account(app, [this] { forgetOrganisation(); }) {
    connect(&m_switcher, &OrganisationSwitcher::changed, this, &OrganisationModel::changed);
    connect(&m_actions, &SettingsActions::changed, this, &OrganisationModel::changed);
}

// None until the app model holds a person. Callers take the copy once and work from it, since the
// app model can change while they wait.
std::optional<AccountSummary> OrganisationModel::current() const {
    if (!m_app.me())
        return std::nullopt;
    return m_app.me()->currentAccount;
}

// Asked after an answer has come in, when the person may have moved to another organisation since
// the call was sent.
bool OrganisationModel::isCurrent(const QString& accountId) const {
    const std::optional<AccountSummary> a = current();
    return a && a->id == accountId;
}

void OrganisationModel::forgetOrganisation() {
    // Makes the ticket of a waiting "Saved." timer stale, so that it can't act on a mark set later
    // for another organisation.
    m_savedMark.cancel();
    // Read before the fields are cleared below; afterwards there would be no telling whether
    // anything visible had changed.
    const bool held = m_renamed || m_deleteOpen || !m_deleteTyped.isEmpty();
    m_renamed = false;
    m_deleteOpen = false;
    m_deleteTyped.clear();
    // Each of these says so itself when it held something.
    m_switcher.forgetFailure();
    m_actions.reset();
    if (held)
        Q_EMIT changed();
}

// Captures the app model's pointer and not this model, so the reload can still run when the model
// has been destroyed during the call.
SettingsActions::Call OrganisationModel::reloadApp() {
    return [app = &m_app] { return app->reload(); };
}

void OrganisationModel::openDelete() {
    m_deleteOpen = true;
    m_deleteTyped.clear();
    m_actions.dismiss(Action::remove);
    Q_EMIT changed();
}

void OrganisationModel::cancelDelete() {
    // A delete already sent can't be taken back by closing the step, so the step and the typed
    // name stay as they are until the answer.
    if (deleting())
        return;
    m_deleteOpen = false;
    m_deleteTyped.clear();
    m_actions.dismiss(Action::remove);
    Q_EMIT changed();
}

void OrganisationModel::setDeleteTyped(const QString& typed) {
    // Setting the same text again emits nothing, which keeps a field that writes its value back on
    // each change from looping.
    if (m_deleteTyped == typed)
        return;
    m_deleteTyped = typed;
    Q_EMIT changed();
}

void OrganisationModel::showSaved() {
    m_renamed = true;
    Q_EMIT changed();
    // "Saved." goes by itself a moment later, unless another rename started meanwhile.
    detach(
        [](QPointer<OrganisationModel> self, Clock* clock,
           Generation::Ticket mark) -> QCoro::Task<> {
            // The lambda captures nothing and gets its state as parameters, because a coroutine
            // keeps its parameters in its own frame, while captures would vanish with the
            // temporary lambda during the sleep.
            QCoro::Task<> wait = clock->sleep(kSavedFor);
            co_await std::move(wait);
            // The model is tested first, as it may have been destroyed during the sleep. A stale
            // ticket means a newer mark or a cancel came in between, and the flag is then no
            // longer this timer's to clear.
            if (!self || !self->m_savedMark.isCurrent(mark) || !self->m_renamed)
                co_return;
            self->m_renamed = false;
            Q_EMIT self->changed();
        }(this, &m_clock, m_savedMark.begin()),
        "saved mark");
}

QCoro::Task<> OrganisationModel::rename(QString typed) {
    const std::optional<AccountSummary> a = current();
    // The checks are made here as well as wherever the tab uses them: no current organisation, a
    // name that is not allowed or unchanged, or a rename still running ends the call without a
    // request.
    if (!a || !canRename(*a, typed) || renaming())
        co_return;
    m_renamed = false;
    // Without this the timer of an earlier rename could clear the mark of this one too soon.
    m_savedMark.cancel();
    // The follow-up below runs after the answer, when the model may already be gone; a plain
    // `this` would dangle there.
    QPointer<OrganisationModel> self(this);
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, Action::rename, {}, SettingsDeadline::kCall,
        [send = m_calls.rename, id = a->id, name = typed.trimmed()] {
            return awaitAccountWrite(send(id, name));
        },
        &OrganisationModel::describeRename,
        // "Saved." shows from the answer on; the busy flag waits for the reload.
        [self, id = a->id, reload = reloadApp()] {
            // After a move to another organisation the mark is withheld, as it would seem to speak
            // of the new one. The app is reloaded either way, because the rename itself has
            // happened.
            if (self && self->isCurrent(id))
                self->showSaved();
            return reload();
        });
    co_await std::move(run);
}

QCoro::Task<> OrganisationModel::leave() {
    const std::optional<AccountSummary> a = current();
    if (!a || leaving())
        co_return;
    // The failure text works from a copy of the account, so it names the organisation the request
    // was for even if the current one has changed by then.
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, Action::leave, {}, SettingsDeadline::kCall,
        [send = m_calls.leave, id = a->id] { return send(id); },
        [account = *a](std::exception_ptr error) { return describeLeave(error, account); },
        reloadApp());
    co_await std::move(run);
}

QCoro::Task<> OrganisationModel::deleteOrganisation() {
    const std::optional<AccountSummary> a = current();
    // The typed name is compared again at the moment of sending, so the confirmation holds
    // whatever the interface allowed. This call also runs under a deadline of its own, kDelete,
    // where the other writes use kCall.
    if (!a || !deleteMatches(*a, m_deleteTyped) || deleting())
        co_return;
    QPointer<OrganisationModel> self(this);
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, Action::remove, {}, SettingsDeadline::kDelete,
        [send = m_calls.remove, id = a->id] { return send(id); },
        [account = *a](std::exception_ptr error) { return describeOrgDelete(error, account); },
        // The typed-name step closes with the answer; the busy flag waits for the reload.
        [self, id = a->id, reload = reloadApp()] {
            // If another organisation is current by now, its delete step may be open with a name
            // half typed, and clearing the fields would wipe that instead.
            if (self && self->isCurrent(id)) {
                self->m_deleteOpen = false;
                self->m_deleteTyped.clear();
                Q_EMIT self->changed();
            }
            return reload();
        });
    co_await std::move(run);
}

QCoro::Task<> OrganisationModel::create(QString typed) {
    // Trimmed once, so the text tested for being empty is the text that is sent. Unlike the other
    // writes this one needs no current organisation.
    const QString name = typed.trimmed();
    if (name.isEmpty() || creating())
        co_return;
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, Action::create, {}, SettingsDeadline::kCall,
        [send = m_calls.create, name] { return awaitAccountWrite(send(name)); },
        &OrganisationModel::describeCreate, reloadApp());
    co_await std::move(run);
}

QCoro::Task<> OrganisationModel::switchTo(AccountSummary target) {
    // Switching also works with no current organisation; the switcher is then given none in place
    // of an id.
    const std::optional<AccountSummary> a = current();
    QCoro::Task<> switching =
        m_switcher.switchTo(std::move(target), a ? std::optional(a->id) : std::nullopt);
    co_await std::move(switching);
}

// Presentation.

bool OrganisationModel::managesName(const AccountSummary& account) {
    // Compared as exact text, so a role other than these two, an unknown one included, may not
    // rename.
    return account.role == u"owner" || account.role == u"admin";
}

bool OrganisationModel::canRename(const AccountSummary& account, const QString& typed) {
    const QString name = typed.trimmed();
    // The trimmed text is what counts: for an organisation called "Acme", typing " Acme " is no
    // change and is refused, while "acme" is accepted as a new name.
    return managesName(account) && !name.isEmpty() && name != account.name;
}

bool OrganisationModel::deleteMatches(const AccountSummary& account, const QString& typed) {
    // Outer spaces in the typed text are forgiven, letter case is not: " Acme " confirms "Acme",
    // but "acme" doesn't.
    return typed.trimmed() == account.name;
}

bool OrganisationModel::liveSubscription(const AccountSummary& account) {
    static const QSet<QString> live = {QStringLiteral("active"), QStringLiteral("trialing"),
                                       QStringLiteral("past_due")};
    // A missing status counts as not live, and so does a text outside the set. "past_due" is in
    // it, so a subscription with a payment outstanding still counts as live.
    return account.subscriptionStatus && live.contains(*account.subscriptionStatus);
}

QString OrganisationModel::supportEmail() {
    return QString::fromLatin1(WireErrorCode::kSupportEmail);
}

QString OrganisationModel::suspensionCopy(const AccountSummary& account) {
    QString text =
        account.name + QStringLiteral(" is suspended, so everything in it is read-only.");
    // The reason and the date are independent, and either may be absent. With the reason "unpaid"
    // and no date, the text goes from "Reason given: unpaid." straight to the support address.
    if (account.suspendedReason && !account.suspendedReason->isEmpty())
        text += QStringLiteral(" Reason given: ") + *account.suspendedReason + u'.';
    if (account.suspendedAt)
        text += QStringLiteral(" Since ") + SettingsFormat::day(account.suspendedAt) + u'.';
    text += QStringLiteral(" Write to ") + supportEmail() +
            QStringLiteral(" if you think this is a mistake.");
    return text;
}

QString OrganisationModel::liveSubscriptionAside() {
    return QStringLiteral("There's a live subscription on this organisation. Write to ") +
           supportEmail() + QStringLiteral(" to have it closed before deleting.");
}

QString OrganisationModel::leaveDetail(const std::optional<AccountSummary>& account) {
    if (!account)
        return QStringLiteral("You'll lose access to everything in it.");
    return QStringLiteral("You'll lose access to every workspace, agent and project in ") +
           account->name + QStringLiteral(". Somebody there can invite you back.");
}

QString OrganisationModel::deleteDetail(const std::optional<AccountSummary>& account) {
    if (!account)
        return QStringLiteral("This can't be undone.");
    return QStringLiteral(
               "This can't be undone. Every workspace, agent, project and audit record in ") +
           account->name +
           QStringLiteral(
               " is destroyed, and support cannot bring them back. Sessions already running on "
               "your machines are NOT stopped — they keep going, their folders stay where they "
               "are, and nothing in Varnu will be able to reach them afterwards.");
}

QString OrganisationModel::describeRename(std::exception_ptr error) {
    // Errors that aren't an APIError have no code or status to look at and go to the general
    // description. The role is tested ahead of the status, so a refusal with that code gets the
    // role sentence whatever its status.
    if (const std::optional<APIError> e = APIError::from(error)) {
        if (e->code == u"forbidden_role")
            return QStringLiteral("Varnu refused the rename: only owners and admins can do it.");
        if (e->status == 400)
            return nameRule();
    }
    return SettingsModel::describe(error);
}

QString OrganisationModel::describeLeave(std::exception_ptr error, const AccountSummary& account) {
    // Only this code needs wording of its own, because the way out is to promote somebody or
    // delete the organisation, not to try again.
    if (const std::optional<APIError> e = APIError::from(error); e && e->code == u"last_owner")
        return QStringLiteral("You're the only owner of ") + account.name +
               QStringLiteral(
                   ", so leaving would leave it with nobody in charge. Promote somebody in Team "
                   "first — or delete the organisation if you mean to disband it.");
    return SettingsModel::describe(error);
}

QString OrganisationModel::describeOrgDelete(std::exception_ptr error,
                                             const AccountSummary& account) {
    const std::optional<APIError> e = APIError::from(error);
    if (!e)
        return SettingsModel::describe(error);
    if (e->code == u"has_members") {
        // The number is used only from 2 up. A missing count, or a count of 1 that would read "1
        // members", falls to the sentence without a number; a count of 3 reads "still has 3
        // members".
        if (e->body && e->body->memberCount && *e->body->memberCount >= 2)
            return account.name + QStringLiteral(" still has ") +
                   QString::number(*e->body->memberCount) +
                   QStringLiteral(
                       " members. Remove everybody but yourself in Team, then delete it.");
        return account.name + QStringLiteral(
                                  " still has other members. Remove everybody but yourself in "
                                  "Team, then delete it.");
    }
    if (e->code == u"active_subscription") {
        // The status goes in brackets when the answer carries one, as in "a subscription on Acme
        // (past_due)". Without it the sentence says "live subscription" instead, so no empty
        // brackets appear.
        if (e->body && e->body->status && !e->body->status->isEmpty())
            return QStringLiteral("There's still a subscription on ") + account.name +
                   QStringLiteral(" (") + *e->body->status + QStringLiteral("). Write to ") +
                   supportEmail() + QStringLiteral(" to have it closed before deleting.");
        return QStringLiteral("There's still a live subscription on ") + account.name +
               QStringLiteral(". Write to ") + supportEmail() +
               QStringLiteral(" to have it closed before deleting.");
    }
    if (e->code == u"owners_only")
        return QStringLiteral("Only an owner can delete an organisation.");
    return SettingsModel::describe(error);
}

QString OrganisationModel::describeCreate(std::exception_ptr error) {
    // Only the status is looked at; any other failure, a refused permission included, gets the
    // general description.
    if (const std::optional<APIError> e = APIError::from(error); e && e->status == 400)
        return nameRule();
    return SettingsModel::describe(error);
}

QString OrganisationModel::switcherSubtitle(const AccountSummary& account) {
    // The role is shown as the server words it, with the suspension added behind: "admin ·
    // suspended".
    QString text = account.role;
    if (account.status == u"suspended")
        text += QStringLiteral(" · suspended");
    return text;
}

QString OrganisationModel::switcherHelp(const AccountSummary& account) {
    if (account.needsAttention)
        return account.name + QStringLiteral(" — something in there is waiting on you");
    return account.name;
}

}  // namespace varnu
