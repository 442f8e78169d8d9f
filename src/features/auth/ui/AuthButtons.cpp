/*
 * Draws the filled button, the underlined text button and the link of the account pages.
 * AuthButton holds the title handling and focus setup that the first two share, while AuthLink
 * stands apart and opens its address itself. Sizes are measured with the same font that paintEvent
 * draws with, so the two must change together. Colours are read from the current theme at each
 * paint, so a repaint is enough to pick up a new palette.
 */
#include "features/auth/ui/AuthButtons.h"

#include <QFontMetrics>
#include <QPainter>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
constexpr int kInkMinHeight = 30;

QFont inkFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
}
QFont textButtonFont() {
    QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    f.setUnderline(true);
    return f;
}
}  // namespace

AuthButton::AuthButton(const QString& title, QSizePolicy::Policy horizontal, QWidget* parent)
    : QAbstractButton(parent) {
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(horizontal, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
}

// The size hints depend on the title, so a new one must also make the layout measure again.
void AuthButton::setTitle(const QString& title) {
    if (text() == title)
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

AuthInkButton::AuthInkButton(const QString& title, QWidget* parent)
    : AuthButton(title, QSizePolicy::Expanding, parent) {}

// Takes the title shown now as the idle one, so it must be called while the button is idle and
// before the first setBusy. Called later, the busy title would be stored as idle.
void AuthInkButton::setBusyTitle(const QString& title) {
    m_idleTitle = text();
    m_busyTitle = title;
}

// Swaps the title and leaves the enabled state to the caller. A title set in between is lost,
// because going idle brings back the stored one.
void AuthInkButton::setBusy(bool busy) {
    setTitle(busy ? m_busyTitle : m_idleTitle);
}

QSize AuthInkButton::sizeHint() const {
    return {QFontMetrics(inkFont()).horizontalAdvance(text()) + 2 * Spacing::xl, kInkMinHeight};
}

// Equal to the hint, so a layout has no room to squeeze the button below its title.
QSize AuthInkButton::minimumSizeHint() const {
    return sizeHint();
}

void AuthInkButton::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Shapes::fill(p, QRectF(rect()), Radius::control, isEnabled() ? pal.text : pal.textFaint);
    p.setFont(inkFont());
    p.setPen(pal.bg);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

AuthTextButton::AuthTextButton(const QString& title, QWidget* parent)
    : AuthButton(title, QSizePolicy::Fixed, parent) {}

// Ties the enabled state to busy: ending it enables the button, even if it was disabled before for
// another reason.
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

// The button comes back without a parent, so the caller must place it or delete it.
AuthTextButton* authAction(const QString& title, const char* name, std::function<void()> run) {
    auto* button = new AuthTextButton(title);
    button->setObjectName(QString::fromLatin1(name));
    // The button is the context object too, so the callback goes when the button does. An empty
    // function makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [run = std::move(run)] {
        if (run)
            run();
    });
    return button;
}

AuthLink::AuthLink(const QString& title, QUrl url, QFont font, bool tinted, QWidget* parent)
    : QAbstractButton(parent), m_url(std::move(url)), m_tinted(tinted) {
    setText(title);
    // The font is stored on the widget because both sizeHint and paintEvent read it back from
    // there.
    setFont(font);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab but not focused by a click, unlike the buttons above.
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
