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
QString nameRule() {
    return QStringLiteral("That name can't be used. It has to be 1 to 80 characters.");
}
}  // namespace

OrganisationModel::OrganisationModel(APIClient& api, AppModel& app, Clock& clock, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_app(app),
      m_clock(clock),
      // The sidebar's switch, exactly: post the choice, then reload the app.
      m_switcher(
          [api = &api, app = &app, clock = &clock](QString accountId) {
              return OrganisationSwitcher::switchAccount(app, api, clock, std::move(accountId));
          },
          this) {
    connect(&m_switcher, &OrganisationSwitcher::changed, this, &OrganisationModel::changed);
}

std::optional<AccountSummary> OrganisationModel::current() const {
    if (!m_app.me())
        return std::nullopt;
    return m_app.me()->currentAccount;
}

QCoro::Task<> OrganisationModel::reloadApp() {
    QCoro::Task<> reload = m_app.reload();
    co_await std::move(reload);
}

void OrganisationModel::openDelete() {
    m_deleteOpen = true;
    m_deleteTyped.clear();
    m_deleteError.reset();
    Q_EMIT changed();
}

void OrganisationModel::cancelDelete() {
    if (m_deleting)
        return;
    m_deleteOpen = false;
    m_deleteTyped.clear();
    m_deleteError.reset();
    Q_EMIT changed();
}

void OrganisationModel::setDeleteTyped(const QString& typed) {
    if (m_deleteTyped == typed)
        return;
    m_deleteTyped = typed;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationModel::rename(QString typed) {
    QPointer<OrganisationModel> self(this);
    const std::optional<AccountSummary> a = current();
    if (!a || !canRename(*a, typed) || m_renaming)
        co_return;
    const QString name = typed.trimmed();
    m_renaming = true;
    m_renameError.reset();
    m_renamed = false;
    m_savedMark.cancel();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<CreatedAccount> call = renameAccount(m_api, a->id, name);
        QCoro::Task<CreatedAccount> raced =
            SettingsDeadline::run(m_clock, SettingsDeadline::kCall, std::move(call));
        co_await std::move(raced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_renameError = describeRename(failure);
        m_renaming = false;
        Q_EMIT changed();
        co_return;
    }
    m_renamed = true;
    Q_EMIT changed();
    // "Saved." goes by itself a moment later, unless another rename started meanwhile.
    const Generation::Ticket mark = m_savedMark.begin();
    Clock* clock = &m_clock;
    detach(
        [](QPointer<OrganisationModel> self, Clock* clock,
           Generation::Ticket mark) -> QCoro::Task<> {
            QCoro::Task<> wait = clock->sleep(kSavedFor);
            co_await std::move(wait);
            if (!self || !self->m_savedMark.isCurrent(mark) || !self->m_renamed)
                co_return;
            self->m_renamed = false;
            Q_EMIT self->changed();
        }(self, clock, mark),
        "saved mark");
    QCoro::Task<> reload = reloadApp();
    co_await std::move(reload);
    if (!self)
        co_return;
    m_renaming = false;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationModel::leave() {
    QPointer<OrganisationModel> self(this);
    const std::optional<AccountSummary> a = current();
    if (!a || m_leaving)
        co_return;
    m_leaving = true;
    m_leaveError.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<> call = leaveAccount(m_api, a->id);
        QCoro::Task<> raced =
            SettingsDeadline::run(m_clock, SettingsDeadline::kCall, std::move(call));
        co_await std::move(raced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_leaveError = describeLeave(failure, *a);
    } else {
        QCoro::Task<> reload = reloadApp();
        co_await std::move(reload);
        if (!self)
            co_return;
    }
    m_leaving = false;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationModel::deleteOrganisation() {
    QPointer<OrganisationModel> self(this);
    const std::optional<AccountSummary> a = current();
    if (!a || !deleteMatches(*a, m_deleteTyped) || m_deleting)
        co_return;
    m_deleting = true;
    m_deleteError.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<> call = deleteAccount(m_api, a->id);
        QCoro::Task<> raced =
            SettingsDeadline::run(m_clock, SettingsDeadline::kDelete, std::move(call));
        co_await std::move(raced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_deleteError = describeOrgDelete(failure, *a);
    } else {
        m_deleteOpen = false;
        m_deleteTyped.clear();
        Q_EMIT changed();
        QCoro::Task<> reload = reloadApp();
        co_await std::move(reload);
        if (!self)
            co_return;
    }
    m_deleting = false;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationModel::create(QString typed) {
    QPointer<OrganisationModel> self(this);
    const QString name = typed.trimmed();
    if (name.isEmpty() || m_creating)
        co_return;
    m_creating = true;
    m_createError.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<CreatedAccount> call = createAccount(m_api, name);
        QCoro::Task<CreatedAccount> raced =
            SettingsDeadline::run(m_clock, SettingsDeadline::kCall, std::move(call));
        co_await std::move(raced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_createError = describeCreate(failure);
    } else {
        QCoro::Task<> reload = reloadApp();
        co_await std::move(reload);
        if (!self)
            co_return;
    }
    m_creating = false;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationModel::switchTo(AccountSummary target) {
    const std::optional<AccountSummary> a = current();
    QCoro::Task<> switching =
        m_switcher.switchTo(std::move(target), a ? std::optional(a->id) : std::nullopt);
    co_await std::move(switching);
}

// Presentation.

bool OrganisationModel::managesName(const AccountSummary& account) {
    return account.role == u"owner" || account.role == u"admin";
}

bool OrganisationModel::canRename(const AccountSummary& account, const QString& typed) {
    const QString name = typed.trimmed();
    return managesName(account) && !name.isEmpty() && name != account.name;
}

bool OrganisationModel::deleteMatches(const AccountSummary& account, const QString& typed) {
    return typed.trimmed() == account.name;
}

bool OrganisationModel::liveSubscription(const AccountSummary& account) {
    static const QSet<QString> live = {QStringLiteral("active"), QStringLiteral("trialing"),
                                       QStringLiteral("past_due")};
    return account.subscriptionStatus && live.contains(*account.subscriptionStatus);
}

QString OrganisationModel::supportEmail() {
    return QString::fromLatin1(WireErrorCode::kSupportEmail);
}

QString OrganisationModel::suspensionCopy(const AccountSummary& account) {
    QString text =
        account.name + QStringLiteral(" is suspended, so everything in it is read-only.");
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
    if (const std::optional<APIError> e = APIError::from(error)) {
        if (e->code == u"forbidden_role")
            return QStringLiteral("Varnu refused the rename: only owners and admins can do it.");
        if (e->status == 400)
            return nameRule();
    }
    return SettingsModel::describe(error);
}

QString OrganisationModel::describeLeave(std::exception_ptr error, const AccountSummary& account) {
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
    if (const std::optional<APIError> e = APIError::from(error); e && e->status == 400)
        return nameRule();
    return SettingsModel::describe(error);
}

QString OrganisationModel::switcherSubtitle(const AccountSummary& account) {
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
