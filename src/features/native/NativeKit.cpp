#include "features/native/NativeKit.h"

namespace varnu::NativeKit {

Role commandTitle(CommandTone tone, bool enabled) {
    if (!enabled)
        return Role::TextFaint;
    return tone == CommandTone::quiet ? Role::TextMid : Role::Text;
}

Role sectionLabel(Tone tone) {
    switch (tone) {
        case Tone::waiting:
            return Role::Warning;
        case Tone::failed:
            return Role::Danger;
        case Tone::done:
        case Tone::quiet:
            break;
    }
    return Role::TextDim;
}

Role noticeBar(Tone tone) {
    switch (tone) {
        case Tone::waiting:
            return Role::Warning;
        case Tone::failed:
            return Role::Danger;
        case Tone::done:
        case Tone::quiet:
            break;
    }
    return Role::Border;
}

ButtonColours button(bool prominent, bool enabled) {
    if (!prominent)
        return {Role::Text, std::nullopt, Role::Border};
    return {Role::Bg, enabled ? Role::Text : Role::TextFaint, std::nullopt};
}

}  // namespace varnu::NativeKit
