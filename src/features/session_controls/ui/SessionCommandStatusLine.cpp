/*
 * Sets up the shared session status view as a compact line by handing it small spacing,
 * caption-sized text, a faint colour and its frame sizes, and adds no behaviour of its own.
 */
#include "features/session_controls/ui/SessionCommandStatusLine.h"

#include "design/Scale.h"

namespace varnu {

namespace {

// The mini spinner at 0.7 of its size.
constexpr int kSpinnerSide = 10;
constexpr int kDismissFrame = 14;
// Used for the top and bottom margins while left and right stay 0, so it adds 6 to the height in
// all.
constexpr int kPadY = 3;

}  // namespace

SessionCommandStatusLine::SessionCommandStatusLine(SessionControlsModel& controls,
                                                   QString workspaceId, SessionCommandOrigin origin,
                                                   QWidget* parent)
    : SessionStatusView(
          controls, std::move(workspaceId), origin,
          Style{Spacing::xs, Spacing::xs, TypeScale::caption, kSpinnerSide, TypeScale::micro,
                Role::TextFaint, QSize(kDismissFrame, kDismissFrame), QMargins(0, kPadY, 0, kPadY),
                false},
          parent) {
    setObjectName(QStringLiteral("sessionCommandStatusLine"));
}

}  // namespace varnu
