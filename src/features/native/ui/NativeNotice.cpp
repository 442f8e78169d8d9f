#include "features/native/ui/NativeNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kPadH = 10;
constexpr int kPadV = 8;
constexpr int kSpacing = 8;
constexpr qreal kRadius = 8;
constexpr qreal kTextPoints = 12;
constexpr qreal kIconPoints = 12;
constexpr qreal kFillAlpha = 0.10;
constexpr qreal kStrokeAlpha = 0.35;
}  // namespace

NativeNotice::NativeNotice(const QString& text, Tone tone, std::function<void()> onDismiss,
                           QWidget* parent)
    : QWidget(parent), m_tone(tone) {
    setObjectName(QStringLiteral("nativeNotice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(kSpacing);
    const Role role = tone == Tone::failed ? Role::Danger : Role::Warning;
    row->addWidget(new SymbolView(tone == Tone::failed ? QStringLiteral("xmark.circle")
                                                       : QStringLiteral("exclamationmark.triangle"),
                                  kIconPoints, role, this),
                   0, Qt::AlignTop);
    m_label = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, kTextPoints),
                              Role::Text, this);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    if (onDismiss) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("nativeNoticeDismiss"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Dismiss"));
        close->setAccessibleName(QStringLiteral("Dismiss"));
        close->setCursor(Qt::PointingHandCursor);
        auto paintIcon = [close] {
            close->setIcon(QIcon(
                Symbols::pixmap(QStringLiteral("xmark"), currentPalette().textDim, kIconPoints)));
        };
        paintIcon();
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
    const Palette& pal = currentPalette();
    const QColor tint = m_tone == Tone::failed ? pal.danger : pal.warning;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(tint, kStrokeAlpha), 1));
    p.setBrush(withAlpha(tint, kFillAlpha));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace varnu
