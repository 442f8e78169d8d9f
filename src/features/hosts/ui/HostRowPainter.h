#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include "features/hosts/HostRowModel.h"

class QPainter;

namespace varnu {

struct Palette;

// Paints the sidebar row of one host from its `HostRowModel`: the status dot, the name and
// meta line, the wash of the row's signal and the waiting count or pip at the right.
struct HostRowPainter {
    static constexpr int kHeight = 44;
    static constexpr int kOuterX = 8;
    static constexpr qreal kOuterY = 1.5;

    struct Input {
        const AgentHost* host = nullptr;
        std::optional<qint64> latestAgentBuild;
        bool selected = false;
        bool hovering = false;
    };

    static void paint(QPainter& p, const QRect& itemRect, const Input& in, const Palette& palette);
    // The tooltip at a point of the row: the waiting count's over it, else the name.
    static QString toolTipAt(const QRect& itemRect, const QPoint& pos, const Input& in);
    // What a screen reader says for the row.
    static QString accessibleText(const HostRowModel& row);
};

}  // namespace varnu
