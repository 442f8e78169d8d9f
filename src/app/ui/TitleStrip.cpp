/*
 * Builds and paints the strip along the top of the window: room for a tab bar at the leading side,
 * and the appearance and account menu buttons at the trailing side. A chosen appearance goes to
 * the shared theme, and the strip redraws its icons and check marks from there when the theme
 * changes, rather than from the click. The account entries only emit signals, leaving the work to
 * whoever listens. The tab bar and the user are supplied separately and can be replaced later.
 */
#include "app/ui/TitleStrip.h"

#include <QActionGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "design/PopoverPlacement.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kAppearanceWidth = 30;
constexpr int kAccountMinWidth = 34;
// Serves both as the row's bottom margin and as the height of the line drawn in `paintEvent`, so
// the strip's widgets stay clear of that line.
constexpr int kHairline = 1;
constexpr qreal kSymbolPoints = 13;

// The strip's buttons in the design system's states: clear at rest, a quiet wash under the
// pointer, a deeper one while pressed or while its menu is open; the icon always shows.
QString buttonSheet(const Palette& palette) {
    // The order of the rules matters: a pressed button is usually hovered too, and between equally
    // specific rules the later one wins. Colours are written with their alpha, which the default
    // `name()` would drop. The menu arrow is removed so that it takes no room beside the icon or
    // initials.
    return QStringLiteral(
               "QToolButton { border: none; border-radius: %1px; background: transparent;"
               " color: %2; padding: 0; }"
               "QToolButton:hover { background: %3; }"
               "QToolButton:pressed, QToolButton:open { background: %4; }"
               "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(Radius::control)
        .arg(palette.text.name(QColor::HexArgb))
        .arg(palette.surfaceHover.name(QColor::HexArgb))
        .arg(palette.surfaceActive.name(QColor::HexArgb));
}

// A menu takes the pointer while it is open, so its button never hears the pointer leave:
// once the menu closes, the button's hover follows where the pointer really is.
void settleHoverAfter(QMenu* menu, QToolButton* button) {
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] {
        // Qt normally updates this attribute on enter and leave events, so it is set by hand from
        // the pointer's position in the button's own coordinates. Setting it does not repaint,
        // hence the `update()`.
        const bool under = button->rect().contains(button->mapFromGlobal(QCursor::pos()));
        button->setAttribute(Qt::WA_UnderMouse, under);
        button->update();
    });
}

// A menu of the strip opens below its button and stays inside the window, as popovers do:
// the account button sits at the window's trailing edge, where a menu aligned to its leading
// edge would run past it.
class KeepInsideWindow final : public QObject {
public:
    // The menu owns the filter as its parent, so callers can create one without keeping the
    // pointer.
    KeepInsideWindow(QMenu* menu, QToolButton* button) : QObject(menu), m_button(button) {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because the filter is installed on its menu alone.
        auto* menu = static_cast<QMenu*>(watched);
        // By the Show event the menu already has the position Qt chose, so the move here overrides
        // it. The event is then passed on, so showing goes ahead as usual.
        if (event->type() == QEvent::Show && m_button && m_button->isVisible()) {
            const QRect anchor(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
            QWidget* window = m_button->window();
            const QRect screen =
                window->screen() ? window->screen()->availableGeometry() : window->frameGeometry();
            menu->move(PopoverPlacement::place(anchor, menu->sizeHint(), window->frameGeometry(),
                                               screen, 0));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Guarded, because the button and the menu are separate children of the strip and the button
    // may be destroyed first.
    QPointer<QToolButton> m_button;
};

struct ModeOption {
    Theme::Mode mode;
    const char* label;
    const char* objectName;
};
// The order here is the order in the menu.
constexpr ModeOption kModes[] = {
    {Theme::Mode::Light, "Light", "appearanceLight"},
    {Theme::Mode::Dark, "Dark", "appearanceDark"},
    {Theme::Mode::System, "System", "appearanceSystem"},
};
}  // namespace

QString TitleStrip::modeSymbol(Theme::Mode mode) {
    switch (mode) {
        case Theme::Mode::Light:
            return QStringLiteral("sun.max");
        case Theme::Mode::Dark:
            return QStringLiteral("moon");
        // System shares the final return, which also answers for a value outside the enum, since
        // `applyTheme` casts modes back from an int.
        case Theme::Mode::System:
            break;
    }
    return QStringLiteral("circle.lefthalf.filled");
}

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("titleStrip");
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(Spacing::m, 0, Spacing::m, kHairline);
    m_row->setSpacing(0);
    // This stretch takes the free width and keeps the buttons at the trailing edge. It is the
    // row's first item until `setTabBar` inserts a bar before it at index 0.
    m_row->addStretch(1);
    m_row->addSpacing(Spacing::m);

    m_appearance = new QToolButton(this);
    m_appearance->setObjectName("appearanceMenu");
    m_appearance->setAccessibleName(QStringLiteral("Appearance"));
    m_appearance->setToolTip(
        QStringLiteral("Appearance — light, dark, or whatever this computer is set to"));
    m_appearance->setFixedWidth(kAppearanceWidth);
    m_appearance->setAutoRaise(true);
    m_appearance->setPopupMode(QToolButton::InstantPopup);
    m_row->addWidget(m_appearance);

    m_account = new QToolButton(this);
    m_account->setObjectName("accountMenu");
    m_account->setAccessibleName(QStringLiteral("Account menu"));
    m_account->setMinimumWidth(kAccountMinWidth);
    m_account->setAutoRaise(true);
    m_account->setPopupMode(QToolButton::InstantPopup);
    m_account->setFont(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::footnote));
    m_row->addWidget(m_account);

