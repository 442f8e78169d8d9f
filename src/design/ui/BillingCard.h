#pragma once

#include "design/ui/KitCard.h"

namespace varnu {

// A card of the page kit: content stacked 8 pt apart inside 12 pt padding, a hairline border
// at rest; selected cards take the selection fill and a stronger border.
class BillingCard : public KitCard {
    Q_OBJECT
public:
    explicit BillingCard(bool selected = false, QWidget* parent = nullptr);
};

}  // namespace varnu
