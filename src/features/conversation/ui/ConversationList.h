#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ui/BlockPicture.h"
#include "features/conversation/ui/TextSelection.h"

namespace varnu {

class ConversationModel;

// The scrolling list of a conversation's blocks. Only the blocks on screen are laid out and
// painted; every other block has a height (estimated until it was first laid out), so a
// long conversation opens and scrolls at the cost of a screenful. A block's picture is
// kept until its width, content, fold state or the theme changes. The list stays at the
// bottom while it is there, keeps the block under the top edge in place otherwise (older
// events arriving, heights corrected), and jumps to the bottom when the model asks. Code
// wells and tables wider than the column scroll sideways on their own (a sideways or
// Shift+wheel, or dragging their bar); "Load earlier messages" is a button that takes focus.
// A link shows where it goes when the pointer rests on it, and opens when a click on it is
// released over it, not when the button goes down: a press that becomes a drag opens nothing.
// Paragraphs and the code of wells are selectable, one text at a time: a drag, a double
// click (a word), a triple click (a line), Shift with a click or the arrows, Home and End
// (extends); Ctrl+A takes the whole text; Ctrl+C, Ctrl+Shift+C and the right-click menu
// copy it exactly as the source has it, and a selection is also the X11 primary selection.
// Tab, Shift+Tab and the arrows walk the fold headers, tool rows and links with the focus
// ring; Space or Return folds, unfolds or opens what the keyboard is on.
class ConversationList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kColumnMax = 760;
    static constexpr qreal kInsetX = 20;
    static constexpr qreal kInsetY = 16;

    explicit ConversationList(ConversationModel& model, QWidget* parent = nullptr);

    void setAttention(bool attention);
    // Follows the model's events; called when the model changes. Events appended since the
    // last call are grouped on their own and touch only the blocks they make or change;
    // a list rewritten otherwise (a page merged, older events in front) is grouped again.
    void refresh();

    // For tests and benchmarks: what the last paint laid out.
    int laidOutCount() const { return m_laidOut; }
    bool pinnedToBottom() const { return m_pinned; }
    qreal scrollY() const { return m_y; }
    qreal contentHeight() const;
    // The rows shown: the conversation's blocks, a long text cut short to its beginning, or
    // in parts once shown whole.
    const std::vector<ConversationBlock>& blocks() const { return m_blocks; }
    // Lines of a row's text left out behind its "Show all" (0: the row shows all of it).
    qsizetype hiddenLines(size_t row) const { return m_hidden[row]; }
    // How many blocks the pictures kept describe (laid out ones stay only near the viewport).
    qsizetype keptPictures() const { return m_cache.size(); }
    QAbstractButton* loadEarlierButton() const { return m_loadEarlier; }
    // What the tip over a link says: its whole address, encoded, so that look-alike letters in
    // the host and hidden characters in the path show as what they are.
    static QString linkTip(const QUrl& link);
    // The painted control the keyboard is on: its block, and its place among that block's
    // fold headers, tool rows and links in reading order.
    struct KeyItem {
        QString blockId;
        int ordinal = 0;
    };
    const std::optional<KeyItem>& keyItem() const { return m_keyItem; }

    // What assistive technology reads of a block: every line it shows, one per line, and
    // where it stands in the viewport.
    QString blockText(size_t index);
    QRect blockRect(size_t index) const;

    // The selection, if any, and its text as copying gives it.
    const std::optional<TextSelection>& selection() const { return m_selection; }
    QString selectedText();
    void copySelection();

