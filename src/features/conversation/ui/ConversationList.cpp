/*
 * Draws a conversation as one tall column of blocks inside a scroll area and handles the mouse,
 * wheel and keys over it. Content coordinates start at the top of the column and m_y is the offset
 * of the viewport into them; relayout() stacks the heights into m_tops, and indexAt() and hit()
 * search those tops to turn a point into a block. Heights begin as guesses: a paint first runs
 * measureVisible(), which builds the pictures on screen, corrects the heights and stacks again
 * before anything is drawn. Any change of heights must be followed by relayout(), with the anchor
 * taken beforehand unless the list is pinned to the bottom.
 */
#include "features/conversation/ui/ConversationList.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/ConversationPresentation.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {

// 93 px. headerHeight() reserves it, paintEvent() steps over it and placeLoadEarlier() puts the
// button below it, so the three agree through this one constant.
constexpr qreal kPlaceholderHeight = 3 * 23 + 24;
// 34 px, in which placeLoadEarlier() centres the 22 px button, leaving 6 px above and below it.
constexpr qreal kLoadEarlierHeight = 8 + 18 + 8;
// A gap of 12 above a line of 16; paintEvent() draws the footer with the same two numbers.
constexpr qreal kWorkingHeight = 12 + 16;
constexpr int kFrameMs = 120;
const std::vector<double> kPlaceholderLines{0.92, 1.0, 0.64};
constexpr int kLoadEarlierButtonHeight = 22;

// "Load earlier messages": a line of text that takes focus (Tab reaches it) and is pressed
// with a click, Space or Return. The focus ring is the design system's.
class LoadEarlierButton final : public QAbstractButton {
public:
    explicit LoadEarlierButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("loadEarlier"));
        setText(label);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }
    // Called when focus arrives, so the list can bring the control into view.
    std::function<void()> focused;
    // Tab from here goes on to the list's own stops while it has any (true).
    std::function<bool()> tabbedOn;
    // Dimmed while older events are being fetched; a press then does nothing.
    void setWaiting(bool waiting) {
        if (waiting == m_waiting)
            return;
        m_waiting = waiting;
        update();
    }
    // Measures with the font that paintEvent() draws with; a different font in one of them would
    // clip the label or leave it off balance. The extra 16 px give 8 on each side.
    QSize sizeHint() const override {
        const QFontMetricsF fm(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        return {int(std::ceil(fm.horizontalAdvance(text()))) + 16, kLoadEarlierButtonHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Palette& pal = Theme::current().palette();
        QColor c = pal.textMid;
        if (m_waiting)
            c.setAlphaF(0.5f);
        painter.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        painter.setPen(c);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        if (focused)
            focused();
    }
    // Returning true tells Qt that the focus move is done. When the list has no stop to offer, the
    // usual focus chain takes over.
    bool focusNextPrevChild(bool next) override {
        if (next && tabbedOn && tabbedOn())
            return true;
        return QAbstractButton::focusNextPrevChild(next);
    }
    // Return held down clicks once, because its auto-repeats go to the base class, which also
    // handles Space.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_waiting = false;
};

}  // namespace

ConversationList::ConversationList(ConversationModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model) {
    setObjectName(QStringLiteral("conversationList"));
    setFrameShape(QFrame::NoFrame);
    installConversationAccessible();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only while a button is down, and the hand cursor over links
    // and fold headers would not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(this);
    m_seenPin = model.pinRequest();
    auto* loadEarlier = new LoadEarlierButton(tr("Load earlier messages"), viewport());
    // setY() leaves the scroll bar alone, so the bar is brought in line separately.
    loadEarlier->focused = [this] {
        // Reached with Tab while scrolled away: the top of the list comes into view.
        setY(0, true);
        syncScrollBar();
        viewport()->update();
    };
    loadEarlier->tabbedOn = [this] {
        // The stops follow "Load earlier messages", from the top of what is on screen.
        m_keyItem.reset();
        if (!moveKeyItem(true))
            return false;
        setFocus(Qt::OtherFocusReason);
        return true;
    };
    // setY() and relayout() both reach placeLoadEarlier(), which uses this pointer unchecked, so
    // it has to be set before the first layout.
    m_loadEarlier = loadEarlier;
    m_loadEarlier->hide();
    connect(m_loadEarlier, &QAbstractButton::clicked, this, [this] { m_model.loadEarlier(); });
    m_animation.setInterval(kFrameMs);
    connect(&m_animation, &QTimer::timeout, this, &ConversationList::tick);
    // Pictures are built with the palette's colours, so after a theme change they are thrown away.
    // The heights stay, and the next paint builds and measures what is on screen again.
    followTheme(this, [this] {
        m_cache.clear();
        relayout();
    });
    refresh();
}

