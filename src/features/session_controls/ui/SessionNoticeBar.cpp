#include "features/session_controls/ui/SessionNoticeBar.h"

namespace varnu {

namespace {

constexpr int kSpacing = 8;
constexpr int kMinimumGap = 8;
constexpr qreal kTextPoints = 12;
constexpr int kSpinnerSide = 14;
constexpr qreal kDismissPoints = 10;
constexpr int kPadX = 16;
constexpr int kPadY = 8;

}  // namespace

SessionNoticeBar::SessionNoticeBar(SessionControlsModel& controls, QString workspaceId,
                                   QWidget* parent)
    : SessionStatusView(controls, std::move(workspaceId), SessionCommandOrigin::pane,
                        Style{kSpacing, kMinimumGap, kTextPoints, kSpinnerSide, kDismissPoints,
                              Role::TextDim, QSize(), QMargins(kPadX, kPadY, kPadX, kPadY), true},
                        parent) {
    setObjectName(QStringLiteral("sessionNoticeBar"));
}

}  // namespace varnu
