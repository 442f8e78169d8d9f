/*
 * Gives KitButton the fixed measures and colours of the host screens. Titles are 13 points in ink,
 * quiet and link alike, while a link has its own minimum height, 16 against 28.
 */
#include "features/hosts/ui/HostsButton.h"

namespace varnu {

HostsButton::HostsButton(const QString& title, Kind kind, QWidget* parent)
    : KitButton({.objectName = "hostsButton",
                 .radius = 6,
                 .padX = 12,
                 .minHeight = 28,
                 .linkMinHeight = 16,
                 .inkPoints = 13,
                 .quietPoints = 13,
                 .linkPoints = 13,
                 .inkLabel = Role::BgSoft,
                 .quietLabel = Role::Text,
                 .linkLabel = Role::TextMid,
                 .busySpins = true,
                 .strongFocus = true},
                title, kind, parent) {}

}  // namespace varnu
