#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

#include "app/AccountInitials.h"
#include "design/Theme.h"

class QHBoxLayout;

namespace varnu {

// The strip along the top of the main window shell: the tab bar, then at the trailing end
// the appearance menu and the account menu. Dragging its empty area moves the window.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    explicit TitleStrip(QWidget* parent = nullptr);

    // The tab bar sits in the strip's leading part; null removes it. The strip owns it.
    void setTabBar(QWidget* tabBar);
    void setTabBarVisible(bool visible);
    // The signed-in user (absent while none is loaded).
    void setUser(const std::optional<AccountNames>& user);

    QToolButton* appearanceButton() const { return m_appearance; }
    QToolButton* accountButton() const { return m_account; }
    QMenu* accountMenu() const { return m_accountMenu; }
    QMenu* appearanceMenu() const { return m_appearanceMenu; }

    // The symbol of the appearance menu's label, for the chosen mode (not the effective
    // appearance).
    static QString modeSymbol(Theme::Mode mode);

Q_SIGNALS:
    void settingsRequested();
    void accountCentreRequested();
    void signOutRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyTheme();
    void buildAppearanceMenu();
    void buildAccountMenu();

    QHBoxLayout* m_row;
    QPointer<QWidget> m_tabBar;
    QToolButton* m_appearance;
    QMenu* m_appearanceMenu;
    QToolButton* m_account;
    QMenu* m_accountMenu;
    QAction* m_accountLine;
    std::optional<AccountNames> m_user;
};

}  // namespace varnu
