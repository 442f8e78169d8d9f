#include "design/ui/KitButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kSpinnerSide = 10;
}  // namespace

KitButton::KitButton(const Look& look, const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_title(title), m_kind(kind) {
    setObjectName(QLatin1String(look.objectName));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (look.strongFocus)
        setFocusPolicy(Qt::StrongFocus);
    if (look.busySpins) {
        m_spinner = new BillingSpinner(this);
        m_spinner->setFixedSize(kSpinnerSide, kSpinnerSide);
        m_spinner->hide();
    }
    refresh();
    followTheme(this);
}

void KitButton::setTitle(const QString& title) {
    m_title = title;
    refresh();
}

void KitButton::setBusyTitle(std::optional<QString> busyTitle) {
    m_busyTitle = std::move(busyTitle);
    refresh();
}

void KitButton::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    // A caller's setEnabled(false) while busy changes nothing Qt can see (the button is off
    // already) and sends no event, but it leaves the mark of a widget disabled on purpose,
    // which the busy state itself clears: that is the caller's last word, kept.
    if (!busy && m_allowed && testAttribute(Qt::WA_ForceDisabled))
        m_allowed = false;
    m_busy = busy;
    if (m_spinner) {
        m_spinner->setVisible(busy);
        placeSpinner();
    }
    refresh();
}

void KitButton::setAllowed(bool enabled) {
    m_allowed = enabled;
    if (enabled && m_busy)
        setAttribute(Qt::WA_ForceDisabled, false);
    refresh();
}

QString KitButton::shownTitle() const {
    return m_busy && m_busyTitle ? *m_busyTitle : m_title;
}

void KitButton::refresh() {
    setText(shownTitle());
    setAccessibleName(shownTitle());
    applyLive();
    updateGeometry();
    update();
}

void KitButton::applyLive() {
    if (isEnabled() == isLive())
        return;
    m_applying = true;
    setEnabled(isLive());
    // Off only because busy: not the mark of a caller's setEnabled(false).
    if (m_allowed && m_busy)
        setAttribute(Qt::WA_ForceDisabled, false);
    m_applying = false;
}

QFont KitButton::labelFont() const {
    switch (m_kind) {
        case Kind::ink:
            return VarnuFont::font(VarnuFont::Face::SemiBold, m_look.inkPoints);
        case Kind::quiet:
        case Kind::destructive:
            return VarnuFont::font(VarnuFont::Face::Regular, m_look.quietPoints);
        case Kind::link:
            return VarnuFont::font(VarnuFont::Face::Regular, m_look.linkPoints);
    }
    return VarnuFont::font(VarnuFont::Face::Regular, m_look.quietPoints);
}

QSize KitButton::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    qreal w = fm.horizontalAdvance(shownTitle());
    if (m_spinner && m_busy)
        w += kSpinnerSide + Spacing::s;
    const bool link = m_kind == Kind::link;
    const qreal pad = link ? 0 : m_look.padX;
    const qreal minH = link ? m_look.linkMinHeight : m_look.minHeight;
    return QSize(int(std::ceil(w + 2 * pad)), int(std::max(minH, std::ceil(fm.height()))));
}

void KitButton::placeSpinner() {
    const QFontMetricsF fm(labelFont());
    const qreal content = fm.horizontalAdvance(shownTitle()) + kSpinnerSide + Spacing::s;
    const qreal left = (width() - content) / 2;
    m_spinner->move(int(left), (height() - kSpinnerSide) / 2);
}

void KitButton::resizeEvent(QResizeEvent*) {
    if (m_spinner)
        placeSpinner();
}

void KitButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!m_applying) {
            // The caller (or a parent) enabled or disabled the button: that is its
            // permission, and busy still holds it dead.
            m_allowed = isEnabled();
            applyLive();
        }
        update();
    }
    QAbstractButton::changeEvent(event);
}

void KitButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    const bool live = isEnabled();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QColor label = pal.textFaint;
    switch (m_kind) {
        case Kind::ink:
            // Dead, the fill goes faint and the label keeps the fill's opposite: a faint
            // label on a faint fill could not be read.
            Shapes::fill(p, r, m_look.radius, live ? pal.text : pal.textFaint);
            label = pal.color(m_look.inkLabel);
            break;
        case Kind::quiet:
        case Kind::destructive:
            Shapes::strokeInside(p, r, m_look.radius, live ? pal.border : pal.hairline);
            if (live)
                label = m_kind == Kind::quiet ? pal.color(m_look.quietLabel) : pal.danger;
            break;
        case Kind::link:
            if (live)
                label = pal.color(m_look.linkLabel);
            break;
    }
    p.setFont(labelFont());
    p.setPen(label);
    QRectF textRect = r;
    const bool spinning = m_spinner && m_busy;
    if (spinning)
        textRect.setLeft(m_spinner->geometry().right() + Spacing::s);
    p.drawText(textRect, spinning ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter,
               shownTitle());
}

}  // namespace varnu
