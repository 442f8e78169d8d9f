/*
 * Fixes the spacing and alignment that KitSection lays out with, placing both the title and the
 * trailing widget on the baseline, and passes the rest through.
 */
#include "design/ui/BillingSection.h"

namespace varnu {

BillingSection::BillingSection(const QString& title, std::optional<QString> note, QWidget* content,
                               QWidget* trailing, QWidget* parent)
    : KitSection({.objectName = "billingSection",
                  .rowSpacing = 12,
                  .headerSpacing = 8,
                  .minTitleGap = 8,
                  .titleAlign = Qt::AlignBaseline,
                  .trailingAlign = Qt::AlignBaseline},
                 title, std::move(note), content, trailing, parent) {}

}  // namespace varnu
