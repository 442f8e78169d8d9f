/*
 * Fills the menu from whichever target the focus callback reports and binds the same commands as
 * window shortcuts. Opening the menu and pressing a shortcut each ask the callback again, so
 * neither acts on a target remembered from earlier.
 */
#include "features/session_controls/ui/SessionCommandsMenu.h"

#include <QPointer>
#include <QShortcut>

#include "features/session_controls/SessionCommandItemsModel.h"
#include "features/session_controls/ui/SessionCommandItems.h"

namespace varnu {

const QString SessionCommandsMenu::kNoWorkspace = QStringLiteral("No workspace selected");

SessionCommandsMenu::SessionCommandsMenu(FocusedTarget focused, const Clock& clock, QWidget* window)
    : QMenu(QStringLiteral("&Session"), window), m_focused(std::move(focused)), m_clock(clock) {
    setObjectName(QStringLiteral("sessionMenu"));
    connect(this, &QMenu::aboutToShow, this, &SessionCommandsMenu::rebuild);
    rebuild();
    // Done once here and not in rebuild(), because every call adds new QShortcuts, and Qt emits
    // activatedAmbiguously instead of activated when two share the same keys.
    bindShortcuts(window);
}

void SessionCommandsMenu::rebuild() {
    const std::optional<SessionCommandTarget> target = m_focused ? m_focused() : std::nullopt;
    if (target) {
        SessionCommandItems::fill(*this, *target, true, m_clock);
        return;
    }
    // Deleting null is harmless, so this also holds when no such child exists.
    delete findChild<QObject*>(QStringLiteral("sessionCommandItemsBinding"),
                               Qt::FindDirectChildrenOnly);
    clear();
    QAction* none = addAction(kNoWorkspace);
    none->setObjectName(QStringLiteral("sessionItem.none"));
    none->setEnabled(false);
}

void SessionCommandsMenu::bindShortcuts(QWidget* window) {
    for (SessionCommand command : kAllSessionCommands) {
        const QKeySequence keys = sessionCommandShortcut(command);
        if (keys.isEmpty())
            continue;
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setObjectName(QStringLiteral("shortcut.") + rawValue(command));
        // The window owns the shortcut, but the menu is the connection's context, so a press does
        // nothing once the menu is gone.
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            const std::optional<SessionCommandTarget> target =
                m_focused ? m_focused() : std::nullopt;
            if (target && target->controls)
                target->controls->request(command, target->context, target->isDark, target->origin);
        });
    }
}

}  // namespace varnu
