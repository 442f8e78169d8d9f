/*
 * Sets up a KitRule with the host screens' spacing and a factory that makes each link action a
 * HostsButton; actionButtons relies on that factory.
 */
#include "features/hosts/ui/HostsRule.h"

namespace varnu {

HostsRule::HostsRule(const QString& text, Tone tone, std::optional<QString> detail,
                     QList<HostsRuleAction> actions, QWidget* parent)
    : KitRule({.objectName = "hostsRule",
               .padY = 6,
               .actionSpacing = 8,
               .makeLink = [](const QString& title, QWidget* owner) -> KitButton* {
                   return new HostsButton(title, HostsButton::Kind::link, owner);
               }},
              text, tone, std::move(detail), std::move(actions), parent) {}

QList<HostsButton*> HostsRule::actionButtons() const {
    QList<HostsButton*> out;
    // The static cast rests on makeLink above, which creates HostsButton objects; another type
    // there would break it.
    for (KitButton* b : buttons())
        out << static_cast<HostsButton*>(b);
    return out;
}

}  // namespace varnu
