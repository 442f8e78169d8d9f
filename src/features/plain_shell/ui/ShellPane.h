#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace varnu {

class AppModel;
class AppVisibilityWatch;
class Clock;
class E2ETrustSheet;
class ElidedLabel;
class SheetHost;
class ShellBanner;
class ShellHealthDot;
class IconButton;
class ShellNotice;
class ShellSession;
class ShellTerminal;
class ThemedLabel;
class WorkspaceLive;

// The workspace page's Shell pane: a plain shell on the workspace's host, in its folder,
// beside the agent's terminal. It shows its session (kept on the workspace's live entry, made
// the first time the pane is shown) as a header, an optional banner and a body (a notice or
// the terminal), turns clicks into session operations, asks before replacing a shell that has
// run, relays the app's visibility and tears the session down when it leaves the screen.
class ShellPane final : public QWidget {
    Q_OBJECT
public:
    using MakeSession = std::function<std::unique_ptr<ShellSession>(const Workspace&)>;

    ShellPane(AppModel& model, Clock& clock, MakeSession makeSession, const Workspace& workspace,
              WorkspaceLive& live, std::function<void()> onClose = {},
              bool takesFocusWhenShown = true, QWidget* parent = nullptr);
    ~ShellPane() override;

    ShellSession* session() const { return m_session; }
    ShellBanner* banner() const { return m_banner; }
    ShellNotice* notice() const { return m_notice; }
    ShellTerminal* terminal() const { return m_terminal; }
    QPushButton* startButton() const { return m_start; }
    IconButton* reconnectButton() const { return m_reconnect; }
    // The restart question while it is up.
    QWidget* restartSheet() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void refresh();
    void run(int action);
    void confirmRestart();
    void followModel();
    std::optional<AgentHost> host() const;
    int pathRoom() const;

    AppModel& m_model;
    Clock& m_clock;
    MakeSession m_makeSession;
    Workspace m_workspace;
    QPointer<WorkspaceLive> m_live;
    std::function<void()> m_onClose;
    bool m_takesFocus;
    bool m_onScreen = false;
    QPointer<ShellSession> m_session;

    ThemedLabel* m_title;
    QHBoxLayout* m_headerRow;
    ElidedLabel* m_path;
    ElidedLabel* m_host;
    ThemedLabel* m_identity;
    ShellHealthDot* m_dot;
    QPushButton* m_start;
    IconButton* m_reconnect;
    ShellBanner* m_banner;
    QStackedWidget* m_body;
    QWidget* m_empty;
    ShellNotice* m_notice;
    ShellTerminal* m_terminal = nullptr;
    E2ETrustSheet* m_trust;
    QPointer<SheetHost> m_restart;
    AppVisibilityWatch* m_visibility;
};

}  // namespace varnu
