/*
 * Maps points in a painted block to text positions, and turns positions into words, source lines,
 * cursor steps and copied text. A point is first moved into the layout's own coordinates, then
 * resolved to a laid-out line and a cursor index on it. `at` demands a hit on a selectable text,
 * while `nearest` stays with one given text and clamps to its ends. The functions keep no state,
 * so callers pass the picture or layout each time.
 */
#include "features/conversation/ui/TextSelection.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace varnu {

namespace {

// The point in the layout's own coordinates: the text's origin and its strip's offset off.
QPointF inLayout(const BlockPicture& picture, const BlockPicture::Text& t, QPointF local,
                 const BlockPicture::Offsets* offsets) {
    // A negative strip means the text sits in none, so it gets no shift.
    const qreal shift = t.strip >= 0 ? picture.offset(offsets, size_t(t.strip)) : 0;
    return local - t.at + QPointF(shift, 0);
}

int cursorAt(const QTextLayout& layout, QPointF p) {
    if (layout.lineCount() == 0)
        return 0;
    QTextLine line = layout.lineAt(0);
    // Stops at the first line whose bottom lies below the point; a point under them all leaves the
    // last line.
    for (int i = 0; i < layout.lineCount(); ++i) {
        line = layout.lineAt(i);
        if (p.y() < line.y() + line.height())
            break;
    }
    return line.xToCursor(p.x());
}

bool inside(const BlockPicture& picture, const BlockPicture::Text& t, QPointF local,
            const BlockPicture::Offsets* offsets) {
    const QRectF bounds = t.layout->boundingRect();
    const QPointF p = inLayout(picture, t, local, offsets);
    // The whole width given to a line takes the press, not only its glyphs (a line that
    // never wraps is bounded by its well's clip).
    qreal right = bounds.right();
    for (int l = 0; l < t.layout->lineCount(); ++l)
        right = std::max(right, std::min<qreal>(t.layout->lineAt(l).width(), 1e5));
    const QRectF area(std::min<qreal>(0, bounds.left()), 0, right, bounds.bottom());
    // The clip is tested with the block-local point, not the shifted one, so text moved out from
    // under its clip cannot be hit.
    if (t.clip && !t.clip->contains(local))
        return false;
    return area.contains(p);
}

}  // namespace

std::optional<std::pair<size_t, int>> TextSelection::at(const BlockPicture& picture, QPointF local,
                                                        const BlockPicture::Offsets* offsets) {
    for (size_t k = 0; k < picture.texts.size(); ++k) {
        const BlockPicture::Text& t = picture.texts[k];
        if (!t.selectable || !inside(picture, t, local, offsets))
            continue;
        return std::pair{k, cursorAt(*t.layout, inLayout(picture, t, local, offsets))};
    }
    return std::nullopt;
}

int TextSelection::nearest(const BlockPicture& picture, size_t index, QPointF local,
                           const BlockPicture::Offsets* offsets) {
    if (index >= picture.texts.size())
        return 0;
    const BlockPicture::Text& t = picture.texts[index];
    const QPointF p = inLayout(picture, t, local, offsets);
    // Above the text gives 0 and below it the full length, so a drag past either edge takes in the
    // rest.
    if (p.y() < 0)
        return 0;
    if (p.y() >= t.layout->boundingRect().bottom())
        return int(t.layout->text().size());
    return cursorAt(*t.layout, p);
}

std::pair<int, int> TextSelection::word(const QTextLayout& layout, int position) {
    const QString& text = layout.text();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(std::clamp(position, 0, int(text.size())));
    // A position that starts a word stays, while one inside or just after a word moves back. In
    // "foo bar", 3 gives {0, 3}, and both 4 and 5 give {4, 7}.
    int start =
        finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            ? int(finder.position())
            : int(finder.toPreviousBoundary());
    if (start < 0)
        start = 0;
    finder.setPosition(start);
    int end = int(finder.toNextBoundary());
    if (end < 0)
        end = int(text.size());
    return {start, end};
}

std::pair<int, int> TextSelection::line(const QTextLayout& layout, int position) {
    const QString& text = layout.text();
    const int at = std::clamp(position, 0, int(text.size()));
    int start = at;
    // Walks out to the nearest separators, which are left out of the range. With a separator at
    // index 2 of five characters, position 2 gives {0, 2} and position 4 gives {3, 5}.
    while (start > 0 && text[start - 1] != QChar::LineSeparator)
        --start;
    int end = at;
    while (end < text.size() && text[end] != QChar::LineSeparator)
        ++end;
    return {start, end};
}

int TextSelection::step(const QTextLayout& layout, int position, Step step) {
    switch (step) {
        case Step::left:
            return layout.previousCursorPosition(position);
        case Step::right:
            return layout.nextCursorPosition(position);
        // Home and end use the source line, so they pass over soft wraps.
        case Step::home:
            return line(layout, position).first;
        case Step::end:
            return line(layout, position).second;
    }
    return position;
}

QString TextSelection::copied(const QTextLayout& layout, int start, int end) {
    const QString& text = layout.text();
    start = std::clamp(start, 0, int(text.size()));
    // Keeping the end no lower than the start makes a reversed range an empty copy.
    end = std::clamp(end, start, int(text.size()));
    QString out = text.mid(start, end - start);
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

}  // namespace varnu
