#include "features/auth/ui/AuthButtons.h"

#include <QFontMetrics>
#include <QPainter>

#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
constexpr qreal kInkFontSize = 13;
constexpr int kInkMinHeight = 30;
constexpr qreal kInkRadius = 6;
constexpr int kInkPadding = 16;
constexpr qreal kTextFontSize = 13;

QFont inkFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, kInkFontSize);
}
QFont textButtonFont() {
    QFont f = VarnuFont::font(VarnuFont::Face::Regular, kTextFontSize);
    f.setUnderline(true);
    return f;
}
}  // namespace

AuthInkButton::AuthInkButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
}

void AuthInkButton::setTitle(const QString& title) {
    if (text() == title)
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize AuthInkButton::sizeHint() const {
    return {QFontMetrics(inkFont()).horizontalAdvance(text()) + 2 * kInkPadding, kInkMinHeight};
}

QSize AuthInkButton::minimumSizeHint() const {
    return sizeHint();
}

void AuthInkButton::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Shapes::fill(p, QRectF(rect()), kInkRadius, isEnabled() ? pal.text : pal.textFaint);
    p.setFont(inkFont());
    p.setPen(pal.bg);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

AuthTextButton::AuthTextButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
}

void AuthTextButton::setTitle(const QString& title) {
    if (text() == title)
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void AuthTextButton::setBusy(bool busy) {
    m_busy = busy;
    setEnabled(!busy);
    update();
}

QSize AuthTextButton::sizeHint() const {
    const QFontMetrics fm(textButtonFont());
    return {fm.horizontalAdvance(text()) + 1, fm.height()};
}

void AuthTextButton::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setFont(textButtonFont());
    p.setPen(m_busy || !isEnabled() ? pal.textFaint : pal.text);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

AuthLink::AuthLink(const QString& title, QUrl url, QFont font, bool tinted, QWidget* parent)
    : QAbstractButton(parent), m_url(std::move(url)), m_tinted(tinted) {
    setText(title);
    setFont(font);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { ExternalLinks::open(m_url); });
    followTheme(this);
}

QSize AuthLink::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()), fm.height()};
}

void AuthLink::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_tinted ? pal.text : pal.textDim);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace varnu
