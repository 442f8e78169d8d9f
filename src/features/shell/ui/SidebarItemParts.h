#pragma once

#include <QFont>
#include <QRect>

#include "features/session_controls/SessionStatusPresentation.h"

namespace varnu {

// Where the text and buttons of the sidebar's wrapping items sit inside an item's rectangle,
// shared by the painting, the hit-testing and the measuring that gives those items their
// height: a row is as tall as its text wraps to at the list's width.
namespace SidebarItemParts {

// The padding above and below a status line's text.
inline constexpr int kStatusPadding = 3;
// The failure stripe at the leading edge of a status line.
inline constexpr int kNoticeStripe = 2;
// The notice's dismiss square at the trailing end of a status line.
QRect noticeDismiss(const QRect& item);
// Where a status line's text goes: after the failure stripe, before the dismiss button.
QRect statusText(const QRect& item, const SessionStatusPresentation& status);
QFont statusFont();

// A rule (a failure, a notice, an invitation): its inner box, its button when it has one
// (`withAction`), and its text between the tone dot and the button.
QRect ruleInner(const QRect& item);
QRect ruleAction(const QRect& item);
QRect ruleText(const QRect& item, bool withAction);
QFont ruleFont();
// The padding above and below a rule's text, inside the item.
int rulePadding();

}  // namespace SidebarItemParts
}  // namespace varnu
