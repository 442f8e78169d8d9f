#pragma once

#include <qcoro/qcorotask.h>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/ui/BillingButton.h"
#include "state/AppPhase.h"

namespace varnu {

// Fills the main window while a session exists but the signed-in user is not loaded. Says
// whether the control plane cannot be reached or answered without the user, shows the
// load error (selectable, to copy), and offers "Retry now", "Relaunch Varnu" and
// "Varnu status". The root view keeps retrying on its own meanwhile.
class ConnectionTroubleView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<QCoro::Task<>()> reload;  // never throws
        std::function<void()> relaunch;
        std::function<void()> openStatus;
    };

    explicit ConnectionTroubleView(Actions actions, QWidget* parent = nullptr);

    void setPhase(const AppPhase& phase);
    void setLoadError(const std::optional<QString>& error);
    bool isRetrying() const { return m_retrying; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> retryNow();
    void setRetrying(bool retrying);
    void applyTheme();

    Actions m_actions;
    bool m_retrying = false;
    QWidget* m_wordmark;
    QLabel* m_headline;
    QLabel* m_explanation;
    QWidget* m_errorGap;
    QLabel* m_error;
    BillingButton* m_retry;
    BillingButton* m_relaunch;
    BillingButton* m_status;
};

}  // namespace varnu