    // How far a block's sideways strips are scrolled (tests).
    BlockPicture::Offsets sideways(const QString& blockId) const {
        return m_sideways.value(blockId);
    }

Q_SIGNALS:
    // The blocks were grouped again (their number or order may have changed).
    void blocksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Cached {
        qreal width = -1;
        size_t signature = 0;
        std::shared_ptr<BlockPicture> picture;
    };
    qreal columnWidth() const;
    qreal columnX() const;
    qreal headerHeight() const;
    qreal footerHeight() const;
    void relayout();
    // Rows: every block of the grouping from `from` on is appended as rows.
    void appendRows(size_t from);
    void appendRowsOf(size_t group);
    void reindexRows(size_t from);
    void showAll(size_t row);
    std::optional<size_t> rowOf(const QString& id) const;
    // Lets go of the pictures of rows far from the viewport.
    void releaseFarPictures();
    void measureVisible();
    const BlockPicture& picture(size_t index);
    size_t signatureOf(size_t index) const;
    qreal estimate(size_t index) const;
    // Gives row `index` the height of its kept picture when one was drawn at `width` of
    // what the row shows now (it counts as measured), else an estimate.
    void takeKeptHeight(size_t index, qreal width);
    size_t indexAt(qreal contentY) const;
    void setY(qreal y, bool fromUser);
    void syncScrollBar();
    void rememberAnchor();
    void restoreAnchor();
    void tick();
    void placeLoadEarlier();
    // The block and its local point under a viewport point.
    std::optional<std::pair<size_t, QPointF>> hit(QPointF viewportPoint) const;
    bool scrollSideways(size_t index, size_t strip, qreal offset);
    std::optional<QUrl> linkAt(QPointF viewportPoint);
    // The selection's block and its picture, when the block is still listed.
    std::optional<size_t> selectionBlock() const;
    void setSelection(std::optional<TextSelection> selection);
    bool pressText(QMouseEvent* event, size_t index, QPointF local);
    void toggle(size_t index, const QString& action);
    // The keyboard's stops in a block, block-local, in reading order.
    struct KeyTarget {
        QRectF rect;
        QString action;  // a fold's "toggle:<key>", or empty for a link
        QUrl link;
    };
    std::vector<KeyTarget> keyTargets(size_t index);
    std::optional<size_t> keyBlock() const;
    std::optional<KeyTarget> keyTarget();
    bool moveKeyItem(bool forward);
    void revealKeyItem(size_t index, const QRectF& rect);
    bool activateKeyItem();
    bool keyItemKey(QKeyEvent* event);
    void paintKeyItem(QPainter& painter);

    ConversationModel& m_model;
    bool m_attention = false;
    // The grouping of the events read so far, and which of the model's lists it read.
    std::unique_ptr<Conversation::Grouping> m_grouping;
    size_t m_grouped = 0;
    qint64 m_groupedRewrites = -1;
    std::vector<ConversationBlock> m_blocks;  // the rows
    std::vector<size_t> m_rowOf;              // a block of the grouping -> its first row
    std::vector<size_t> m_groupOf;            // a row -> its block of the grouping
    std::vector<qsizetype> m_hidden;          // a row -> lines of its text left out
    QHash<QString, size_t> m_rowIndex;        // a row's id -> the row
    bool m_working = false;
    std::vector<qreal> m_heights;
    std::vector<char> m_measured;
    std::vector<qreal> m_tops;  // content y of each block (gap above already added)
    QHash<QString, Cached> m_cache;
    QSet<QString> m_open;
    qreal m_y = 0;
    bool m_pinned = true;
    qint64 m_seenPin = 0;
    QString m_anchorId;
    qreal m_anchorOffset = 0;
    bool m_syncing = false;
    bool m_dark = false;
    int m_laidOut = 0;
    double m_phase = 0;
    QTimer m_animation;
    QAbstractButton* m_loadEarlier = nullptr;
    QHash<QString, BlockPicture::Offsets> m_sideways;
    struct Drag {
        size_t block = 0;
        size_t strip = 0;
        qreal grabX = 0;  // where the bar was taken, and its offset then
        qreal grabOffset = 0;
    };
    std::optional<Drag> m_drag;
    struct LinkPress {
        QUrl link;
        QPointF at;  // viewport point of the press
    };
    std::optional<LinkPress> m_linkPress;
    std::optional<KeyItem> m_keyItem;
    std::optional<TextSelection> m_selection;
    bool m_selecting = false;          // a press on a text is being dragged
    QElapsedTimer m_sinceDoubleClick;  // a press soon after a double click is a third click
};

// Installs the list's accessible face (ConversationAccessible); the list calls it once.
void installConversationAccessible();

}  // namespace varnu