void ConversationList::setAttention(bool attention) {
    if (attention == m_attention)
        return;
    // Attention hides the "Working" footer, which changes the content height, hence a new layout
    // and not just a repaint.
    m_attention = attention;
    relayout();
}

// Fills the viewport less 20 px on each side, between 40 and 760. A viewport of 1000 gives 760,
// one of 400 gives 360.
qreal ConversationList::columnWidth() const {
    return std::max<qreal>(40, std::min(kColumnMax, viewport()->width() - 2 * kInsetX));
}

// Centres the column and rounds down to a whole pixel: a viewport of 1001 leaves 241, and the
// column starts at 120.
qreal ConversationList::columnX() const {
    return std::floor((viewport()->width() - columnWidth()) / 2);
}

// Both parts can be present at once, 93 + 34 = 127 px, since the button stays in view, dimmed,
// while older events load.
qreal ConversationList::headerHeight() const {
    return (m_model.loadingMore() ? kPlaceholderHeight : 0) +
           (m_model.hasMore() ? kLoadEarlierHeight : 0);
}

qreal ConversationList::footerHeight() const {
    return (!m_attention && m_working ? kWorkingHeight : 0) + 1;
}

// Relies on m_tops and m_heights being current. With the last block at 500, 40 high, and the
// working footer shown, it is 500 + 40 + 29 + 16 = 585.
qreal ConversationList::contentHeight() const {
    if (m_tops.empty())
        return 2 * kInsetY + headerHeight() + footerHeight();
    return m_tops.back() + m_heights.back() + footerHeight() + kInsetY;
}

// A hash of what a picture depends on besides its width; picture() rebuilds when it differs.
// Anything new that changes how a block is drawn must be mixed in here, or the old picture stays
// on screen.
size_t ConversationList::signatureOf(size_t index) const {
    const ConversationBlock& b = m_blocks[index];
    // The last block is built as live, so being last is part of the hash: when another block is
    // appended, the former last one is rebuilt without it.
    size_t seed = qHash(m_dark) ^ (index + 1 == m_blocks.size() ? 0x9e37 : 0);
    const auto mix = [&seed](size_t v) { seed ^= v + 0x9e3779b9 + (seed << 6) + (seed >> 2); };
    mix(size_t(m_hidden[index]));
    if (b.kind != ConversationBlock::Kind::work) {
        mix(qHash(b.event.text.value_or(QString())));
        mix(qHash(b.event.at.value_or(QString())));
        mix(size_t(b.event.truncated));
        mix(qHash(b.name));
        return seed;
    }
    mix(qHash(m_open.contains(BlockPicture::workKey(b.id()))));
    for (const ToolPairPtr& p : b.tools) {
        mix(qHash(p->id));
        // A call still waiting for its result mixes in 1, so the arrival of the result changes the
        // hash.
        mix(p->result ? qHash(p->result->id) : 1);
        // Each tool has two folds. The factor 3 keeps "first open, second closed" apart from the
        // reverse, which a plain sum would confuse.
        mix(qHash(m_open.contains(BlockPicture::rowKey(b.id(), true, p->id))) * 3 +
            qHash(m_open.contains(BlockPicture::rowKey(b.id(), false, p->id))));
    }
    return seed;
}

