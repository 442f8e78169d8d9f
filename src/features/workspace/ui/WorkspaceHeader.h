#pragma once

#include <QWidget>
#include <optional>

#include "features/workspace/WorkspaceHeaderPresentation.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

class QAbstractButton;
class QHBoxLayout;

namespace varnu {

class AgentMark;
class Clock;
class ElidedLabel;
class ThemedLabel;
class WorkspaceRename;
class WorkspaceTitle;

// The bar across the top of the workspace page: what the workspace is (agent, title,
// status, lock, branch), where it runs and as whom, the viewport refresh, the pane switches
// and the actions button. It keeps no state of its own: the page hands it what to show and
// carries out what it asks for.
class WorkspaceHeader final : public QWidget {
    Q_OBJECT
public:
    struct State {
        Workspace workspace;
        std::optional<YouAre> mapping;
        bool sessionIsOver = false;
        bool sessionBound = false;
        WorkspaceHeaderPresentation::Features features;
        bool showingDiff = false;
        bool showingFiles = false;
        bool showingShell = false;
        bool conversationVisible = false;
    };

    WorkspaceHeader(WorkspaceRename& rename, const Clock& clock, QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return m_state; }
    WorkspaceTitle* title() const { return m_title; }
    // The quick actions that later features make, after the viewport refresh in this order:
    // the uploads' attach control, then the conversation's share control. The header owns them.
    void setAttachControl(QWidget* control);
    void setShareControl(QWidget* control);

Q_SIGNALS:
    void refreshRequested();
    // The actions button, with its rectangle in global coordinates.
    void actionsRequested(QRect anchor);
    void terminalChosen();
    void conversationChosen();
    void diffToggled();
    void filesToggled();
    void shellToggled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncStatus();
    void fitTexts();
    void placeQuickActions();

    WorkspaceRename& m_rename;
    const Clock& m_clock;
    State m_state;
    AgentMark* m_mark;
    WorkspaceTitle* m_title;
    ThemedLabel* m_status;
    QWidget* m_lock;
    QWidget* m_branch;
    bool m_branchWanted = false;
    ElidedLabel* m_host;
    QWidget* m_identity;
    QAbstractButton* m_refresh;
    QWidget* m_attach = nullptr;
    QWidget* m_share = nullptr;
    QWidget* m_divider;
    QAbstractButton* m_terminalTab;
    QAbstractButton* m_conversationTab;
    QAbstractButton* m_diffTab;
    QAbstractButton* m_filesTab;
    QAbstractButton* m_shellTab;
    QAbstractButton* m_actions;
};

}  // namespace varnu
