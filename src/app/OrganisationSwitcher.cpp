/*
 * Runs one organisation switch at a time and holds what the popover draws. switchTo() marks the
 * target, awaits the injected call, then either keeps its failure sentence or closes the popover.
 * changed() carries no data, so listeners read the accessors again.
 */
#include "app/OrganisationSwitcher.h"

#include <QPointer>

namespace varnu {

OrganisationSwitcher::OrganisationSwitcher(SwitchFn switchAccount, QObject* parent)
    : QObject(parent), switch_(std::move(switchAccount)) {}

void OrganisationSwitcher::setShowing(bool showing) {
    if (showing_ == showing)
        return;
    showing_ = showing;
    Q_EMIT changed();
}

QCoro::Task<> OrganisationSwitcher::switchTo(AccountSummary target,
                                             std::optional<QString> currentId) {
    if (switchingTo_ || (currentId && *currentId == target.id)) {
        setShowing(false);
        co_return;
    }
    // Set until the call ends, so a second switchTo() meanwhile stops at the check above.
    switchingTo_ = target.id;
    switchFailure_.reset();
    Q_EMIT changed();

    // This object may be destroyed while the call is awaited; the pointer then reads null and no
    // member is touched.
    QPointer<OrganisationSwitcher> self(this);
    std::optional<QString> failure;
    try {
        if (switch_) {
            QCoro::Task<std::optional<QString>> running = switch_(target.id);
            failure = co_await running;
        }
    } catch (const std::exception&) {
        failure = QStringLiteral("Something went wrong. Try again.");
    }
    if (!self)
        co_return;
    switchingTo_.reset();
    if (failure) {
        switchFailure_ = failure;
        Q_EMIT changed();
    } else {
        // Set directly, not through setShowing(), so one changed() covers both the finished switch
        // and the closed popover.
        showing_ = false;
        Q_EMIT changed();
    }
}

bool OrganisationSwitcher::offersSwitch(const QList<AccountSummary>& accounts) {
    return accounts.size() > 1;
}

bool OrganisationSwitcher::otherNeedsAttention(const QString& currentId,
                                               const QList<AccountSummary>& accounts) {
    for (const AccountSummary& a : accounts) {
        if (a.id != currentId && a.needsAttention)
            return true;
    }
    return false;
}

QString OrganisationSwitcher::note() {
    return QStringLiteral(
        "Switching closes every terminal and encrypted session open here — ids from the "
        "organisation you are leaving stop resolving the moment the pointer moves.");
}

}  // namespace varnu
