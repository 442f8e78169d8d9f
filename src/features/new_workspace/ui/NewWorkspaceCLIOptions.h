#pragma once

#include <QWidget>
#include <vector>

#include "wire/WireWorkspaces.h"

class QLabel;
class QVBoxLayout;

namespace varnu {

class NewWorkspaceModel;
class NWButton;
class NWHint;
class VarnuField;

// The "CLI options" row of the new-workspace sheet. Closed, a "Show CLI options" button;
// open (for the rest of the presentation), the chosen agent's catalogue flags with their
// value controls, the extra-flags field and a live preview of the command line.
class NewWorkspaceCLIOptions final : public QWidget {
    Q_OBJECT
public:
    explicit NewWorkspaceCLIOptions(NewWorkspaceModel& model, QWidget* parent = nullptr);
    ~NewWorkspaceCLIOptions() override;

    void refresh();

private:
    struct FlagRow;
    void buildFlagRows();

    NewWorkspaceModel& m_model;
    NWButton* m_show;
    QWidget* m_panel;
    QVBoxLayout* m_rowsLayout;
    std::vector<FlagRow*> m_rows;
    CLIAgent m_rowsFor = CLIAgent::unknown;
    bool m_built = false;
    VarnuField* m_extra;
    NWHint* m_extraHint;
    QLabel* m_preview;
    NWHint* m_previewHint;
};

}  // namespace varnu
