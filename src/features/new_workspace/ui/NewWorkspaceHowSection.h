#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

class NewWorkspaceCLIOptions;
class NewWorkspaceModel;
class NWButton;
class NWCheckbox;
class NWCliAgentTiles;
class NWHint;
class NWRadio;
class NWRow;
class NWRule;
class VarnuField;

// The lower half of the new-workspace sheet: the coding agent, its Cursor key, the branch,
// the isolation, the name, encryption and the command-line options. It keeps nothing:
// every control reads or writes the form model.
class NewWorkspaceHowSection final : public QWidget {
    Q_OBJECT
public:
    // `openAgentSettings` opens the organisation's coding-agent settings; without one the
    // "Open Settings" button is not offered.
    NewWorkspaceHowSection(NewWorkspaceModel& model, std::function<void()> openAgentSettings,
                           QWidget* parent = nullptr);

    void refresh();

    static QString isolationHint(bool worktree);
    static QString branchHint(bool worktree);

private:
    NewWorkspaceModel& m_model;
    NWCliAgentTiles* m_tiles;
    NWRow* m_cursorRow;
    VarnuField* m_cursorKey;
    NWRule* m_cursorNotice;
    QWidget* m_cursorLinks;
    NWRow* m_branchRow;
    VarnuField* m_branch;
    NWHint* m_branchHint;
    NWRow* m_isolationRow;
    NWRadio* m_direct;
    NWRadio* m_worktree;
    NWHint* m_isolationHint;
    VarnuField* m_name;
    NWCheckbox* m_e2e;
    NWRule* m_e2eNotice;
    NewWorkspaceCLIOptions* m_options;
};

}  // namespace varnu
