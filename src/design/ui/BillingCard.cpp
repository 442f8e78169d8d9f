/*
 * Sets up a KitCard with fixed padding, spacing and resting border, adding no behaviour.
 */
#include "design/ui/BillingCard.h"

namespace varnu {

BillingCard::BillingCard(bool selected, QWidget* parent)
    : KitCard(
          {.objectName = "billingCard", .padding = 12, .spacing = 8, .restBorder = Role::Hairline},
          selected, parent) {}

}  // namespace varnu
