#include "features/native/NativeKit.h"

namespace varnu::NativeKit {

Role commandTitle(CommandTone tone, bool enabled) {
    if (!enabled)
        return Role::TextFaint;
    return tone == CommandTone::quiet ? Role::TextMid : Role::Text;
}

Role sectionLabel(LabelTone tone) {
    switch (tone) {
        case LabelTone::waiting:
            return Role::Warning;
        case LabelTone::failed:
            return Role::Danger;
        case LabelTone::quiet:
            break;
    }
    return Role::TextDim;
}

Role noticeBar(NoticeTone tone) {
    switch (tone) {
        case NoticeTone::waiting:
            return Role::Warning;
        case NoticeTone::failed:
            return Role::Danger;
        case NoticeTone::neutral:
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
