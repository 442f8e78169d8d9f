/*
 * A quiet HostsButton whose copying is left to a CopyButtonFlash, given the button, value and
 * clock.
 */
#include "features/hosts/ui/HostsCopyButton.h"

namespace varnu {

HostsCopyButton::HostsCopyButton(const QString& value, const QString& title, Clock& clock,
                                 QWidget* parent)
    : HostsButton(title, Kind::quiet, parent), m_flash(new CopyButtonFlash(*this, value, clock)) {
    setObjectName(QStringLiteral("hostsCopyButton"));
}

}  // namespace varnu
