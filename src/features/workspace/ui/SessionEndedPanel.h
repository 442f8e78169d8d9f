#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/session_controls/SessionCommand.h"
#include "features/workspace/WorkspacePagePresentation.h"
#include "wire/WireWorkspaces.h"

class QHBoxLayout;
class QTextEdit;

namespace varnu {

class ThemedLabel;

// What stands in place of the terminal once the session is over: the title, why it ended
// and the last thing the CLI printed.
class SessionEndedPanel : public QWidget {
public:
    explicit SessionEndedPanel(QWidget* parent);

    void show(const Workspace& workspace,
              const QList<WorkspacePagePresentation::EndedButton>& buttons,
              std::function<void(SessionCommand)> onPress);
    QString reason() const;
    std::optional<QString> output() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The output box is as tall as its text, up to its maximum; longer output scrolls.
    void fitOutput();
    void applyTheme();

    ThemedLabel* m_reason;
    QHBoxLayout* m_buttons;
    QList<WorkspacePagePresentation::EndedButton> m_shownButtons;
    std::function<void(SessionCommand)> m_onPress;
    QWidget* m_box;
    QTextEdit* m_output;
};

}  // namespace varnu