// A cheap guess from character counts, used until the block is laid out. At a column of 760 a line
// holds 95 characters, so a user text of 200 without line breaks counts as 3 lines and 20 + 66 =
// 86 px.
qreal ConversationList::estimate(size_t index) const {
    const ConversationBlock& b = m_blocks[index];
    const qreal perLine = std::max<qreal>(20, columnWidth() / 8);
    const auto lines = [&](const QString& text) {
        qreal n = 0;
        for (const QStringView line : QStringView(text).split(u'\n'))
            n += std::max<qreal>(1, std::ceil(line.size() / perLine));
        return n;
    };
    switch (b.kind) {
        case ConversationBlock::Kind::user:
            return 20 + 22 * lines(b.event.text.value_or(QString()));
        case ConversationBlock::Kind::prose:
            return 22 * lines(b.event.text.value_or(QString()));
        case ConversationBlock::Kind::work:
            // One or two tools count 24 px each; from three on the whole block is guessed at a
            // single 24 px row.
            return b.tools.size() < 3 ? 24.0 * qreal(b.tools.size()) : 24.0;
        default:
            return 22;
    }
}

// Stacks the blocks from the heights at hand without measuring any, so m_heights must already have
// an entry for each block. The scroll position is settled after the tops, because setY() clamps
// against the content height they give.
void ConversationList::relayout() {
    m_dark = Theme::current().isDark();
    m_tops.assign(m_blocks.size(), 0);
    qreal y = kInsetY + headerHeight();
    std::optional<ConversationBlock::Kind> before;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        y += ConversationLook::gapAbove(m_blocks[i].kind, before);
        m_tops[i] = y;
        y += m_heights[i];
        before = m_blocks[i].kind;
    }
    // Neither branch counts as scrolling by the user, so a layout never changes whether the list
    // is pinned.
    if (m_pinned)
        setY(contentHeight() - viewport()->height(), false);
    else
        restoreAnchor();
    placeLoadEarlier();
    syncScrollBar();
    viewport()->update();
}

// With tops 16, 80 and 200, y = 80 gives block 1 and y = 150 does too, even if that falls in the
// gap below it; y = 5 gives block 0. An empty list also yields 0, so callers must rule that out
// first.
size_t ConversationList::indexAt(qreal contentY) const {
    // The last block whose top is at or above y.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), contentY);
    return it == m_tops.begin() ? 0 : size_t(it - m_tops.begin() - 1);
}

// Notes which block is at the top edge and how far into it the view is. It needs m_y and m_tops to
// match, so it has to run before heights or blocks change.
void ConversationList::rememberAnchor() {
    if (m_blocks.empty() || m_tops.empty())
        return;
    const size_t i = indexAt(m_y);
    m_anchorId = m_blocks[i].id();
    m_anchorOffset = m_y - m_tops[i];
}

// If the anchor block was at 200 with the view at 250, the offset is 50; once older events push
// the block to 900, the view goes to 950. A block no longer listed leaves m_y as it is.
void ConversationList::restoreAnchor() {
    if (m_anchorId.isEmpty())
        return;
    if (const std::optional<size_t> i = rowOf(m_anchorId))
        setY(m_tops[*i] + m_anchorOffset, false);
}

// A move by the user decides anew whether the list is pinned and what the anchor is. A move made
// by a layout keeps both, so clamping during a passing change of height does not overwrite what
// the person was reading.
void ConversationList::setY(qreal y, bool fromUser) {
    const qreal max = std::max<qreal>(0, contentHeight() - viewport()->height());
    m_y = std::clamp(y, qreal(0), max);
    if (fromUser) {
        // The scroll bar holds whole pixels, so the bottom may come back slightly short: with max
        // 100.4 the bar stands at 100, which still counts as the bottom. Content shorter than the
        // viewport has max 0 and is pinned too.
        m_pinned = m_y >= max - 1;
        rememberAnchor();
    }
    placeLoadEarlier();
}

// The button is a child widget, not painted content, so it does not move with the painter's offset
// and has to be placed again whenever m_y, the header or the width changes.
void ConversationList::placeLoadEarlier() {
    auto* button = static_cast<LoadEarlierButton*>(m_loadEarlier);
    button->setWaiting(m_model.loadingMore());
    if (!m_model.hasMore()) {
        button->hide();
        return;
    }
    const QSize size = button->sizeHint();
    const qreal top = kInsetY + (m_model.loadingMore() ? kPlaceholderHeight : 0) +
                      (kLoadEarlierHeight - size.height()) / 2;
    button->setGeometry(int(std::round(columnX() + (columnWidth() - size.width()) / 2)),
                        int(std::round(top - m_y)), size.width(), size.height());
    button->show();
}

