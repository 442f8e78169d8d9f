/*
 * Fills a menu with a workspace's session commands and keeps the actions current. A binding
 * object, owned by the menu, creates the actions once and then rewrites them in place when the
 * menu is about to show, the theme changes or the controls model changes. Actions and items are
 * paired by position, so the item list must keep its length and order for a given target. A click
 * computes the items again and runs the one at the same position.
 */
#include "features/session_controls/ui/SessionCommandItems.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include "design/Theme.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "features/session_controls/SessionCommandItemsModel.h"
#include "platform/Clock.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

constexpr qreal kSymbolPoints = 13;

// Colours are baked into the pixmaps, one for normal and one for disabled, so the icon has to be
// made again after a theme change or for another pixel ratio.
QIcon symbolIcon(const QString& name, qreal dpr) {
    const Palette& pal = currentPalette();
    QIcon icon;
    icon.addPixmap(Symbols::pixmap(name, pal.text, kSymbolPoints, dpr), QIcon::Normal);
    icon.addPixmap(Symbols::pixmap(name, pal.textFaint, kSymbolPoints, dpr), QIcon::Disabled);
    return icon;
}

// Stable object names for finding an action, whatever its label says. A command item must carry
// its command, which is read here without a test.
QString actionName(const SessionCommandItem& item) {
    switch (item.kind) {
        case SessionCommandItem::Kind::rename:
            return QStringLiteral("sessionItem.rename");
        case SessionCommandItem::Kind::notifications:
            return QStringLiteral("sessionItem.notifications");
        case SessionCommandItem::Kind::command:
            return QStringLiteral("sessionItem.") + rawValue(*item.command);
        case SessionCommandItem::Kind::separator:
            return {};
    }
    return {};
}

// Keeps one menu's actions in step with the items, as long as the menu lives.
class ItemsBinding final : public QObject {
public:
    // Parented to the menu, which therefore deletes the binding and with it the connections made
    // here.
    ItemsBinding(QMenu& menu, SessionCommandTarget target, bool showsShortcuts, const Clock& clock)
        : QObject(&menu),
          m_menu(menu),
          m_target(std::move(target)),
          m_showsShortcuts(showsShortcuts),
          m_clock(clock) {
        setObjectName(QStringLiteral("sessionCommandItemsBinding"));
        for (const SessionCommandItem& item : currentItems()) {
            QAction* action = item.kind == SessionCommandItem::Kind::separator
                                  ? menu.addSeparator()
                                  : menu.addAction(item.label);
            action->setObjectName(actionName(item));
            // Taken before the push, so it is the slot this action is about to fill: the first
            // action gets 0. Separators take a slot too, which keeps positions equal to those in
            // the item list.
            const std::size_t index = m_actions.size();
            if (item.kind != SessionCommandItem::Kind::separator)
                connect(action, &QAction::triggered, this, [this, index] { perform(index); });
            m_actions.push_back(action);
        }
        apply();
        connect(&menu, &QMenu::aboutToShow, this, &ItemsBinding::apply);
        connect(&Theme::notifier(), &Theme::changed, this, &ItemsBinding::apply);
        if (m_target.controls)
            connect(m_target.controls.data(), &SessionControlsModel::changed, this,
                    &ItemsBinding::apply);
    }

private:
    // Reads the clock on each call, so availability that depends on time is judged afresh.
    std::vector<SessionCommandItem> currentItems() const {
        return sessionCommandItems(m_target, m_showsShortcuts, m_clock.now());
    }

    // Changes the existing actions and never adds or removes one, so an open menu can be updated
    // in place.
    void apply() {
        const std::vector<SessionCommandItem> items = currentItems();
        const qreal dpr = m_menu.devicePixelRatioF();
        // Bounded by both lists, so a differing length can't index past either.
        for (std::size_t i = 0; i < items.size() && i < m_actions.size(); ++i) {
            const SessionCommandItem& item = items[i];
            if (item.kind == SessionCommandItem::Kind::separator)
                continue;
            QAction* action = m_actions[i];
            action->setText(item.label);
            action->setIcon(symbolIcon(item.symbol, dpr));
            action->setEnabled(item.enabled);
            action->setToolTip(PlainToolTip::of(item.help));
            // The menu shows the keys; whoever shows the menu binds them on its window, so
            // the item only answers them while the menu itself has the keyboard.
            action->setShortcut(item.shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setProperty("destructive", item.destructive);
        }
    }

    void perform(std::size_t index) {
        // Judged again at the click: the model or the switch may have moved since the menu
        // was drawn.
        const std::vector<SessionCommandItem> items = currentItems();
        // An item that has become disabled since the menu was drawn does nothing when clicked.
        if (index < items.size() && items[index].enabled)
            performSessionCommandItem(items[index], m_target);
    }

    QMenu& m_menu;
    SessionCommandTarget m_target;
    bool m_showsShortcuts;
    // Held by reference, so the clock must outlive the menu.
    const Clock& m_clock;
    std::vector<QAction*> m_actions;
};

}  // namespace

void SessionCommandItems::fill(QMenu& menu, const SessionCommandTarget& target, bool showsShortcuts,
                               const Clock& clock) {
    // The old binding goes first because it holds plain pointers to actions that clearing the menu
    // deletes; a signal reaching it afterwards would touch freed actions. On a first fill nothing
    // is found, and deleting null does nothing.
    delete menu.findChild<QObject*>(QStringLiteral("sessionCommandItemsBinding"),
                                    Qt::FindDirectChildrenOnly);
    menu.clear();
    menu.setToolTipsVisible(true);
    // Not leaked: the constructor makes the menu its parent.
    new ItemsBinding(menu, target, showsShortcuts, clock);
}

}  // namespace varnu
