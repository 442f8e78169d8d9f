/*
 * Paints a title in the accent colour, sized to its text, and hands the stored address to
 * ExternalLinks when clicked.
 */
#include "design/ui/BillingWebLink.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
// Shared by sizeHint() and paintEvent(): measuring with one font and drawing with another would
// clip the text or leave a gap.
QFont linkFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}
}  // namespace

BillingWebLink::BillingWebLink(const QString& title, const QUrl& url, QWidget* parent)
    : QAbstractButton(parent), m_url(url) {
    setObjectName(QStringLiteral("billingWebLink"));
    setText(title);
    setAccessibleName(title);
    setToolTip(PlainToolTip::of(url.toString()));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { ExternalLinks::open(m_url); });
    followTheme(this);
}

QSize BillingWebLink::sizeHint() const {
    const QFontMetricsF fm(linkFont());
    // Rounded up, since a text width of 80.3 cut to 80 could clip the last letter; it becomes 81.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))), int(std::ceil(fm.height())));
}

void BillingWebLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(linkFont());
    p.setPen(currentPalette().accent);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace varnu