void ConversationList::syncScrollBar() {
    // Changing the bar makes Qt call scrollContentsBy(), which would take it for a move by the
    // user and replace m_y with its rounded value; the flag stops that.
    m_syncing = true;
    QScrollBar* bar = verticalScrollBar();
    const int max = int(std::ceil(std::max<qreal>(0, contentHeight() - viewport()->height())));
    // The range goes in before the value, since a value beyond the old range would be cut down to
    // it.
    bar->setRange(0, max);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(40);
    bar->setValue(int(std::round(m_y)));
    m_syncing = false;
}

// Returns the kept picture, or builds it when the width or the signature has changed. The
// reference lasts until this block's picture is rebuilt or dropped, so don't hold it across a fold
// toggle, a theme change or releaseFarPictures().
const BlockPicture& ConversationList::picture(size_t index) {
    const ConversationBlock& b = m_blocks[index];
    const qreal width = columnWidth();
    const size_t signature = signatureOf(index);
    Cached& c = m_cache[b.id()];
    if (!c.picture || c.width != width || c.signature != signature) {
        const bool live = index + 1 == m_blocks.size();
        c.picture = std::make_shared<BlockPicture>(
            BlockPicture::build(b, live, width, Theme::current().palette(),
                                BlockPicture::Folds{&m_open}, m_hidden[index]));
        c.width = width;
        c.signature = signature;
        ++m_laidOut;
    }
    return *c.picture;
}

// Lays out the blocks on screen; a corrected height moves the blocks below it, and the
// anchor keeps what the person reads in place.
void ConversationList::measureVisible() {
    // One pass may not be enough: if a block guessed at 86 px turns out to be 44, the 42 px set
    // free can bring unmeasured blocks into view. Four rounds bound the work of one paint.
    for (int round = 0; round < 4; ++round) {
        if (m_blocks.empty())
            return;
        if (!m_pinned)
            rememberAnchor();
        bool changed = false;
        const qreal bottom = m_y + viewport()->height();
        // m_tops keeps the old positions during this pass, and relayout() below applies the
        // corrected heights together.
        for (size_t i = indexAt(m_y); i < m_blocks.size() && m_tops[i] < bottom; ++i) {
            const qreal h = picture(i).height;
            if (!m_measured[i] || h != m_heights[i]) {
                changed = changed || h != m_heights[i];
                m_heights[i] = h;
                m_measured[i] = 1;
            }
        }
        if (!changed)
            return;
        relayout();
    }
}

