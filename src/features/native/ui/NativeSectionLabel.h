#pragma once

#include "design/ui/ThemedLabel.h"
#include "features/native/NativeKit.h"

namespace varnu {

// The small heading above a group of rows, coloured by its tone, shown as written.
class NativeSectionLabel final : public ThemedLabel {
    Q_OBJECT
public:
    using Tone = NativeKit::LabelTone;

    NativeSectionLabel(const QString& text, Tone tone, QWidget* parent = nullptr);
    Tone tone() const { return m_tone; }

private:
    Tone m_tone;
};

}  // namespace varnu
