#include "features/native/NativeKit.h"

namespace varnu::NativeKit {

Role commandTitle(CommandTone tone, bool enabled) {
    if (!enabled)
        return Role::TextFaint;
    return tone == CommandTone::quiet ? Role::TextMid : Role::Text;
}

namespace {
// Only the tones that ask for attention have a colour of their own in the panel; the
// others draw in the calm role of the part they colour.
Role alarmOr(Tone tone, Role calm) {
    switch (tone) {
        case Tone::waiting:
            return Role::Warning;
        case Tone::failed:
            return Role::Danger;
        case Tone::done:
        case Tone::quiet:
            break;
    }
    return calm;
}
}  // namespace

Role sectionLabel(Tone tone) {
    return alarmOr(tone, Role::TextDim);
}

Role noticeBar(Tone tone) {
    return alarmOr(tone, Role::Border);
}

ButtonColours button(bool prominent, bool enabled) {
    if (!prominent)
        return {Role::Text, std::nullopt, Role::Border};
    return {Role::Bg, enabled ? Role::Text : Role::TextFaint, std::nullopt};
}

}  // namespace varnu::NativeKit
