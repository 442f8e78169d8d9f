#pragma once

class QAbstractScrollArea;
class QScrollBar;

namespace varnu {

// Slim scroll bars for the app's own lists: a thin rounded thumb in a faint text colour on
// a clear track, no arrow buttons, recoloured whenever the theme changes. The platform's
// default bars (with arrows and a grey trough) look foreign next to the painted rows.
namespace SlimScrollBars {
inline constexpr int kThickness = 8;
void apply(QAbstractScrollArea* area);
void apply(QScrollBar* bar);
}  // namespace SlimScrollBars

}  // namespace varnu
