#include "features/session_controls/ui/SessionCommandStatusLine.h"

namespace varnu {

namespace {

constexpr int kSpacing = 4;
constexpr int kMinimumGap = 4;
constexpr qreal kTextPoints = 11;
// The mini spinner at 0.7 of its size.
constexpr int kSpinnerSide = 10;
constexpr qreal kDismissPoints = 9;
constexpr int kDismissFrame = 14;
constexpr int kPadY = 3;

}  // namespace

SessionCommandStatusLine::SessionCommandStatusLine(SessionControlsModel& controls,
                                                   QString workspaceId, SessionCommandOrigin origin,
                                                   QWidget* parent)
    : SessionStatusView(
          controls, std::move(workspaceId), origin,
          Style{kSpacing, kMinimumGap, kTextPoints, kSpinnerSide, kDismissPoints, Role::TextFaint,
                QSize(kDismissFrame, kDismissFrame), QMargins(0, kPadY, 0, kPadY), false},
          parent) {
    setObjectName(QStringLiteral("sessionCommandStatusLine"));
}

}  // namespace varnu
