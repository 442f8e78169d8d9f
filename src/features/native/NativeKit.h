#pragma once

#include "design/Palette.h"
#include "platform/Tone.h"

namespace varnu::NativeKit {

// The command rows' tones of the native panel kit, and the palette role each status tone
// draws with.
enum class CommandTone { normal, quiet };

// A command row's title: text or textMid by tone while enabled, textFaint when disabled.
Role commandTitle(CommandTone tone, bool enabled);
Role sectionLabel(Tone tone);
// The bar at a notice's leading edge.
Role noticeBar(Tone tone);

// A compact button's colours: prominent ones are filled (text on bg), the others outlined.
struct ButtonColours {
    Role text;
    std::optional<Role> fill;
    std::optional<Role> outline;
    bool operator==(const ButtonColours&) const = default;
};
ButtonColours button(bool prominent, bool enabled);

}  // namespace varnu::NativeKit
