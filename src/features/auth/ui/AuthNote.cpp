#include "features/auth/ui/AuthNote.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kBarWidth = 2;
constexpr int kAuthNoteGap = 8;
constexpr int kAuthNoteSpacing = 4;
constexpr qreal kAuthNoteFontSize = 12;

Role toneRole(Tone tone) {
    switch (tone) {
        case Tone::failed:
            return Role::Danger;
        case Tone::waiting:
            return Role::Warning;
        case Tone::done:
            return Role::Success;
        case Tone::quiet:
            return Role::TextDim;
    }
    return Role::Danger;
}
}  // namespace

AuthNote::AuthNote(Tone tone, const QString& text, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      m_tone(tone),
      m_text(new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, kAuthNoteFontSize),
                             Role::Text, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBarWidth + kAuthNoteGap, 0, 0, 0);
    layout->setSpacing(kAuthNoteSpacing);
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

QString AuthNote::text() const {
    return m_text->text();
}

void AuthNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, kBarWidth, height()),
               Theme::current().palette().color(toneRole(m_tone)));
}

}  // namespace varnu
