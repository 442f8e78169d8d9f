/*
 * Fixes the sizes, colour roles and flags of a KitButton and passes title, kind and parent
 * straight through, so how the button paints and reacts to clicks is decided in the base class.
 */
#include "design/ui/BillingButton.h"

namespace varnu {

BillingButton::BillingButton(const QString& title, Kind kind, QWidget* parent)
    : KitButton({.objectName = "billingButton",
                 .radius = 8,
                 .padX = 12,
                 .minHeight = 28,
                 .linkMinHeight = 0,
                 .inkPoints = 13,
                 .quietPoints = 13,
                 .linkPoints = 12,
                 .inkLabel = Role::Bg,
                 .quietLabel = Role::TextMid,
                 .linkLabel = Role::Accent,
                 .busySpins = false,
                 .strongFocus = false},
                title, kind, parent) {}

}  // namespace varnu
