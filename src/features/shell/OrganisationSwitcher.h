#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "wire/WireMe.h"

namespace varnu {

// The state of the sidebar's organisation popover and of a switch under way. The switch
// itself (post the new current organisation, reload) is injected; it answers none on
// success or the sentence to show.
class APIClient;
class AppModel;
class Clock;

class OrganisationSwitcher : public QObject {
    Q_OBJECT
public:
    using SwitchFn = std::function<QCoro::Task<std::optional<QString>>(QString accountId)>;

    explicit OrganisationSwitcher(SwitchFn switchAccount, QObject* parent = nullptr);

    bool showing() const { return m_showing; }
    const std::optional<QString>& switchingTo() const { return m_switchingTo; }
    const std::optional<QString>& switchFailure() const { return m_switchFailure; }

    void setShowing(bool showing);
    // Lets go of the last failed switch's sentence (it was said in another organisation).
    void forgetFailure();
    void toggle() { setShowing(!m_showing); }

    // Switches to `target` unless a switch runs or it is already current (both only close
    // the popover). Never throws.
    QCoro::Task<> switchTo(AccountSummary target, std::optional<QString> currentId);

    // The footer shows a switch button only for more than one organisation.
    static bool offersSwitch(const std::vector<AccountSummary>& accounts);
    // Another organisation than the current one waits for the user.
    static bool otherNeedsAttention(const QString& currentId,
                                    const std::vector<AccountSummary>& accounts);

    static QString note();

    // The switch itself: POST "me/current-account" under a 20 s deadline, then the app
    // model's reload under 30 s (whose outcome does not matter). None on success, else
    // the failure sentence. Never throws.
    static QCoro::Task<std::optional<QString>> switchAccount(AppModel* model, APIClient* api,
                                                             Clock* clock, QString accountId);

    // The sentence of a failed switch: the membership is gone, else the settings-style
    // description of the error (deadline, session ended, unreachable, server trouble).
    static QString failureSentence(std::exception_ptr error);

Q_SIGNALS:
    void changed();

private:
    SwitchFn m_switch;
    bool m_showing = false;
    std::optional<QString> m_switchingTo;
    std::optional<QString> m_switchFailure;
};

}  // namespace varnu
