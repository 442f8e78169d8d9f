#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "design/ui/SheetHost.h"

class QWidget;

namespace varnu {

// A confirmation over the window: the title, the message, Cancel and the destructive
// action. Escape, Cancel and a click outside all cancel; either answer takes it down.
namespace SettingsAlert {
QPointer<SheetHost> show(QWidget* over, const QString& title, const QString& message,
                         const QString& actionTitle, std::function<void()> onAction,
                         std::function<void()> onCancel);
}

}  // namespace varnu
