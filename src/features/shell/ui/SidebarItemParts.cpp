/*
 * Computes, from an item's rectangle alone, where the text and buttons of status lines and rules
 * go, and which fonts they use. The functions keep no state and build on each other: the text
 * rectangles are cut back from the button rectangles, so moving a button moves the edge of its
 * text too.
 */
#include "features/shell/ui/SidebarItemParts.h"

#include "design/Scale.h"
#include "design/VarnuFont.h"

namespace varnu::SidebarItemParts {
namespace {

constexpr int kNoticeDismissSide = 14;
constexpr int kNoticeDismissTop = 2;
constexpr qreal kStatusPoints = 11;
constexpr qreal kRuleTextPoints = 11.5;
constexpr int kRuleButtonWidth = 64;
constexpr int kRuleButtonHeight = 20;
constexpr int kTextGap = 6;  // between a rule's text and its button

}  // namespace

QRect noticeDismiss(const QRect& item) {
    // QRect::right() is one short of the edge.
    return QRect(item.right() + 1 - Spacing::l - kNoticeDismissSide, item.top() + kNoticeDismissTop,
                 kNoticeDismissSide, kNoticeDismissSide);
}

QRect statusText(const QRect& item, const SessionStatusPresentation& status) {
    QRect text = item.adjusted(Spacing::l, 0, -Spacing::l, 0);
    if (status.stripe)
        text.setLeft(text.left() + kNoticeStripe + Spacing::xs);
    // Uses the full item, not the narrowed text, since the dismiss square is placed from the
    // item's own right edge.
    if (status.kind == SessionStatusPresentation::Kind::notice)
        text.setRight(noticeDismiss(item).left() - Spacing::xs);
    return text;
}

QFont statusFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kStatusPoints);
}

QRect ruleInner(const QRect& item) {
    return item.adjusted(Spacing::l, Spacing::xs, -Spacing::l, -Spacing::xs);
}

QRect ruleAction(const QRect& item) {
    const QRect r = ruleInner(item);
    // The button keeps its size however tall the rule wraps: with the inner box centred on y 30,
    // it starts at 20.
    return QRect(r.right() - kRuleButtonWidth, r.center().y() - kRuleButtonHeight / 2,
                 kRuleButtonWidth, kRuleButtonHeight);
}

QRect ruleText(const QRect& item, bool withAction) {
    const QRect r = ruleInner(item);
    const int right = withAction ? ruleAction(item).left() - kTextGap : r.right();
    return QRect(r.left() + Spacing::l, r.top(), right - r.left() - Spacing::l, r.height());
}

QFont ruleFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kRuleTextPoints);
}

int rulePadding() {
    return Spacing::xs;
}

}  // namespace varnu::SidebarItemParts
