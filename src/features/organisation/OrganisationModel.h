#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

#include "features/organisation/OrganisationCalls.h"
#include "features/settings/SettingsActions.h"
#include "features/shell/OrganisationSwitcher.h"
#include "platform/Cancellation.h"
#include "state/CurrentAccountWatch.h"
#include "wire/WireMe.h"

namespace varnu {

class AppModel;
class Clock;

// The account tab's operations on the current organisation: rename, leave, delete and
// create, each with its busy flag and the sentence of its last failure, and the switch
// between organisations through the sidebar's own switcher. The state lives here, not in
// the pane: a leave or a delete in flight stays busy when the person moves to another tab
// and back, and a second press sends nothing. Every success awaits the app model's reload
// before the busy flag clears.
class OrganisationModel : public QObject {
    Q_OBJECT
public:
    OrganisationModel(OrganisationCalls calls, AppModel& app, Clock& clock,
                      QObject* parent = nullptr);

    OrganisationSwitcher& switcher() { return m_switcher; }
    const OrganisationSwitcher& switcher() const { return m_switcher; }

    bool renaming() const { return m_actions.isBusy(Action::rename); }
    bool renamed() const { return m_renamed; }
    const std::optional<QString>& renameError() const {
        return m_actions.state(Action::rename).failure;
    }
    bool leaving() const { return m_actions.isBusy(Action::leave); }
    const std::optional<QString>& leaveError() const {
        return m_actions.state(Action::leave).failure;
    }
    bool deleting() const { return m_actions.isBusy(Action::remove); }
    const std::optional<QString>& deleteError() const {
        return m_actions.state(Action::remove).failure;
    }
    // The typed-name step of deleting, and what was typed there.
    bool deleteOpen() const { return m_deleteOpen; }
    const QString& deleteTyped() const { return m_deleteTyped; }
    bool creating() const { return m_actions.isBusy(Action::create); }
    const std::optional<QString>& createError() const {
        return m_actions.state(Action::create).failure;
    }

    void openDelete();
    void cancelDelete();
    void setDeleteTyped(const QString& typed);

    // Each returns at once, sending nothing, while its own operation runs or when its
    // precondition fails.
    QCoro::Task<> rename(QString typed);
    QCoro::Task<> leave();
    QCoro::Task<> deleteOrganisation();
    QCoro::Task<> create(QString typed);
    QCoro::Task<> switchTo(AccountSummary target);

    // Presentation, tested without widgets.
    static bool managesName(const AccountSummary& account);
    static bool canRename(const AccountSummary& account, const QString& typed);
    static bool deleteMatches(const AccountSummary& account, const QString& typed);
    static bool liveSubscription(const AccountSummary& account);
    static QString suspensionCopy(const AccountSummary& account);
    static QString liveSubscriptionAside();
    static QString leaveDetail(const std::optional<AccountSummary>& account);
    static QString deleteDetail(const std::optional<AccountSummary>& account);
    static QString describeRename(std::exception_ptr error);
    static QString describeLeave(std::exception_ptr error, const AccountSummary& account);
    static QString describeOrgDelete(std::exception_ptr error, const AccountSummary& account);
    static QString describeCreate(std::exception_ptr error);
    static QString switcherSubtitle(const AccountSummary& account);
    static QString switcherHelp(const AccountSummary& account);
    static QString supportEmail();
    // How long "Saved." stays after a rename.
    static constexpr std::chrono::milliseconds kSavedFor{1600};

Q_SIGNALS:
    void changed();

private:
    enum class Action { rename, leave, remove, create };
    std::optional<AccountSummary> current() const;
    bool isCurrent(const QString& accountId) const;
    // The current organisation is another one: what the tab held (the outcome of every
    // operation, the rename mark, the typed-name step) was the old one's.
    void forgetOrganisation();
    // What a change of the organisation awaits before it is done: the app model's reload.
    SettingsActions::Call reloadApp();
    void showSaved();

    OrganisationCalls m_calls;
    AppModel& m_app;
    Clock& m_clock;
    OrganisationSwitcher m_switcher;
    SettingsActions m_actions;
    bool m_renamed = false;
    bool m_deleteOpen = false;
    QString m_deleteTyped;
    // The "Saved." mark: a rename that starts makes the running wait stale.
    Generation m_savedMark;
    CurrentAccountWatch m_account;
};

}  // namespace varnu