void ConversationList::paintEvent(QPaintEvent*) {
    // Reset before measuring, so that the count includes the pictures measureVisible() builds.
    m_laidOut = 0;
    measureVisible();
    QPainter painter(viewport());
    const Palette& pal = Theme::current().palette();
    painter.fillRect(viewport()->rect(), pal.bgSoft);
    const qreal x = columnX();
    const qreal width = columnWidth();
    // From here on the painter works in content coordinates. The shift is applied after measuring,
    // which may have changed m_y.
    painter.translate(0, -m_y);
    qreal y = kInsetY;
    bool animate = false;
    if (m_model.loadingMore()) {
        // Pulses between 0.55 and 1.0; at 0.1 of phase per 120 ms frame one pulse takes about two
        // seconds.
        const double opacity = 0.55 + 0.45 * (0.5 + 0.5 * std::sin(m_phase * 3.9));
        const BlockPicture lines =
            BlockPicture::skeletonLines(kPlaceholderLines, width, pal, opacity);
        painter.save();
        painter.translate(x, y);
        lines.paint(painter, m_phase);
        painter.restore();
        y += kPlaceholderHeight;
        animate = true;
    }
    const qreal bottom = m_y + viewport()->height();
    for (size_t i = m_blocks.empty() ? 0 : indexAt(m_y); i < m_blocks.size() && m_tops[i] < bottom;
         ++i) {
        const BlockPicture& p = picture(i);
        painter.save();
        painter.translate(x, m_tops[i]);
        const auto sideways = m_sideways.constFind(m_blocks[i].id());
        std::optional<BlockPicture::Selected> selected;
        // The block may have been rebuilt with fewer texts since the selection was made, so its
        // index is checked before it is used.
        if (m_selection && m_selection->blockId == m_blocks[i].id() &&
            m_selection->text < p.texts.size())
            selected = BlockPicture::Selected{m_selection->text, m_selection->start(),
                                              m_selection->end(), pal.selection};
        p.paint(painter, m_phase, sideways == m_sideways.constEnd() ? nullptr : &*sideways,
                selected ? &*selected : nullptr);
        painter.restore();
        animate = animate || !p.dots.empty();
    }
    paintKeyItem(painter);
    if (!m_attention && m_working) {
        // Without blocks the footer follows the loading placeholder, or the top inset if there is
        // none.
        const qreal top = (m_tops.empty() ? y : m_tops.back() + m_heights.back()) + 12;
        BlockPicture::Dots dots{QPointF(x + 2, top + 8), false, pal.textDim};
        BlockPicture footer;
        footer.dots.push_back(dots);
        footer.paint(painter, m_phase);
        painter.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote));
        painter.setPen(pal.textDim);
        painter.drawText(QRectF(x + 2 + 3 * 7 + 3, top, 200, 16), Qt::AlignVCenter | Qt::AlignLeft,
                         tr("Working"));
        animate = true;
    }
    // The timer runs only while something painted moves: loading lines, a block with dots, or the
    // footer. A still conversation causes no repaints of its own.
    if (animate && !m_animation.isActive())
        m_animation.start();
    else if (!animate)
        m_animation.stop();
    // Comes after the loop, which uses references into the kept pictures.
    releaseFarPictures();
}

void ConversationList::tick() {
    m_phase += 0.1;
    viewport()->update();
}

void ConversationList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The tops still match m_y here; once the heights below change, the place being read could no
    // longer be found.
    if (!m_pinned)
        rememberAnchor();
    // At another width the heights are estimates again until laid out, but for the pictures
    // kept at that width.
    if (event->oldSize().width() != event->size().width()) {
        const qreal width = columnWidth();
        for (size_t i = 0; i < m_blocks.size(); ++i)
            takeKeptHeight(i, width);
    }
    // Reads what the model has that the list has not seen yet, and lays out again.
    refresh();
}

// Qt's deltas are ignored in favour of the bar's absolute value, so m_y cannot drift away from the
// bar.
void ConversationList::scrollContentsBy(int, int) {
    if (m_syncing)
        return;
    setY(verticalScrollBar()->value(), true);
    viewport()->update();
}

// The local point may lie outside the block, in the gap below it or beside the column, so callers
// still test it against the picture. With m_y at 250 and the block's top at 200, a point at y = 30
// becomes local y = 80.
std::optional<std::pair<size_t, QPointF>> ConversationList::hit(QPointF point) const {
    if (m_blocks.empty())
        return std::nullopt;
    const QPointF content(point.x() - columnX(), point.y() + m_y);
    const size_t i = indexAt(content.y());
    return std::pair{i, QPointF(content.x(), content.y() - m_tops[i])};
}

bool ConversationList::scrollSideways(size_t index, size_t strip, qreal offset) {
    const BlockPicture& p = picture(index);
    if (strip >= p.strips.size())
        return false;
    BlockPicture::Offsets& offsets = m_sideways[m_blocks[index].id()];
    // The number of strips can differ from the last time the block was scrolled; added ones start
    // at 0.
    offsets.resize(p.strips.size(), 0);
    const qreal clamped = std::clamp(offset, qreal(0), p.strips[strip].maxOffset());
    if (clamped == offsets[strip])
        return false;
    offsets[strip] = clamped;
    viewport()->update();
    return true;
}

