/*
 * Gives KitRule this kit's spacing and link factory, and returns its buttons under their concrete
 * type.
 */
#include "design/ui/BillingRule.h"

namespace varnu {

BillingRule::BillingRule(const QString& text, Tone tone, std::optional<QString> detail,
                         QList<BillingRuleAction> actions, QWidget* parent)
    : KitRule({.objectName = "billingRule",
               .padY = 0,
               .actionSpacing = 12,
               .makeLink = [](const QString& title, QWidget* owner) -> KitButton* {
                   return new BillingButton(title, BillingButton::Kind::link, owner);
               }},
              text, tone, std::move(detail), std::move(actions), parent) {}

QList<BillingButton*> BillingRule::actionButtons() const {
    QList<BillingButton*> out;
    // The cast is unchecked and relies on these buttons coming from makeLink above; a factory that
    // made another KitButton type would break it.
    for (KitButton* b : buttons())
        out << static_cast<BillingButton*>(b);
    return out;
}

}  // namespace varnu
