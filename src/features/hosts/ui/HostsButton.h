#pragma once

#include "design/ui/KitButton.h"

namespace varnu {

// The host screens' button in four kinds. Busy only changes the look (a small spinner before
// the title): the button stays pressable, and a caller that must not run twice disables it.
// Disabled, every kind draws its label in the faintest text colour.
class HostsButton : public KitButton {
    Q_OBJECT
public:
    HostsButton(const QString& title, Kind kind, QWidget* parent = nullptr);
};

}  // namespace varnu
