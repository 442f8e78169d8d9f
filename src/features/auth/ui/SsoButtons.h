#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/Cancellation.h"
#include "wire/WireAuth.h"

class QVBoxLayout;

namespace varnu {

class AuthService;

// The other ways in, under the sign-in form: one "Sign in with <label>" button per
// provider the control plane offers, below an "or" rule. Offers nothing at all while it
// loads or when there are no providers; a failed load says so with a way to try again.
// A press hands the provider to `start`; the buttons are disabled while the screen is busy.
class SsoButtons : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    SsoButtons(AuthService& service, std::function<void(const SsoProvider&)> start,
               QWidget* parent = nullptr);

    void setButtonsEnabled(bool enabled);
    State state() const { return m_state; }
    // Asks for the providers again (what "Try again" does).
    void reload();

private:
    QCoro::Task<> load(Generation::Ticket ticket);
    void rebuild();
    void keepTabOrder();

    AuthService& m_service;
    std::function<void(const SsoProvider&)> m_start;
    QVBoxLayout* m_column;
    Generation m_loads;
    State m_state = State::loading;
    std::vector<SsoProvider> m_providers;
    QList<QWidget*> m_buttons;
    bool m_enabled = true;
};

}  // namespace varnu
