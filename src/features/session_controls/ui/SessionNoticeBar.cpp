#include "features/session_controls/ui/SessionNoticeBar.h"

namespace varnu {

namespace {

constexpr int kSessionNoticeBarSpacing = 8;
constexpr int kSessionNoticeBarMinimumGap = 8;
constexpr qreal kSessionNoticeBarTextPoints = 12;
constexpr int kSessionNoticeBarSpinnerSide = 14;
constexpr qreal kSessionNoticeBarDismissPoints = 10;
constexpr int kPadX = 16;
constexpr int kSessionNoticeBarPadY = 8;

}  // namespace

SessionNoticeBar::SessionNoticeBar(SessionControlsModel& controls, QString workspaceId,
                                   QWidget* parent)
    : SessionStatusView(
          controls, std::move(workspaceId), SessionCommandOrigin::pane,
          Style{kSessionNoticeBarSpacing, kSessionNoticeBarMinimumGap, kSessionNoticeBarTextPoints,
                kSessionNoticeBarSpinnerSide, kSessionNoticeBarDismissPoints, Role::TextDim,
                QSize(), QMargins(kPadX, kSessionNoticeBarPadY, kPadX, kSessionNoticeBarPadY),
                true},
          parent) {
    setObjectName(QStringLiteral("sessionNoticeBar"));
}

}  // namespace varnu
