#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ui/BlockPicture.h"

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
class ConversationList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kColumnMax = 760;
    static constexpr qreal kInsetX = 20;
    static constexpr qreal kInsetY = 16;

    explicit ConversationList(ConversationModel& model, QWidget* parent = nullptr);

    void setAttention(bool attention);
    // Regroups the model's events; called when the model changes.
    void refresh();

    // For tests and benchmarks: what the last paint laid out.
    int laidOutCount() const { return m_laidOut; }
    bool pinnedToBottom() const { return m_pinned; }
    qreal scrollY() const { return m_y; }
    qreal contentHeight() const;
    const std::vector<ConversationBlock>& blocks() const { return m_blocks; }
    QAbstractButton* loadEarlierButton() const { return m_loadEarlier; }
    // What the tip over a link says: its whole address, encoded, so that look-alike letters in
    // the host and hidden characters in the path show as what they are.
    static QString linkTip(const QUrl& link);
    // How far a block's sideways strips are scrolled (tests).
    BlockPicture::Offsets sideways(const QString& blockId) const {
        return m_sideways.value(blockId);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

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
    void measureVisible();
    const BlockPicture& picture(size_t index);
    size_t signatureOf(size_t index) const;
    qreal estimate(size_t index) const;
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

    ConversationModel& m_model;
    bool m_attention = false;
    std::vector<ConversationBlock> m_blocks;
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
};

}  // namespace varnu
