/*
 * Shows a message beside a thin bar coloured by its tone. The text is a child label, while the
 * note paints the bar itself in the left margin that its layout keeps free. The tone is fixed at
 * construction; the text can change, and the accessible name changes with it.
 */
#include "features/auth/ui/AuthNote.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/KitRule.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kBarWidth = 2;

// The rule kit's mark, but a quiet note's bar is dim text rather than the line colour.
Role toneRole(Tone tone) {
    return tone == Tone::quiet ? Role::TextDim : KitRule::markRole(tone);
}
}  // namespace

AuthNote::AuthNote(Tone tone, const QString& text, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      m_tone(tone),
      m_text(new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                             Role::Text, this)) {
    auto* layout = new QVBoxLayout(this);
    // The bar's width is part of the margin, so a wider bar pushes the text along instead of
    // running under it.
    layout->setContentsMargins(kBarWidth + Spacing::m, 0, 0, 0);
    layout->setSpacing(Spacing::xs);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("noteText"));
    layout->addWidget(m_text);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignLeft);
    setAccessibleName(text);
    followTheme(this);
}

void AuthNote::setText(const QString& text) {
    m_text->setText(text);
    setAccessibleName(text);
}

void AuthNote::setMessage(const std::optional<QString>& message) {
    // Place the note in its parent first, since showing a widget without one opens it as a window.
    // No message also clears the text, while an empty message still shows the bar.
    setVisible(message.has_value());
    setText(message.value_or(QString()));
}

QString AuthNote::text() const {
    return m_text->text();
}

void AuthNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The full height is used, so the bar runs beside the trailing element too.
    p.fillRect(QRect(0, 0, kBarWidth, height()),
               Theme::current().palette().color(toneRole(m_tone)));
}

}  // namespace varnu
