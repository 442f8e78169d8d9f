// The keyboard over the painted list: Tab, Shift+Tab and the arrows walk the fold headers,
// tool rows and links of the blocks; Space or Return folds, unfolds or opens what the
// keyboard is on, which shows the design system's focus ring.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/ui/FocusRing.h"
#include "features/conversation/ui/ConversationList.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
// How many blocks a step looks through for the next control before it leaves the list.
constexpr size_t kSearchBlocks = 200;
}  // namespace

// Lists the stops of one block in the block's own coordinates: the hits, then the links, sorted by
// row and then from left to right. The index in this list is the ordinal kept in m_keyItem, so
// moving, opening and painting agree on a stop because they all go through this method.
std::vector<ConversationList::KeyTarget> ConversationList::keyTargets(size_t index) {
    std::vector<KeyTarget> targets;
    const BlockPicture& p = picture(index);
    for (const BlockPicture::Hit& h : p.hits)
        targets.push_back({h.rect, h.action, {}});
    for (const BlockPicture::Text& t : p.texts) {
        // A text inside a strip is shifted sideways by the strip's offset, so the same offset is
        // taken off its link rectangles.
        const qreal shift = t.strip >= 0 ? p.offset(nullptr, size_t(t.strip)) : 0;
        for (const auto& [range, url] : t.links) {
            for (int l = 0; l < t.layout->lineCount(); ++l) {
                const QTextLine line = t.layout->lineAt(l);
                // A link is stored as start and length: one at 10 of length 8, on a line holding 0
                // to 13, gives from 10 and to 14.
                const int from = std::max(range.first, line.textStart());
                const int to =
                    std::min(range.first + range.second, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const qreal x1 = line.cursorToX(from);
                const qreal x2 = line.cursorToX(to);
                targets.push_back(
                    {QRectF(t.at.x() + x1 - shift, t.at.y() + line.y(), x2 - x1, line.height()),
                     {},
                     url});
                break;  // a link wrapped over lines is one stop, at its first line
            }
        }
    }
    std::stable_sort(targets.begin(), targets.end(), [](const KeyTarget& a, const KeyTarget& b) {
        return a.rect.top() < b.rect.top() - 0.5 ||
               (std::abs(a.rect.top() - b.rect.top()) <= 0.5 && a.rect.left() < b.rect.left());
    });
    return targets;
}

// The block is found by its id, not by a stored row, so rows added above it do not move the
// keyboard to another block. Empty when the id has left the list.
std::optional<size_t> ConversationList::keyBlock() const {
    if (!m_keyItem)
        return std::nullopt;
    return rowOf(m_keyItem->blockId);
}

// On false m_keyItem is left as it was, and the caller decides whether to drop it.
bool ConversationList::moveKeyItem(bool forward) {
    if (m_blocks.empty())
        return false;
    std::optional<size_t> block = keyBlock();
    size_t i = 0;
    int ordinal = 0;
    if (block) {
        i = *block;
        ordinal = m_keyItem->ordinal + (forward ? 1 : -1);
    } else {
        // From the block at the top of the view, or the bottom one going back.
        i = forward ? indexAt(m_y) : indexAt(std::max<qreal>(0, m_y + viewport()->height() - 1));
        ordinal = forward ? 0 : -1;
    }
    for (size_t searched = 0; searched < kSearchBlocks; ++searched) {
        const std::vector<KeyTarget> targets = keyTargets(i);
        if (ordinal < 0)
            ordinal = int(targets.size()) + ordinal;
        if (ordinal >= 0 && ordinal < int(targets.size())) {
            m_keyItem = KeyItem{m_blocks[i].id(), ordinal};
            revealKeyItem(i, targets[size_t(ordinal)].rect);
            return true;
        }
        if (forward ? i + 1 >= m_blocks.size() : i == 0)
            break;
        i = forward ? i + 1 : i - 1;
        // A block entered from below starts at -1, which becomes its last stop: with 3 stops, 3 -
        // 1 = 2. A block with no stops stays at -1 and is passed over.
        ordinal = forward ? 0 : -1;
    }
    return false;
}

// Scrolls no further than needed to show the stop with 8 pixels to spare. With m_y at 1000 and a
// viewport 600 high, a stop ending at 1650 moves the view to 1658 - 600 = 1058.
void ConversationList::revealKeyItem(size_t index, const QRectF& rect) {
    const qreal top = m_tops[index] + rect.top() - 8;
    const qreal bottom = m_tops[index] + rect.bottom() + 8;
    if (top < m_y)
        setY(top, true);
    else if (bottom > m_y + viewport()->height())
        setY(bottom - viewport()->height(), true);
    syncScrollBar();
    viewport()->update();
}

// The stops are listed afresh on each call, so the rectangle fits the current picture. The ordinal
// is checked again because a block that changed may now have fewer stops.
std::optional<ConversationList::KeyTarget> ConversationList::keyTarget() {
    const std::optional<size_t> i = keyBlock();
    if (!i)
        return std::nullopt;
    const std::vector<KeyTarget> targets = keyTargets(*i);
    if (m_keyItem->ordinal < 0 || m_keyItem->ordinal >= int(targets.size()))
        return std::nullopt;
    return targets[size_t(m_keyItem->ordinal)];
}

bool ConversationList::activateKeyItem() {
    const std::optional<size_t> i = keyBlock();
    const std::optional<KeyTarget> target = keyTarget();
    if (!i || !target)
        return false;
    // Hits are listed with an empty link, so a link that is not empty marks the stop as a link.
    if (!target->link.isEmpty()) {
        ExternalLinks::open(target->link);
        return true;
    }
    toggle(*i, target->action);
    return true;
}

bool ConversationList::focusNextPrevChild(bool next) {
    // "Load earlier messages", when offered, comes before the stops of the blocks.
    const bool earlierFirst = next && !m_keyItem && m_loadEarlier->isVisibleTo(this);
    if (hasFocus() && !earlierFirst && moveKeyItem(next))
        return true;
    // With no stop left, the item is dropped before the base class moves the focus on, so a later
    // entry starts from the edge of the view again.
    m_keyItem.reset();
    viewport()->update();
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void ConversationList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Tabbing in selects no stop while the "Load earlier messages" button is visible, because that
    // button comes next. Going back enters at the stops either way.
    if (event->reason() == Qt::TabFocusReason && !m_loadEarlier->isVisibleTo(this))
        moveKeyItem(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        moveKeyItem(false);
    viewport()->update();
}

void ConversationList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// False means the key was not used: nothing is selected, an arrow came with a modifier, or no
// further stop was found.
bool ConversationList::keyItemKey(QKeyEvent* event) {
    if (!m_keyItem)
        return false;
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return activateKeyItem();
        case Qt::Key_Down:
        case Qt::Key_Right:
            return event->modifiers() == Qt::NoModifier && moveKeyItem(true);
        case Qt::Key_Up:
        case Qt::Key_Left:
            return event->modifiers() == Qt::NoModifier && moveKeyItem(false);
        default:
            return false;
    }
}

void ConversationList::paintKeyItem(QPainter& painter) {
    if (!hasFocus())
        return;
    const std::optional<size_t> i = keyBlock();
    const std::optional<KeyTarget> target = keyTarget();
    if (!i || !target)
        return;
    const qreal grow = FocusRing::kOutset + FocusRing::kWidth;
    // The ring is placed by m_tops without taking off m_y, so the painter must already be moved by
    // the scroll position.
    const QRectF ring =
        target->rect.translated(columnX(), m_tops[*i]).adjusted(-grow, -grow, grow, grow);
    Shapes::strokeInside(painter, ring, FocusRing::kRadius, Theme::current().palette().accent,
                         FocusRing::kWidth);
}

}  // namespace varnu
