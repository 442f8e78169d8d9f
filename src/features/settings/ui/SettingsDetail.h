#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsPanes.h"

class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// The settings as the main window's content: the selected tab's title and subtitle, a
// hairline, and the tab's pane. Follows the selection wherever it is written; a pane's
// own view state does not survive switching away from it (its model's state does).
class SettingsDetail : public QWidget {
    Q_OBJECT
public:
    SettingsDetail(AppContext& app, SettingsModel& model, SettingsSelection& selection,
                   SettingsServices services, SettingsPanes panes, QWidget* parent = nullptr);

    SettingsTab shownTab() const { return *m_shown; }
    QWidget* pane() const { return m_pane; }
    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();

    SettingsKeep m_keep;
    SettingsPaneContext m_context;
    SettingsPanes m_panes;
    ThemedLabel* m_title;
    ThemedLabel* m_subtitle;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_pane;
    std::optional<SettingsTab> m_shown;
};

}  // namespace varnu
