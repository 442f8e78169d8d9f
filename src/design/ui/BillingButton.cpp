#include "design/ui/BillingButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kPadX = 12;
constexpr qreal kMinHeight = 28;
constexpr qreal kRadius = 8;
constexpr qreal kInkSize = 13;
constexpr qreal kQuietSize = 13;
constexpr qreal kLinkSize = 12;
}  // namespace

BillingButton::BillingButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_kind(kind) {
    setObjectName(QStringLiteral("billingButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    refresh();
    followTheme(this);
}

void BillingButton::setTitle(const QString& title) {
    m_title = title;
    refresh();
}

void BillingButton::setBusyTitle(std::optional<QString> busyTitle) {
    m_busyTitle = std::move(busyTitle);
    refresh();
}

void BillingButton::setBusy(bool busy) {
    m_busy = busy;
    refresh();
}

void BillingButton::setAllowed(bool enabled) {
    m_allowed = enabled;
    refresh();
}

QString BillingButton::shownTitle() const {
    return m_busy && m_busyTitle ? *m_busyTitle : m_title;
}

void BillingButton::refresh() {
    setText(shownTitle());
    setAccessibleName(shownTitle());
    setEnabled(isLive());
    updateGeometry();
    update();
}

QFont BillingButton::labelFont() const {
    switch (m_kind) {
        case Kind::Ink:
            return VarnuFont::font(VarnuFont::Face::SemiBold, kInkSize);
        case Kind::Quiet:
            return VarnuFont::font(VarnuFont::Face::Regular, kQuietSize);
        case Kind::Link:
            return VarnuFont::font(VarnuFont::Face::Regular, kLinkSize);
    }
    return VarnuFont::font(VarnuFont::Face::Regular, kQuietSize);
}

QSize BillingButton::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    const qreal w = fm.horizontalAdvance(shownTitle());
    if (m_kind == Kind::Link)
        return QSize(int(std::ceil(w)), int(std::ceil(fm.height())));
    return QSize(int(std::ceil(w + 2 * kPadX)), int(std::max(kMinHeight, std::ceil(fm.height()))));
}

void BillingButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    const bool live = isLive();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QColor label;
    switch (m_kind) {
        case Kind::Ink:
            Shapes::fill(p, r, kRadius, live ? pal.text : pal.textFaint);
            label = pal.bg;
            break;
        case Kind::Quiet:
            Shapes::strokeInside(p, r, kRadius, live ? pal.border : pal.hairline);
            label = live ? pal.textMid : pal.textFaint;
            break;
        case Kind::Link:
            label = live ? pal.accent : pal.textFaint;
            break;
    }
    p.setFont(labelFont());
    p.setPen(label);
    p.drawText(r, Qt::AlignCenter, shownTitle());
}

}  // namespace varnu
