#include "features/hosts/ui/HostsButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kPadX = 12;
constexpr qreal kMinHeight = 28;
constexpr qreal kLinkMinHeight = 16;
constexpr qreal kRadius = 6;
constexpr qreal kPoints = 13;
constexpr int kSpinnerSide = 10;
constexpr int kSpinnerGap = 6;
}  // namespace

HostsButton::HostsButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind) {
    setObjectName(QStringLiteral("hostsButton"));
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_spinner = new BillingSpinner(this);
    m_spinner->setFixedSize(kSpinnerSide, kSpinnerSide);
    m_spinner->hide();
    followTheme(this);
}

void HostsButton::setTitle(const QString& title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void HostsButton::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    updateGeometry();
    update();
}

QFont HostsButton::labelFont() const {
    return VarnuFont::font(
        m_kind == Kind::ink ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular, kPoints);
}

QSize HostsButton::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    qreal w = fm.horizontalAdvance(text());
    if (m_busy)
        w += kSpinnerSide + kSpinnerGap;
    const qreal pad = m_kind == Kind::link ? 0 : kPadX;
    const qreal minH = m_kind == Kind::link ? kLinkMinHeight : kMinHeight;
    return QSize(int(std::ceil(w + 2 * pad)), int(std::max(minH, std::ceil(fm.height()))));
}

void HostsButton::placeSpinner() {
    const QFontMetricsF fm(labelFont());
    const qreal content = fm.horizontalAdvance(text()) + kSpinnerSide + kSpinnerGap;
    const qreal left = (width() - content) / 2;
    m_spinner->move(int(left), (height() - kSpinnerSide) / 2);
}

void HostsButton::resizeEvent(QResizeEvent*) {
    placeSpinner();
}

void HostsButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void HostsButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    const bool enabled = isEnabled();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QColor label = pal.textFaint;
    switch (m_kind) {
        case Kind::ink:
            // Disabled, the fill goes faint and the label keeps the fill's opposite: a faint
            // label on a faint fill could not be read.
            Shapes::fill(p, r, kRadius, enabled ? pal.text : pal.textFaint);
            label = pal.bgSoft;
            break;
        case Kind::quiet:
        case Kind::destructive:
            Shapes::strokeInside(p, r, kRadius, enabled ? pal.border : pal.hairline);
            if (enabled)
                label = m_kind == Kind::quiet ? pal.text : pal.danger;
            break;
        case Kind::link:
            if (enabled)
                label = pal.textMid;
            break;
    }
    p.setFont(labelFont());
    p.setPen(label);
    QRectF textRect = r;
    if (m_busy)
        textRect.setLeft(m_spinner->geometry().right() + kSpinnerGap);
    p.drawText(textRect, m_busy ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter, text());
}

}  // namespace varnu
