/*
 * Fixes the host pages' layout of a KitSection, passing no value for the two arguments between the
 * title and the trailing widget.
 */
#include "features/hosts/ui/HostsSection.h"

namespace varnu {

HostsSection::HostsSection(const QString& title, QWidget* trailing, QWidget* parent)
    : KitSection({.objectName = "hostsSection",
                  .rowSpacing = 8,
                  .headerSpacing = 8,
                  .minTitleGap = std::nullopt,
                  .titleAlign = {},
                  .trailingAlign = Qt::AlignVCenter},
                 title, std::nullopt, nullptr, trailing, parent) {}

}  // namespace varnu
