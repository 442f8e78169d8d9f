#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsPanes.h"

class QVBoxLayout;

namespace varnu {

class SettingsQuietButton;
class ThemedLabel;

// The settings as the main window's content: the selected tab's title and subtitle, a
// hairline, and the tab's pane. Follows the selection wherever it is written; a pane's
// own view state does not survive switching away from it (its model's state does).
//
// By keyboard the page reads as it is drawn: Tab walks its controls row by row from the top
// (panes build parts of themselves late, which Qt's own chain would put last), a control
// that goes busy or away hands the focus to its neighbour on the page, Return presses the
// focused button as Space does, and Escape leaves the settings as the Back button does.
class SettingsDetail : public QWidget {
    Q_OBJECT
public:
    SettingsDetail(AppContext& app, SettingsModel& model, SettingsSelection& selection,
                   SettingsServices services, SettingsPanes panes, QWidget* parent = nullptr);

    SettingsTab shownTab() const { return *m_shown; }
    QWidget* pane() const { return m_pane; }
    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* subtitleLabel() const { return m_subtitle; }
    // Where Back and Escape lead: the page the person came from. Without it there is no
    // Back button and Escape does nothing.
    void setBack(std::function<void()> back);
    QWidget* backButton() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();

    SettingsPaneContext m_context;
    SettingsPanes m_panes;
    ThemedLabel* m_title;
    ThemedLabel* m_subtitle;
    SettingsQuietButton* m_back;
    std::function<void()> m_leave;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_pane;
    std::optional<SettingsTab> m_shown;
};

}  // namespace varnu
