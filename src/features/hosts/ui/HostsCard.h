#pragma once

#include "design/ui/KitCard.h"

namespace varnu {

// A card of the host screens: its content stacked with no spacing and no padding of its own,
// with the border colour at rest.
class HostsCard : public KitCard {
    Q_OBJECT
public:
    explicit HostsCard(QWidget* parent = nullptr);
};

}  // namespace varnu
