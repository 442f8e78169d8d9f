/*
 * Exposes the painted conversation to assistive technology as a tree of one list and its children.
 * The list's face numbers its children as leading controls, then blocks, then trailing controls,
 * and counting, lookup by index, reverse lookup and hit testing all rely on that order. A block's
 * face keeps only its parent and an index; each question about text or place goes back through the
 * parent to the list, which answers from the block's picture and the current scroll position. When
 * the list signals that its blocks changed, the cached block faces are reset, since their indexes
 * may no longer mean the same blocks.
 */
#include "features/conversation/ui/ConversationAccessible.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "design/ui/AccessibleFace.h"
#include "design/ui/LeafAccessible.h"
#include "features/conversation/ui/ConversationList.h"

namespace varnu {

namespace {

// One block: a paragraph with the text it shows.
class BlockAccessible final : public LeafAccessible, public QAccessibleTextInterface {
public:
    BlockAccessible(ConversationAccessible* parent, int index) : m_parent(parent), m_index(index) {}

    // Turns false once the list is gone or has become shorter than this index.
    bool isValid() const override { return list() && m_index < int(list()->blocks().size()); }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return {};
        const QString all = whole();
        // The name is the first line alone, so "Hi\nthere" is named "Hi"; the rest is reached
        // through the text interface.
        return all.left(all.indexOf(u'\n') < 0 ? all.size() : all.indexOf(u'\n'));
    }
    QRect rect() const override {
        ConversationList* l = list();
        if (!l)
            return {};
        const QRect local = l->blockRect(size_t(m_index));
        // blockRect() answers in viewport coordinates, while accessibility rects are in screen
        // coordinates. Only the corner needs mapping, as the size is the same in both.
        return QRect(l->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Paragraph; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.multiLine = true;
        ConversationList* l = list();
        // A block counts as visible if any part of it is inside the viewport. An index past the
        // end has a null rect, which intersects nothing, so it reads as invisible.
        s.invisible = !l || !l->viewport()->rect().intersects(l->blockRect(size_t(m_index)));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because this class has two bases: the text interface lies at its own
        // address within the object, and a plain `this` turned into void* would point at the wrong
        // one.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : nullptr;
    }

    // The text interface.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    // The block offers no caret and no selection: the getters report zero and the setters do
    // nothing.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString all = whole();
        start = std::clamp(start, 0, int(all.size()));
        // A negative end means the end of the text, and an end before the start is raised to it.
        // For "hello", (1, 3) gives "el" and (4, 2) gives an empty string.
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(whole().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        const QString all = whole();
        // The offset may equal the length, which is the place after the last character; bounds()
        // accepts it.
        const auto [from, to] = bounds(all, std::clamp(offset, 0, int(all.size())), type);
        *start = from;
        *end = to;
        return all.mid(from, to - from);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        const QString all = whole();
        const int at = std::clamp(offset, 0, int(all.size()));
        // Only the start of the current unit is needed: the character just before it belongs to
        // the previous unit. In "one\ntwo" by line, offset 5 lies in a unit starting at 4, so
        // offset 3 is looked up and gives "one\n".
        const int before = bounds(all, at, type).first;
        if (before <= 0) {
            *start = *end = 0;
            return {};
        }
        return textAtOffset(before - 1, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        const QString all = whole();
        // The end of a unit is exclusive, so it is also the first position of the next one. By
        // line in "one\ntwo", offset 1 ends at 4, and looking up 4 gives "two".
        const int after = bounds(all, std::clamp(offset, 0, int(all.size())), type).second;
        if (after >= all.size()) {
            *start = *end = int(all.size());
            return {};
        }
        return textAtOffset(after, type, start, end);
    }

private:
    ConversationList* list() const { return m_parent->list(); }
    QString whole() const {
        ConversationList* l = list();
        // The index is checked on each read because a face may still be held after the list has
        // shrunk; it then reads as empty text.
        return l && m_index < int(l->blocks().size()) ? l->blockText(size_t(m_index)) : QString();
    }
    // The unit of `type` around `at`: [first, second).
    static std::pair<int, int> bounds(const QString& all, int at,
                                      QAccessible::TextBoundaryType type) {
        const int size = int(all.size());
        switch (type) {
            case QAccessible::NoBoundary:
                return {0, size};
            case QAccessible::LineBoundary:
            case QAccessible::ParagraphBoundary: {
                // Searches back from before `at`, so a newline at `at` belongs to the line it
                // ends. Position 0 is handled apart because a start of -1 would make lastIndexOf()
                // search from the end. With no newline found, -1 + 1 gives 0.
                const int from = at == 0 ? 0 : int(all.lastIndexOf(u'\n', at - 1)) + 1;
                const int next = int(all.indexOf(u'\n', at));
                // The closing newline is part of the unit, so consecutive lines meet without a gap
                // and stepping by line misses no character.
                return {from, next < 0 ? size : next + 1};
            }
            case QAccessible::CharBoundary:
                // At the end of the text both values equal the size, giving an empty unit.
                return {at, std::min(size, at + 1)};
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary: {
                QTextBoundaryFinder finder(type == QAccessible::WordBoundary
                                               ? QTextBoundaryFinder::Word
                                               : QTextBoundaryFinder::Sentence,
                                           all);
                finder.setPosition(at);
                // Inside a unit the finder steps back to its start; on a boundary the unit begins
                // right there. In "go home", position 4 gives 3 to 7, "home", while position 2
                // gives the space alone.
                int from = finder.isAtBoundary() ? at : int(finder.toPreviousBoundary());
                if (from < 0)
                    from = 0;
                finder.setPosition(from);
                int to = int(finder.toNextBoundary());
                // At the end of the text there is no further boundary and the finder returns -1,
                // so the unit closes at the size.
                return {from, to < 0 ? size : to};
            }
        }
        return {0, size};
    }

    ConversationAccessible* m_parent;
    int m_index;
};

}  // namespace

ConversationAccessible::ConversationAccessible(ConversationList* list)
    : QAccessibleWidget(list, QAccessible::List) {
    // The list is the connection's context, so Qt drops the connection when the list dies. It
    // knows nothing of this face's lifetime, which is why the handle is kept.
    m_watch = QObject::connect(list, &ConversationList::blocksChanged, list,
                               [this, list] { m_blocks.reset(list); });
}

ConversationAccessible::~ConversationAccessible() {
    // The lambda captures this face. If the list outlived it while still connected, the next
    // blocksChanged would reach into a destroyed object.
    QObject::disconnect(m_watch);
}

ConversationList* ConversationAccessible::list() const {
    // The cast also covers the list's teardown: once its own destructor has run, the object is no
    // longer a ConversationList to Qt and the result is null. Callers therefore check for null.
    return qobject_cast<ConversationList*>(object());
}

QString ConversationAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return QStringLiteral("Conversation");
    return QAccessibleWidget::text(t);
}

QList<QWidget*> ConversationAccessible::leading() const {
    ConversationList* l = list();
    QAbstractButton* earlier = l ? l->loadEarlierButton() : nullptr;
    // Visibility is asked relative to the list, so hiding the whole window does not remove the
    // button from the children and shift the block indexes.
    if (earlier && earlier->isVisibleTo(l))
        return {earlier};
    return {};
}

QList<QWidget*> ConversationAccessible::trailing() const {
    ConversationList* l = list();
    if (l && l->verticalScrollBar()->isVisibleTo(l))
        return {l->verticalScrollBar()};
    return {};
}

int ConversationAccessible::blockCount() const {
    ConversationList* l = list();
    return l ? int(l->blocks().size()) : 0;
}

int ConversationAccessible::childCount() const {
    return int(leading().size()) + blockCount() + int(trailing().size());
}

QAccessibleInterface* ConversationAccessible::child(int index) const {
    const QList<QWidget*> before = leading();
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index < before.size())
        return QAccessible::queryAccessibleInterface(before[index]);
    // With the button, 10 blocks and the scroll bar there are 12 children: 0 is the button, 1 to
    // 10 are blocks 0 to 9, and 11 gives block 10, which is past the blocks and so picks trailing
    // control 0.
    const int block = index - int(before.size());
    if (block >= blockCount())
        return QAccessible::queryAccessibleInterface(trailing().value(block - blockCount()));
    auto* self = const_cast<ConversationAccessible*>(this);
    // The callback builds a face for this block when the cache needs one. The const_cast is there
    // because a block's face holds a non-const parent.
    return m_blocks.at(block, [self, block] { return new BlockAccessible(self, block); });
}

int ConversationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    const QList<QWidget*> before = leading();
    // The inverse of child(): a face with an object behind it can only be one of the controls, and
    // other faces are looked up among the cached blocks. Both add the same leading count as
    // child() does.
    if (QObject* object = child->object()) {
        if (const qsizetype at = before.indexOf(object); at >= 0)
            return int(at);
        if (const qsizetype at = trailing().indexOf(object); at >= 0)
            return int(before.size()) + blockCount() + int(at);
        return -1;
    }
    const int block = m_blocks.indexOf(child);
    return block < 0 ? -1 : int(before.size()) + block;
}

QAccessibleInterface* ConversationAccessible::childAt(int x, int y) const {
    ConversationList* l = list();
    if (!l)
        return nullptr;
    const QList<QWidget*> before = leading();
    // Controls are tested first, in screen coordinates, so they win over a block that lies beneath
    // them.
    for (const QList<QWidget*>& controls : {before, trailing()})
        for (QWidget* w : controls)
            if (QRect(w->mapToGlobal(QPoint()), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
    // Blocks are placed in viewport coordinates, so the point is converted once before the scan. A
    // point in a gap between blocks finds no child.
    const QPoint local = l->viewport()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < blockCount(); ++i)
        if (l->blockRect(size_t(i)).contains(local))
            return child(int(before.size()) + i);
    return nullptr;
}

void installConversationAccessible() {
    installAccessibleFace<ConversationList, ConversationAccessible>();
}

// ---- what the list gives its accessible face ---------------------------------------------

QString ConversationList::blockText(size_t index) {
    if (index >= m_blocks.size())
        return {};
    QStringList lines;
    // Reads the layouts of the block's picture, so the text is what the block shows in its present
    // form, in the picture's order.
    for (const BlockPicture::Text& t : picture(index).texts) {
        QString line = t.layout->text();
        // Breaks inside one layout are stored as line separators; as newlines they match what the
        // name and the line units look for.
        line.replace(QChar::LineSeparator, u'\n');
        // Drops a layout holding nothing but white space; blank lines within a layout that has
        // other text stay.
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

QRect ConversationList::blockRect(size_t index) const {
    if (index >= m_blocks.size())
        return {};
    // Tops are measured from the start of the conversation, so the scroll position is taken off: a
    // top of 900 scrolled by 700 lies at y = 200, and blocks above the view get a negative y.
    return QRectF(columnX(), m_tops[index] - m_y, columnWidth(), m_heights[index]).toRect();
}

}  // namespace varnu
