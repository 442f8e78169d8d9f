/*
 * Hands KitCard the host screens' fixed style and adds no behaviour.
 */
#include "features/hosts/ui/HostsCard.h"

namespace varnu {

HostsCard::HostsCard(QWidget* parent)
    : KitCard({.objectName = "hostsCard", .padding = 0, .spacing = 0, .restBorder = Role::Border},
              false, parent) {}

}  // namespace varnu
