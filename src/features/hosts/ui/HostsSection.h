#pragma once

#include "design/ui/KitSection.h"

namespace varnu {

// A titled block of a host page: the title with an optional accessory at the trailing end,
// then the content, 8 pt apart.
class HostsSection : public KitSection {
    Q_OBJECT
public:
    HostsSection(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

}  // namespace varnu