void ConversationList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // Touchpads report pixels, which are used as they come. A wheel notch is 120 units of angle
    // and becomes 60 px.
    const QPointF delta =
        !pixels.isNull() ? QPointF(pixels) : QPointF(event->angleDelta()) / 120.0 * 60;
    qreal dx = delta.x();
    qreal dy = delta.y();
    // Swapped only when there is no sideways part yet, as some platforms already turn the wheel
    // sideways for Shift and a second swap would undo it.
    if (dx == 0 && (event->modifiers() & Qt::ShiftModifier))
        std::swap(dx, dy);
    if (dx != 0) {
        // Sideways over a wide well or table scrolls it; elsewhere sideways does nothing.
        if (const auto at = hit(event->position())) {
            const BlockPicture& p = picture(at->first);
            if (const std::optional<size_t> strip = p.stripAt(at->second)) {
                const auto offsets = m_sideways.constFind(m_blocks[at->first].id());
                const qreal now =
                    p.offset(offsets == m_sideways.constEnd() ? nullptr : &*offsets, *strip);
                // One notch down with Shift gives dx = -60, so the offset grows by 60.
                // scrollSideways() clamps it to the strip's range.
                scrollSideways(at->first, *strip, now - dx);
            }
        }
        if (dy == 0) {
            event->accept();
            return;
        }
    }
    setY(m_y - dy, true);
    syncScrollBar();
    viewport()->update();
    event->accept();
}

// What is under the pointer is tried in a fixed order: a strip's bar, a link, selectable text,
// then a fold. The first match takes the press, so a link inside a paragraph does not start a
// selection.
void ConversationList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto at = hit(event->position());
    if (!at)
        return;
    const auto [i, local] = *at;
    const BlockPicture& p = picture(i);
    const auto found = m_sideways.constFind(m_blocks[i].id());
    const BlockPicture::Offsets* offsets = found == m_sideways.constEnd() ? nullptr : &*found;
    for (size_t k = 0; k < p.strips.size(); ++k) {
        const qreal now = p.offset(offsets, k);
        // The bar can be grabbed 4 px above and 3 px below what is drawn, as it is thin.
        if (p.strips[k].bar(now).adjusted(0, -4, 0, 3).contains(local)) {
            m_drag = Drag{i, k, local.x(), now};
            return;
        }
    }
    if (const std::optional<QUrl> link = p.linkAt(local, offsets)) {
        m_linkPress = LinkPress{*link, event->position()};
        return;
    }
    if (pressText(event, i, local))
        return;
    setSelection(std::nullopt);
    if (const std::optional<QString> action = p.actionAt(local))
        toggle(i, *action);
}

// The action is "toggle:" followed by a key, and the prefix is cut by length without being
// checked. The key for showing a whole text changes the rows themselves and goes to showAll(); any
// other key is a fold, flipped in m_open.
void ConversationList::toggle(size_t index, const QString& action) {
    const QString key = action.mid(QStringLiteral("toggle:").size());
    if (key == BlockPicture::allKey(m_blocks[index].id())) {
        showAll(index);
        return;
    }
    if (!m_open.remove(key))
        m_open.insert(key);
    // Has to precede the new height, so that the anchor is taken from the layout the person sees.
    if (!m_pinned)
        rememberAnchor();
    m_heights[index] = picture(index).height;
    relayout();
}

