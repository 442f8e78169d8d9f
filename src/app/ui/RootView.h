#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/AutoRetry.h"
#include "app/RootRouting.h"
#include "app/ui/RootScreens.h"
#include "design/ui/BillingButton.h"
#include "state/AppContext.h"

class QVBoxLayout;

namespace varnu {

class ConnectionTroubleView;
class NativeNotice;
class WindowBand;

// The whole content of the main window. Routes on the app model's phase and user (first
// rule wins, see rootRoute), stacks the window bands above the main window shell, and
// reloads the model every 3 s while the connection-trouble screen is up or the phase is
// reconnecting.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(AppContext& context, RootScreens screens, QWidget* parent = nullptr);
    ~RootView() override;

    RootRoute route() const { return m_route; }
    QWidget* screen() const { return m_screen; }
    bool isAutoRetrying() const { return m_retry.isActive(); }
    bool isRetrying() const { return m_retrying; }

    // The facts the routing and the bands read from the model.
    static RouteFacts routeFacts(const AppModel& model);
    static BandFacts bandFacts(const AppModel& model, const AppUpdate* update = nullptr);
    // The coordinator's notice, where no main window shell shows it (signed out, first run);
    // null until the first notice.
    QWidget* noticeView() const;

Q_SIGNALS:
    // A new screen is up.
    void routeChanged(varnu::RootRoute route);

private:
    void scheduleFollow();
    void follow();
    void showRoute(RootRoute route);
    void updateBands();
    void updateNotice();
    void addUpdateControls(WindowBand* band);
    QCoro::Task<> retryNow();
    QCoro::Task<> reloadModel();

    AppContext& m_context;
    RootScreens m_screens;
    AutoRetry m_retry;
    RootRoute m_route = RootRoute::Launching;
    std::optional<QString> m_signedOutMessage;
    bool m_retrying = false;
    bool m_hasScreen = false;
    bool m_followPending = false;
    QVBoxLayout* m_layout;
    QWidget* m_bands;
    NativeNotice* m_notice = nullptr;
    QVBoxLayout* m_bandLayout;
    QPointer<QWidget> m_screen;
    QPointer<ConnectionTroubleView> m_trouble;
    QPointer<BillingButton> m_retryButton;
};

}  // namespace varnu
