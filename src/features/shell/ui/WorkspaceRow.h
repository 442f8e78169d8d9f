#pragma once

#include <QDateTime>
#include <QRect>
#include <optional>

#include "design/Palette.h"
#include "design/WorkspaceSignal.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

class QPainter;

namespace varnu {

// The row of one workspace in the sidebar: the agent's logo, the name with the watchers
// and bell flags, the subtitle with the lock flag, and the actions button. Painted into a
// list so thousands of rows cost only what is on screen.
class WorkspaceRow {
public:
    static constexpr int kHeight = 44;
    static constexpr int kOuterX = 6;
    static constexpr qreal kOuterY = 1.5;
    static constexpr int kActionsSide = 20;

    struct Input {
        const Workspace* workspace = nullptr;
        std::optional<YouAre> youAre;
        bool selected = false;
        bool lonelyHost = false;
        bool hovering = false;
        bool notificationsOn = false;
        bool hasActions = true;
    };

    static void paint(QPainter& p, const QRect& rect, const Input& in, const Palette& palette,
                      const QDateTime& now);
    // The actions button ("ellipsis") inside a row painted at `rect`.
    static QRect actionsRect(const QRect& rect);
    // The tooltip at a point: a flag's help over a flag, else the display name.
    static QString toolTipAt(const QRect& rect, const QPoint& pos, const Input& in);

    // The background wash of a signal, leading top to trailing bottom.
    static void paintWash(QPainter& p, const QRectF& rect, WorkspaceSignal signal, bool selected,
                          const Palette& palette, qreal radius);
    // The coding agent's mark (its initial on a tinted tile).
    static void paintAgentMark(QPainter& p, const QRectF& box, const QString& cliAgent,
                               const Palette& palette);
};

}  // namespace varnu
