#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "wire/MeResponse.h"

namespace varnu {

// The state of the sidebar's organisation popover and of a switch under way. The switch
// itself (post the new current organisation, reload) is injected; it answers none on
// success or the sentence to show.
class OrganisationSwitcher : public QObject {
    Q_OBJECT
public:
    using SwitchFn = std::function<QCoro::Task<std::optional<QString>>(QString accountId)>;

    explicit OrganisationSwitcher(SwitchFn switchAccount, QObject* parent = nullptr);

    bool showing() const { return showing_; }
    const std::optional<QString>& switchingTo() const { return switchingTo_; }
    const std::optional<QString>& switchFailure() const { return switchFailure_; }

    void setShowing(bool showing);
    void toggle() { setShowing(!showing_); }

    // Switches to `target` unless a switch runs or it is already current (both only close
    // the popover). Never throws.
    QCoro::Task<> switchTo(AccountSummary target, std::optional<QString> currentId);

    // The footer shows a switch button only for more than one organisation.
    static bool offersSwitch(const QList<AccountSummary>& accounts);
    // Another organisation than the current one waits for the user.
    static bool otherNeedsAttention(const QString& currentId,
                                    const QList<AccountSummary>& accounts);

    static QString note();

Q_SIGNALS:
    void changed();

private:
    SwitchFn switch_;
    bool showing_ = false;
    std::optional<QString> switchingTo_;
    std::optional<QString> switchFailure_;
};

}  // namespace varnu
