#pragma once

#include <QRect>

class QPainter;

namespace varnu {

struct Palette;
struct SharedConversation;

// A conversation shared with the person, as a sidebar row: the agent's mark, the title (bold
// while it is an invitation), who shared it or why it cannot be read, Accept for an
// invitation and the leave cross; washed by its state (invited, blocked, readable).
namespace SharedRowPainter {
void paint(QPainter& p, const QRect& row, const SharedConversation& share, bool selected,
           bool hovered, const QRect& accept, const QRect& leave, const Palette& palette);
}  // namespace SharedRowPainter

}  // namespace varnu