// A running text selection comes first, then a dragged bar; the cursor shape is updated only when
// neither is under way.
void ConversationList::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && m_selection) {
        // Looked up by id on each move, as rows can be added or regrouped during the drag.
        if (const std::optional<size_t> i = selectionBlock()) {
            const QPointF local(event->position().x() - columnX(),
                                event->position().y() + m_y - m_tops[*i]);
            const auto found = m_sideways.constFind(m_selection->blockId);
            // Takes the nearest position in the same text, so the selection keeps following a
            // pointer that has left it.
            m_selection->cursor =
                TextSelection::nearest(picture(*i), m_selection->text, local,
                                       found == m_sideways.constEnd() ? nullptr : &*found);
            viewport()->update();
        }
        return;
    }
    if (m_linkPress && (event->position() - m_linkPress->at).manhattanLength() >=
                           QApplication::startDragDistance())
        m_linkPress.reset();
    const auto at = hit(event->position());
    if (m_drag && m_drag->block < m_blocks.size()) {
        const BlockPicture& p = picture(m_drag->block);
        if (m_drag->strip < p.strips.size()) {
            const BlockPicture::Strip& strip = p.strips[m_drag->strip];
            const qreal travel = strip.view.width() - strip.bar(0).width();
            const qreal x = event->position().x() - columnX();
            // Scales the pointer's way to the content's: with a view of 400, a bar of 100 and a
            // maximum offset of 900, moving 10 px scrolls 10 * 900 / 300 = 30. Counting from where
            // the bar was grabbed keeps rounding from adding up.
            if (travel > 0)
                scrollSideways(
                    m_drag->block, m_drag->strip,
                    m_drag->grabOffset + (x - m_drag->grabX) * strip.maxOffset() / travel);
        }
        return;
    }
    if (!at) {
        viewport()->unsetCursor();
        return;
    }
    const auto [i, local] = *at;
    const BlockPicture& p = picture(i);
    const auto found = m_sideways.constFind(m_blocks[i].id());
    if (p.linkAt(local, found == m_sideways.constEnd() ? nullptr : &*found) || p.actionAt(local))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void ConversationList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_drag.reset();
    // Clears m_selecting first, because setSelection() withholds the primary selection while it is
    // set. Passing the same selection again publishes it once, at the end of the drag.
    if (std::exchange(m_selecting, false))
        setSelection(m_selection);
    const std::optional<LinkPress> press = std::exchange(m_linkPress, std::nullopt);
    // Opens only what was pressed, still under the pointer, without a drag in between.
    if (press &&
        (event->position() - press->at).manhattanLength() < QApplication::startDragDistance() &&
        linkAt(event->position()) == press->link)
        ExternalLinks::open(press->link);
}

std::optional<QUrl> ConversationList::linkAt(QPointF viewportPoint) {
    const auto at = hit(viewportPoint);
    if (!at)
        return std::nullopt;
    const auto [i, local] = *at;
    const auto found = m_sideways.constFind(m_blocks[i].id());
    return picture(i).linkAt(local, found == m_sideways.constEnd() ? nullptr : &*found);
}

QString ConversationList::linkTip(const QUrl& link) {
    return link.toString(QUrl::FullyEncoded);
}

