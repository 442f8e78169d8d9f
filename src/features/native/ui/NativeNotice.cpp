/*
 * Puts a wrapping label beside an optional close button and paints the tone's bar itself, in a
 * strip the layout leaves free. Clicking the button only calls the owner's callback; the text can
 * be replaced later, while the tone stays as constructed.
 */
#include "features/native/ui/NativeNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/DeferredIcon.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
// Used for both the layout's margin and the painted bar, so the text keeps clear of the bar if
// this changes.
constexpr int kBarWidth = 2;
}  // namespace

NativeNotice::NativeNotice(const QString& text, Tone tone, std::function<void()> onDismiss,
                           QWidget* parent)
    : QWidget(parent), m_tone(tone) {
    setObjectName(QStringLiteral("nativeNotice"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    // The bar is painted in the leading margin.
    row->setContentsMargins(kBarWidth + Spacing::m, 0, 0, 0);
    row->setSpacing(Spacing::m);
    m_label = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                              Role::Text, this);
    m_label->setObjectName(QStringLiteral("nativeNoticeText"));
    m_label->setWordWrap(true);
    // The stretch gives the label all the width the button leaves, and top alignment keeps the
    // button at the first line when the text wraps.
    row->addWidget(m_label, 1, Qt::AlignTop);
    // Without a callback there is no button at all, so the empty function is never called.
    if (onDismiss) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("nativeNoticeDismiss"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Dismiss"));
        close->setAccessibleName(QStringLiteral("Dismiss"));
        close->setCursor(Qt::PointingHandCursor);
        // Drawn when the notice first shows, in the palette of that moment.
        auto paintIcon = [close] {
            close->setIcon(deferredIcon([] {
                return QIcon(Symbols::pixmap(QStringLiteral("xmark"), currentPalette().textDim,
                                             TypeScale::micro));
            }));
        };
        paintIcon();
        // The icon is a pixmap in a fixed colour, so it has to be made again when the theme
        // changes.
        followTheme(close, paintIcon);
        connect(close, &QToolButton::clicked, this,
                [onDismiss = std::move(onDismiss)] { onDismiss(); });
        row->addWidget(close, 0, Qt::AlignTop);
    }
    followTheme(this);
}

void NativeNotice::setText(const QString& text) {
    m_label->setText(text);
}

QString NativeNotice::text() const {
    return m_label->text();
}

void NativeNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Spans the full height, so the bar grows with the wrapped text; the colour is looked up at
    // each paint.
    p.fillRect(QRect(0, 0, kBarWidth, height()),
               currentPalette().color(NativeKit::noticeBar(m_tone)));
}

}  // namespace varnu
