#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <utility>

#include "features/conversation/ui/BlockPicture.h"

class QTextLayout;

namespace varnu {

// A selection inside one selectable text of one block: a paragraph, or the code of a well.
// Positions are those of the text's layout, whose line separators stand for the source's
// line breaks one for one.
struct TextSelection {
    QString blockId;
    size_t text = 0;  // index into the block picture's texts
    int anchor = 0;   // where the selection began; `cursor` is its moving end
    int cursor = 0;

    int start() const { return std::min(anchor, cursor); }
    int end() const { return std::max(anchor, cursor); }
    bool empty() const { return anchor == cursor; }

    // The selectable text under a block-local point, and the position nearest to it.
    static std::optional<std::pair<size_t, int>> at(const BlockPicture& picture, QPointF local,
                                                    const BlockPicture::Offsets* offsets);
    // The position of text `index` nearest to a block-local point, even outside the text (a
    // drag that leaves it keeps selecting up to its edge).
    static int nearest(const BlockPicture& picture, size_t index, QPointF local,
                       const BlockPicture::Offsets* offsets);
    // The word around a position, and the source line (between two line breaks) around it.
    static std::pair<int, int> word(const QTextLayout& layout, int position);
    static std::pair<int, int> line(const QTextLayout& layout, int position);
    // One step of the cursor: a character, or to the start or end of the line it is on.
    enum class Step { left, right, home, end };
    static int step(const QTextLayout& layout, int position, Step step);
    // The selected text as the source has it: line breaks, tabs and trailing spaces kept,
    // no break where a line only wrapped.
    static QString copied(const QTextLayout& layout, int start, int end);
};

}  // namespace varnu
