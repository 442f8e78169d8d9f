#pragma once

#include "design/ui/KitRule.h"
#include "features/hosts/ui/HostsButton.h"

namespace varnu {

using HostsRuleAction = KitRuleAction;

// A message line of the host screens: a 2 pt rule in the tone's colour beside the text, an
// optional monospaced detail the person can select, and a row of link actions.
class HostsRule : public KitRule {
    Q_OBJECT
public:
    using Tone = varnu::Tone;

    HostsRule(const QString& text, Tone tone, std::optional<QString> detail = std::nullopt,
              QList<HostsRuleAction> actions = {}, QWidget* parent = nullptr);

    QList<HostsButton*> actionButtons() const;

    static Role ruleRole(Tone tone) { return markRole(tone); }
};

}  // namespace varnu
