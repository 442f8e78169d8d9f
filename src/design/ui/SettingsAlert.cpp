/*
 * Asks for a confirmation through AlertCard, with a destructive action button, and splits its
 * yes-or-no answer into two callbacks.
 */
#include "design/ui/SettingsAlert.h"

#include "design/ui/AlertCard.h"

namespace varnu {

namespace SettingsAlert {

QPointer<SheetHost> show(QWidget* over, const QString& title, const QString& message,
                         const QString& actionTitle, std::function<void()> onAction,
                         std::function<void()> onCancel) {
    return AlertCard::show(
        over, {title, message, actionTitle, SheetButton::Kind::destructive},
        QStringLiteral("settingsAlert"),
        [onAction = std::move(onAction), onCancel = std::move(onCancel)](bool yes) {
            // Either callback may be empty; its answer then calls nothing.
            if (yes && onAction)
                onAction();
            else if (!yes && onCancel)
                onCancel();
        });
}

}  // namespace SettingsAlert

}  // namespace varnu
