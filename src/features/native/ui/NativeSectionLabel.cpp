/*
 * Sets up a themed label as a small section heading, its colour chosen by the tone.
 */
#include "features/native/ui/NativeSectionLabel.h"

#include "design/VarnuFont.h"

namespace varnu {

namespace {
constexpr qreal kNativeSectionLabelPoints = 11;
constexpr int kPad = 8;
constexpr int kBottom = 2;
}  // namespace

NativeSectionLabel::NativeSectionLabel(const QString& text, Tone tone, QWidget* parent)
    : ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, kNativeSectionLabelPoints),
                  NativeKit::sectionLabel(tone), parent),
      m_tone(tone) {
    setObjectName(QStringLiteral("nativeSectionLabel"));
    // The bottom margin is 2 against 8 elsewhere, so the heading sits close to what follows it.
    setContentsMargins(kPad, kPad, kPad, kBottom);
}

}  // namespace varnu
