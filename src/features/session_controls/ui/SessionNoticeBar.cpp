/*
 * Sets up the shared status view as the filled, padded bar for commands issued from the pane.
 */
#include "features/session_controls/ui/SessionNoticeBar.h"

#include "design/Scale.h"

namespace varnu {

namespace {

constexpr int kSessionNoticeBarSpinnerSide = 14;

}  // namespace

// The invalid QSize() makes the base class size the dismiss button from its symbol, and the final
// true turns on the fill and bottom rule.
SessionNoticeBar::SessionNoticeBar(SessionControlsModel& controls, QString workspaceId,
                                   QWidget* parent)
    : SessionStatusView(controls, std::move(workspaceId), SessionCommandOrigin::pane,
                        Style{Spacing::m, Spacing::m, TypeScale::footnote,
                              kSessionNoticeBarSpinnerSide, TypeScale::tiny, Role::TextDim, QSize(),
                              QMargins(Spacing::xl, Spacing::m, Spacing::xl, Spacing::m), true},
                        parent) {
    setObjectName(QStringLiteral("sessionNoticeBar"));
}

}  // namespace varnu
