#pragma once

#include <QPointer>
#include <QWidget>

#include "design/ui/ElidedLabel.h"
#include "wire/WireWorkspaces.h"

class QLineEdit;

namespace varnu {

class WorkspaceRename;

// The workspace's name in the page header; a double-click (or the Rename action) turns it
// into a field. Return or leaving the field saves, Escape cancels. The field shows the
// rename model's state: disabled while saving, a red border after a failure.
class WorkspaceTitle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 240;
    static constexpr int kFieldHeight = 22;

    WorkspaceTitle(WorkspaceRename& rename, QWidget* parent = nullptr);

    void setWorkspace(const Workspace& workspace);
    QLineEdit* field() const { return m_field; }
    ElidedLabel* label() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    WorkspaceRename& m_rename;
    Workspace m_workspace;
    ElidedLabel* m_label;
    QLineEdit* m_field;
    bool m_wasRenaming = false;
    // Where the keyboard was when the field opened (the terminal, usually): it goes back
    // there when the field closes, so the next keys reach what the person was typing into.
    QPointer<QWidget> m_focusBefore;
    // Where Qt moved the keyboard when the field was disabled for the save: still the
    // field's, so it goes back too.
    QPointer<QWidget> m_focusDuringSave;
};

}  // namespace varnu