bool ConversationList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QUrl> link = linkAt(help->pos())) {
            QToolTip::showText(help->globalPos(), linkTip(*link), viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Handled in both cases, so the base class does not show a tip of its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- selecting and copying --------------------------------------------------------------

std::optional<size_t> ConversationList::selectionBlock() const {
    if (!m_selection)
        return std::nullopt;
    return rowOf(m_selection->blockId);
}

void ConversationList::setSelection(std::optional<TextSelection> selection) {
    m_selection = std::move(selection);
    viewport()->update();
    // The X11 primary selection follows what is selected (middle-click pastes it elsewhere).
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Skipped during a drag, which would otherwise rewrite the clipboard with each step;
    // mouseReleaseEvent() calls again when the drag ends.
    if (m_selection && !m_selection->empty() && !m_selecting && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Builds the picture if it is not kept, so copying also works when the selected block has been
// scrolled far away. Empty if the block is gone or no longer has that text.
QString ConversationList::selectedText() {
    const std::optional<size_t> i = selectionBlock();
    if (!i)
        return {};
    const BlockPicture& p = picture(*i);
    if (m_selection->text >= p.texts.size())
        return {};
    return TextSelection::copied(*p.texts[m_selection->text].layout, m_selection->start(),
                                 m_selection->end());
}

void ConversationList::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Returns true when the press landed on text and is used up; false lets mousePressEvent() drop the
// selection and try the folds.
bool ConversationList::pressText(QMouseEvent* event, size_t i, QPointF local) {
    const BlockPicture& p = picture(i);
    const QString& id = m_blocks[i].id();
    const auto found = m_sideways.constFind(id);
    // Shift with a click extends the selection of this block, wherever the click lands.
    if ((event->modifiers() & Qt::ShiftModifier) && m_selection && m_selection->blockId == id) {
        m_selection->cursor = TextSelection::nearest(
            p, m_selection->text, local, found == m_sideways.constEnd() ? nullptr : &*found);
        m_selecting = true;
        viewport()->update();
        return true;
    }
    const auto at = TextSelection::at(p, local, found == m_sideways.constEnd() ? nullptr : &*found);
    if (!at)
        return false;
    const auto [k, position] = *at;
    const QTextLayout& layout = *p.texts[k].layout;
    // Qt has no triple-click event: the third press arrives as an ordinary one, recognised by the
    // time since the double click. Invalidating the timer makes a fourth press start over.
    const bool third = m_sinceDoubleClick.isValid() &&
                       m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval();
    m_sinceDoubleClick.invalidate();
    if (third) {
        const auto [start, end] = TextSelection::line(layout, position);
        setSelection(TextSelection{id, k, start, end});
    } else {
        m_selecting = true;
        // An empty selection at the press point replaces the old one and is the fixed end that a
        // drag extends from.
        setSelection(TextSelection{id, k, position, position});
    }
    return true;
}

void ConversationList::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto at = event->button() == Qt::LeftButton ? hit(event->position()) : std::nullopt;
    if (at) {
        const auto [i, local] = *at;
        const BlockPicture& p = picture(i);
        const auto found = m_sideways.constFind(m_blocks[i].id());
        if (const auto text =
                TextSelection::at(p, local, found == m_sideways.constEnd() ? nullptr : &*found)) {
            const auto [start, end] =
                TextSelection::word(*p.texts[text->first].layout, text->second);
            // The word is complete at once, so m_selecting is cleared and setSelection() can
            // publish it without waiting for the release.
            m_selecting = false;
            setSelection(TextSelection{m_blocks[i].id(), text->first, start, end});
            m_sinceDoubleClick.start();
            return;
        }
    }
    // Off the text a double click counts as a second plain press, so clicking a fold quickly twice
    // toggles it twice.
    mousePressEvent(event);
}

bool ConversationList::event(QEvent* event) {
    // Copying and selecting all belong to the list while it holds a selection, whatever
    // shortcut the window has for the same keys.
    if (event->type() == QEvent::ShortcutOverride && m_selection) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_C)) {
            // Accepting the override makes Qt deliver the keys as a normal press to
            // keyPressEvent() instead of triggering the window's shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The keyboard's stops get each key first, then copying, then the keys that change a selection.
// The rest goes to the base class, which scrolls.
void ConversationList::keyPressEvent(QKeyEvent* event) {
    if (keyItemKey(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) ||
        event->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_C)) {
        copySelection();
        event->accept();
        return;
    }
    const std::optional<size_t> i = selectionBlock();
    if (!i) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const BlockPicture& p = picture(*i);
    if (m_selection->text >= p.texts.size()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const QTextLayout& layout = *p.texts[m_selection->text].layout;
    using Step = TextSelection::Step;
    std::optional<Step> step;
    if (event->matches(QKeySequence::SelectPreviousChar))
        step = Step::left;
    else if (event->matches(QKeySequence::SelectNextChar))
        step = Step::right;
    else if (event->matches(QKeySequence::SelectStartOfLine))
        step = Step::home;
    else if (event->matches(QKeySequence::SelectEndOfLine))
        step = Step::end;
    // The steps move the cursor end of a copy and leave the anchor alone, so an arrow pressed the
    // other way shrinks the selection again.
    TextSelection next = *m_selection;
    if (step) {
        next.cursor = TextSelection::step(layout, next.cursor, *step);
    } else if (event->matches(QKeySequence::SelectAll)) {
        next.anchor = 0;
        next.cursor = int(layout.text().size());
    } else if (event->key() == Qt::Key_Escape) {
        setSelection(std::nullopt);
        event->accept();
        return;
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setSelection(next);
    event->accept();
}

void ConversationList::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("conversationMenu"));
    // popup() returns at once, so the menu has to outlive this call and deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(tr("Copy"), this, &ConversationList::copySelection);
    copy->setObjectName(QStringLiteral("conversationCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(m_selection && !m_selection->empty());
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace varnu