    // Both menus must exist before the next calls: `setUser` writes to the account line and
    // `applyTheme` walks the appearance menu's actions.
    buildAppearanceMenu();
    buildAccountMenu();
    setUser(std::nullopt);
    applyTheme();
    followTheme(this, [this] { applyTheme(); });
}

void TitleStrip::buildAppearanceMenu() {
    m_appearanceMenu = new QMenu(this);
    m_appearanceMenu->setObjectName("appearanceMenuPopup");
    m_appearanceMenu->addSection(QStringLiteral("Appearance"));
    auto* group = new QActionGroup(m_appearanceMenu);
    group->setExclusive(true);
    for (const ModeOption& option : kModes) {
        QAction* action = m_appearanceMenu->addAction(QString::fromLatin1(option.label));
        action->setObjectName(QString::fromLatin1(option.objectName));
        action->setCheckable(true);
        action->setData(static_cast<int>(option.mode));
        group->addAction(action);
        const Theme::Mode mode = option.mode;
        // Uses `triggered`, not `toggled`: `applyTheme` calls `setChecked`, which emits `toggled`,
        // and that would send the mode back to the theme while it is being applied.
        connect(action, &QAction::triggered, this, [mode] { Theme::current().set(mode); });
    }
    m_appearance->setMenu(m_appearanceMenu);
    settleHoverAfter(m_appearanceMenu, m_appearance);
    new KeepInsideWindow(m_appearanceMenu, m_appearance);
}

void TitleStrip::buildAccountMenu() {
    m_accountMenu = new QMenu(this);
    m_accountMenu->setObjectName("accountMenuPopup");
    m_accountLine = m_accountMenu->addAction(QString());
    m_accountLine->setObjectName("accountLine");
    // Disabled because it only shows who is signed in; `setUser` supplies its text.
    m_accountLine->setEnabled(false);
    m_accountMenu->addSeparator();
    QAction* settings = m_accountMenu->addAction(QStringLiteral("Settings…"));
    settings->setObjectName("accountSettings");
    QAction* centre = m_accountMenu->addAction(QStringLiteral("News and feedback…"));
    centre->setObjectName("accountNews");
    m_accountMenu->addSeparator();
    QAction* signOut = m_accountMenu->addAction(QStringLiteral("Sign out"));
    signOut->setObjectName("accountSignOut");
    connect(settings, &QAction::triggered, this, &TitleStrip::settingsRequested);
    connect(centre, &QAction::triggered, this, &TitleStrip::accountCentreRequested);
    connect(signOut, &QAction::triggered, this, &TitleStrip::signOutRequested);
    m_account->setMenu(m_accountMenu);
    settleHoverAfter(m_accountMenu, m_account);
    new KeepInsideWindow(m_accountMenu, m_account);
}

// Replaces the tab bar, and null leaves the strip without one. Deleting the old widget also takes
// it out of the layout, so index 0 is free again for the new one, which becomes the strip's child.
void TitleStrip::setTabBar(QWidget* tabBar) {
    if (m_tabBar)
        delete m_tabBar;
    m_tabBar = tabBar;
    if (tabBar) {
        tabBar->setParent(this);
        m_row->insertWidget(0, tabBar, 0, Qt::AlignVCenter);
    }
}

// Does nothing without a tab bar, and the request is not remembered for one set later.
void TitleStrip::setTabBarVisible(bool visible) {
    if (m_tabBar)
        m_tabBar->setVisible(visible);
}

// Fills the button, its tooltip and the menu's first line from the same value, so they agree. With
// nobody signed in, the tooltip reads "Account menu" and the line "Account".
void TitleStrip::setUser(const std::optional<AccountNames>& user) {
    m_user = user;
    m_account->setText(accountInitials(user));
    m_account->setToolTip(PlainToolTip::of(user ? user->email : QStringLiteral("Account menu")));
    m_accountLine->setText(user ? user->email : QStringLiteral("Account"));
}

// Icons are pixmaps already drawn in the palette's text colour at the strip's pixel ratio, so a
// theme change has to make them anew. In Dark mode, for example, the button shows the moon and
// only the Dark entry is checked.
void TitleStrip::applyTheme() {
    Theme& theme = Theme::current();
    const Palette& palette = theme.palette();
    const QString symbol = modeSymbol(theme.mode());
    m_appearance->setIcon(
        QIcon(Symbols::pixmap(symbol, palette.text, kSymbolPoints, devicePixelRatioF())));
    for (QAction* action : m_appearanceMenu->actions()) {
        // The section title is an action of the menu too, but carries no mode; without this skip
        // its empty data would be read as mode 0.
        if (!action->isCheckable())
            continue;
        const auto mode = static_cast<Theme::Mode>(action->data().toInt());
        action->setChecked(mode == theme.mode());
        action->setIcon(QIcon(
            Symbols::pixmap(modeSymbol(mode), palette.text, kSymbolPoints, devicePixelRatioF())));
    }
    m_appearance->setStyleSheet(buttonSheet(palette));
    m_account->setStyleSheet(buttonSheet(palette));
    update();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    const Palette& palette = Theme::current().palette();
    QPainter p(this);
    p.fillRect(rect(), palette.bgDeep);
    // Drawn after the background, on the strip's last row of pixels.
    p.fillRect(QRect(0, height() - kHairline, width(), kHairline), palette.hairline);
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    // The strip's empty area moves the window, as a title bar does.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The window system carries out the drag from here. Before the window has a native handle
        // there is nothing to move, and the press takes the default path below.
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace varnu
