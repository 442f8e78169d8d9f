/*
 * Both text styles share one protected constructor for wrapping, alignment and size policy, and
 * differ only in point size, colour role and object name.
 */
#include "design/ui/BillingProse.h"

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kProseSize = 12;
constexpr qreal kAsideSize = 11;
}  // namespace

BillingProse::BillingProse(const QString& text, QWidget* parent)
    : BillingProse(text, kProseSize, Role::TextMid, parent) {
    setObjectName(QStringLiteral("billingProse"));
}

BillingProse::BillingProse(const QString& text, qreal points, Role role, QWidget* parent)
    : ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, points), role, parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Expanding takes the width on offer; Minimum treats the hinted height as the least, so a
    // layout does not squeeze the text below it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

BillingAside::BillingAside(const QString& text, QWidget* parent)
    : BillingProse(text, kAsideSize, Role::TextDim, parent) {
    setObjectName(QStringLiteral("billingAside"));
}

}  // namespace varnu
