#pragma once

#include "design/ui/KitButton.h"

namespace varnu {

// The host screens' button in four kinds. Busy shows a small spinner before the title; busy or
// disabled, the button ignores every press and draws its label in the faintest text colour.
class HostsButton : public KitButton {
    Q_OBJECT
public:
    HostsButton(const QString& title, Kind kind, QWidget* parent = nullptr);
};

}  // namespace varnu
