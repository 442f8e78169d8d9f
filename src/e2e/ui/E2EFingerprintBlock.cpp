/*
 * Shows a fingerprint as grouped monospace text inside a rounded frame that the widget paints
 * itself. The constructor does the grouping once and nothing updates it later, so another
 * fingerprint needs another block.
 */
#include "e2e/ui/E2EFingerprintBlock.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2EEncoding.h"

namespace varnu {
namespace {
constexpr qreal kLetterSpacing = 0.6;
}  // namespace

E2EFingerprintBlock::E2EFingerprintBlock(const QString& fingerprint, bool muted, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("e2eFingerprintBlock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    QFont font = VarnuFont::monospace(TypeScale::caption);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    m_text = new ThemedLabel(E2EFingerprint::grouped(fingerprint), font,
                             muted ? Role::TextDim : Role::Text, this);
    m_text->setObjectName(QStringLiteral("e2eFingerprintText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setWordWrap(true);
    // Assistive tools get the fingerprint as it was passed in, while shownText() returns it with
    // the grouping applied.
    m_text->setAccessibleName(fingerprint);
    column->addWidget(m_text);
    followTheme(this);
}

QString E2EFingerprintBlock::shownText() const {
    return m_text->text();
}

void E2EFingerprintBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    // A one-pixel pen is centred on its path, so the box is pulled in by half a pixel: at width
    // 100 it runs from 0.5 to 99.5 and the stroke stays within 0 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.bgQuiet);
    p.drawRoundedRect(box, Radius::box, Radius::box);
}

}  // namespace varnu
