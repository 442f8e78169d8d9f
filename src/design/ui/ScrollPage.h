#pragma once

class QScrollArea;
class QWidget;

namespace varnu {

// A page that keeps its content whole and scrolls it when the room is shorter than the
// content: no frame, the ground behind it showing through, the content as wide as the room.
// A note meant to sit centred in a pane (the page's stretches do that) is read whole in a
// pane squeezed by the window, instead of being cut at both edges.
namespace ScrollPage {
QScrollArea* around(QWidget* content, QWidget* parent);
}  // namespace ScrollPage

}  // namespace varnu
