#pragma once

#include "design/ui/KitDot.h"

namespace varnu {

// A host's dots: the status dot (6 pt, in a colour the caller picks from the palette) or the
// pip that says a host needs the person (5 pt, warning, no number).
class HostsDot : public KitDot {
    Q_OBJECT
public:
    using KitDot::KitDot;
    static HostsDot* statusDot(Colour colour, QWidget* parent = nullptr);
    static HostsDot* pip(QWidget* parent = nullptr);
};

}  // namespace varnu
