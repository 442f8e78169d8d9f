#pragma once

#include "design/BillingLoad.h"
#include "design/ui/BillingButton.h"
#include "design/ui/KitRule.h"

namespace varnu {

using BillingRuleAction = KitRuleAction;

// The page kit's status line: a 2 pt bar in the tone's colour beside the sentence, an
// optional technical detail and a row of link-style actions.
class BillingRule : public KitRule {
    Q_OBJECT
public:
    using Tone = varnu::Tone;

    BillingRule(const QString& text, Tone tone, std::optional<QString> detail = std::nullopt,
                QList<BillingRuleAction> actions = {}, QWidget* parent = nullptr);

    QColor barColor() const { return markColor(); }
    QList<BillingButton*> actionButtons() const;

    static Role barRole(Tone tone) { return markRole(tone); }
};

}  // namespace varnu
