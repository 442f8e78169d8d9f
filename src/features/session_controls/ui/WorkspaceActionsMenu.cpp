/*
 * Shows a popup of actions for one workspace target, keeps the rows current and runs the one
 * chosen. build() creates m_rows and m_views as parallel lists, dividers included, so one index
 * serves hovering, the keyboard highlight and activation. refresh() swaps the row data but keeps
 * the widgets. Clicks and keys both end in activate(), which refreshes before it acts.
 * popUpBelow() opens the menu and stores the anchor that place() needs.
 */
#include "features/session_controls/ui/WorkspaceActionsMenu.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <climits>
#include <functional>

#include "design/PopoverPlacement.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

using Kind = WorkspaceActionRow::Kind;

constexpr int kPadding = 4;  // around the rows
// The menu's fixed width less the padding on both sides, so rows and dividers fill the column
// exactly.
constexpr int kRowWidth = WorkspaceActionsMenu::kWidth - 2 * kPadding;
constexpr int kRowPadY = 5;
constexpr int kGlyphFrame = 18;
constexpr int kGlyphTop = 1;
constexpr int kGap = 8;  // between the glyph and the text
constexpr int kLineGap = 1;
constexpr qreal kGlyphPoints = 13;
constexpr qreal kDisabledOpacity = 0.45;
constexpr int kDividerPadY = 3;
constexpr int kAnchorGap = 4;  // between the anchor and the popover
constexpr std::chrono::milliseconds kSwitchWatchInterval{200};

QString objectNameFor(const WorkspaceActionRow& row) {
    switch (row.kind) {
        case Kind::rename:
            return QStringLiteral("workspaceAction.rename");
        case Kind::notifications:
            return QStringLiteral("workspaceAction.notifications");
        case Kind::refreshViewport:
            return QStringLiteral("workspaceAction.refreshViewport");
        case Kind::command:
            // A row of this kind must carry a command, as the optional is read without a test.
            return QStringLiteral("workspaceAction.") + rawValue(*row.command);
        case Kind::reportProblem:
            return QStringLiteral("workspaceAction.reportProblem");
        case Kind::divider:
            return QStringLiteral("workspaceAction.divider");
    }
    return {};
}

// One row: glyph, label and the wrapping hint; the whole padded rectangle takes clicks.
class RowView final : public QAbstractButton {
public:
    explicit RowView(QWidget* parent) : QAbstractButton(parent) {
        // The rows take no focus, so the arrow keys and Return go to the menu's own
        // keyPressEvent().
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(kRowWidth);
    }

    void setRow(const WorkspaceActionRow& row) {
        // Stored first, because heightFor() below reads the hint from m_row.
        m_row = row;
        setObjectName(objectNameFor(row));
        setText(row.label);
        setAccessibleName(row.label);
        setAccessibleDescription(row.hint);
        setEnabled(!row.disabled);
        // The hint may wrap to a different number of lines after each refresh, so the height is
        // fixed again every time.
        setFixedHeight(heightFor(kRowWidth));
        update();
    }

    void setHighlighted(bool on) {
        if (m_highlighted == on)
            return;
        m_highlighted = on;
        update();
    }
    // Called when the pointer enters or leaves the row, so the keyboard highlight follows.
    std::function<void(bool)> onHover;

    // Takes off the padding on both sides, the glyph frame and the gap. heightFor() and
    // paintEvent() both use it, so the hint wraps at the width it was measured for.
    static int textWidth(int rowWidth) { return rowWidth - 2 * Spacing::m - kGlyphFrame - kGap; }
    int heightFor(int width) const {
        const QFontMetrics label(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        const QFontMetrics hint(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
        // INT_MAX leaves the height open, so the rectangle that comes back has the full height of
        // the wrapped hint.
        const int hintHeight =
            hint.boundingRect(QRect(0, 0, textWidth(width), INT_MAX), Qt::TextWordWrap, m_row.hint)
                .height();
        const int text = label.height() + kLineGap + hintHeight;
        const int glyph = kGlyphTop + qCeil(Symbols::boxSide(kGlyphPoints));
        // The taller of the text block and the glyph decides. With a label of 18, a hint of 28 and
        // a glyph part of 17, the text block is 18 + 1 + 28 = 47 and the row is 5 + 47 + 5 = 57.
        return kRowPadY + std::max(text, glyph) + kRowPadY;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (m_hovering || m_highlighted))
            Shapes::fillRounded(p, QRectF(rect()), Radius::control, pal.surfaceHover);
        // Set after the hover fill and before the glyph and both texts, so all three fade together
        // in a disabled row.
        p.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);

        const QColor glyphTint = m_row.danger ? pal.danger : pal.textMid;
        const qreal side = Symbols::boxSide(kGlyphPoints);
        // Half of the room left in the frame goes before the symbol: a side of 16 in the frame of
        // 18 starts 1 pixel in.
        const QRectF glyphBox(Spacing::m + (kGlyphFrame - side) / 2.0, kRowPadY + kGlyphTop, side,
                              side);
        p.drawPixmap(glyphBox.topLeft(),
                     Symbols::pixmap(m_row.glyph, glyphTint, kGlyphPoints, devicePixelRatioF()));

        const int x = Spacing::m + kGlyphFrame + kGap;
        const int w = textWidth(width());
        const QFont labelFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        const QFontMetrics labelMetrics(labelFont);
        p.setFont(labelFont);
        p.setPen(m_row.danger ? pal.danger : pal.text);
        // The label stays on one line and is cut with an ellipsis when too long, so heightFor()
        // counts a single line for it.
        p.drawText(QRect(x, kRowPadY, w, labelMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                   labelMetrics.elidedText(m_row.label, Qt::ElideRight, w));

        const QFont hintFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        p.setFont(hintFont);
        p.setPen(pal.textFaint);
        // Has to follow the same sum as heightFor(), or the last line of the hint would be
        // clipped.
        const int hintTop = kRowPadY + labelMetrics.height() + kLineGap;
        p.drawText(QRect(x, hintTop, w, height() - hintTop),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_row.hint);
    }
    void enterEvent(QEnterEvent* event) override {
        m_hovering = true;
        update();
        if (onHover)
            onHover(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        m_hovering = false;
        update();
        if (onHover)
            onHover(false);
        QAbstractButton::leaveEvent(event);
    }

private:
    WorkspaceActionRow m_row;
    bool m_hovering = false;
    bool m_highlighted = false;
};

// A hairline between groups.
class DividerView final : public QWidget {
public:
    explicit DividerView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("workspaceAction.divider"));
        // One pixel of line with 3 above and 3 below makes a height of 7, and the line is painted
        // at y 3.
        setFixedSize(kRowWidth, 1 + 2 * kDividerPadY);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, kDividerPadY, width(), 1), currentPalette().bgLine);
    }
};

}  // namespace

WorkspaceActionsMenu::WorkspaceActionsMenu(SessionCommandTarget target, bool isLive,
                                           std::function<void()> onRefreshViewport,
                                           std::function<void()> onReportProblem, QWidget* parent,
                                           Clock& clock)
    : QFrame(parent, Qt::Popup),
      m_target(std::move(target)),
      m_onRefreshViewport(std::move(onRefreshViewport)),
      m_onReportProblem(std::move(onReportProblem)),
      m_clock(clock) {
    setObjectName(QStringLiteral("workspaceActions"));
    // Closing the menu leads to its deletion, so code that goes on after a callback or a wait
    // checks a QPointer first.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Workspace actions"));
    setFixedWidth(kWidth);
    // The extras have to be set before build(), which derives the rows from them, and they stay
    // the same while the menu lives.
    m_extras.isLive = isLive;
    // Read from the members, because the parameters were already moved from in the initializer
    // list.
    m_extras.canRefreshViewport = bool(m_onRefreshViewport);
    m_extras.canReportProblem = bool(m_onReportProblem);
    build();
    followTheme(this, [this] {
        for (QWidget* view : m_views)
            view->update();
    });
    if (m_target.controls)
        connect(m_target.controls.data(), &SessionControlsModel::changed, this,
                &WorkspaceActionsMenu::refresh);
}

WorkspaceActionsMenu::~WorkspaceActionsMenu() = default;

void WorkspaceActionsMenu::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    // Keeps the popup at the layout's size hint. When a hint wraps differently the window changes
    // size, and resizeEvent() then places it again.
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_rows = workspaceActionRows(m_target, m_extras, m_clock.now());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const WorkspaceActionRow& row = m_rows[i];
        if (row.kind == Kind::divider) {
            auto* divider = new DividerView(this);
            column->addWidget(divider);
            // Dividers get a slot in m_views as well. Without it the later indices would no longer
            // match m_rows.
            m_views.push_back(divider);
            continue;
        }
        auto* view = new RowView(this);
        view->setRow(row);
        // The handlers capture the index and not the row, because refresh() replaces the whole
        // vector and a reference into it would dangle.
        const int index = int(i);
        connect(view, &QAbstractButton::clicked, this, [this, index] { activate(index); });
        // Entering a disabled row leaves the highlight where it was. Leaving a row clears the
        // highlight only if it is still on that row, since the arrow keys may have moved it on.
        view->onHover = [this, index](bool entered) {
            if (entered && !m_rows[std::size_t(index)].disabled)
                setHighlight(index);
            else if (!entered && m_highlight == index)
                setHighlight(-1);
        };
        column->addWidget(view);
        m_views.push_back(view);
    }
}

void WorkspaceActionsMenu::refresh() {
    // The rows themselves never change for one popover (they follow the target and the
    // presenter's callbacks); only what each shows does.
    std::vector<WorkspaceActionRow> rows = workspaceActionRows(m_target, m_extras, m_clock.now());
    // A different count would break the pairing with m_views and could index past its end, so the
    // old rows are kept.
    if (rows.size() != m_rows.size())
        return;
    m_rows = std::move(rows);
    // Dividers fail the cast and are skipped.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (auto* view = dynamic_cast<RowView*>(m_views[i]))
            view->setRow(m_rows[i]);
    // A row that has just become disabled may not stay highlighted, the same rule that hovering
    // and moveHighlight() follow.
    if (m_highlight >= 0 && m_rows[std::size_t(m_highlight)].disabled)
        setHighlight(-1);
    adjustSize();
}

void WorkspaceActionsMenu::setTarget(SessionCommandTarget target) {
    m_target = std::move(target);
    refresh();
}

void WorkspaceActionsMenu::activate(int index) {
    // Judged again at the click: the model or the switch may have moved since the drawing.
    refresh();
    // Also guards callers that pass -1, the value for no highlight.
    if (index < 0 || std::size_t(index) >= m_rows.size())
        return;
    // A copy, because the action may set off a refresh() that replaces m_rows while the row is
    // still in use.
    const WorkspaceActionRow row = m_rows[std::size_t(index)];
    if (row.disabled || row.kind == Kind::divider)
        return;
    // The action may close and destroy the menu, so members are touched afterwards only if this
    // pointer still holds.
    QPointer<WorkspaceActionsMenu> self(this);
    performWorkspaceAction(
        row, m_target,
        [self] {
            if (self)
                self->close();
        },
        m_onRefreshViewport, m_onReportProblem);
    // Only a row that leaves the menu open needs redrawing. The flag keeps a second press from
    // starting another watcher beside the one already running.
    if (self && !row.dismisses) {
        refresh();
        if (!m_watchingSwitch)
            detach(watchSwitch(), "watch notification switch");
    }
}

QCoro::Task<> WorkspaceActionsMenu::watchSwitch() {
    // The switch has no signal of its own: while a change for this workspace is on its
    // way, look again at short intervals so the row comes back once it is over.
    QPointer<WorkspaceActionsMenu> self(this);
    Clock* clock = &m_clock;
    // Set before the first wait, so activate() sees it as soon as the coroutine first suspends.
    m_watchingSwitch = true;
    for (;;) {
        NotificationSubscriptions* subs = self->m_target.notifications;
        // Tested before each wait. If nothing is changing, the loop ends at once and no time is
        // spent.
        if (!subs || !subs->isChanging(self->m_target.context.workspace.id))
            break;
        QCoro::Task<> nap = clock->sleep(kSwitchWatchInterval);
        co_await nap;
        // The menu may have been closed and deleted during the wait. Its flag went with it, so
        // there is nothing to reset.
        if (!self)
            co_return;
        // For a change that takes 500 ms the menu refreshes at about 200, 400 and 600 ms. The last
        // one shows the finished state, and the next test ends the loop.
        self->refresh();
    }
    self->m_watchingSwitch = false;
}

// The rows are brought up to date and the size settled before placing, so the popup is positioned
// for its current height before it is shown.
void WorkspaceActionsMenu::popUpBelow(const QRect& anchorGlobal) {
    m_anchor = anchorGlobal;
    refresh();
    adjustSize();
    place();
    show();
}

void WorkspaceActionsMenu::place() {
    if (!m_anchor)
        return;
    const QSize size = sizeHint().expandedTo(QSize(kWidth, 0));
    // Null when the anchor's centre lies on no screen. The primary screen is used then, and
    // without one the room shrinks to the popup's own size at the anchor.
    QScreen* screen = QGuiApplication::screenAt(m_anchor->center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect screenRoom =
        screen ? screen->availableGeometry() : QRect(m_anchor->topLeft(), size);
    // The popup is placed with regard to its parent's top-level window, frame included. Without a
    // parent the screen's room serves for both.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect windowRoom = owner ? owner->frameGeometry() : screenRoom;
    move(PopoverPlacement::place(*m_anchor, size, windowRoom, screenRoom, kAnchorGap));
}

void WorkspaceActionsMenu::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Rows that appear once it is open make it taller: it moves again to stay in the window.
    place();
}

void WorkspaceActionsMenu::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    refresh();
    // The menu itself needs the focus for the keys, as none of its rows accept it.
    setFocus(Qt::PopupFocusReason);
}

void WorkspaceActionsMenu::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    // Square corners: a popup window is opaque on most desktops, so rounded ones would
    // leave filled corners outside the outline.
    p.fillRect(rect(), pal.bgElev);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(Qt::NoBrush);
    // QPainter draws a rectangle's outline one pixel beyond its width and height, so without the
    // reduction the right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Takes the highlight off the old row before marking the new one, so at most one row carries it.
// An index of -1 only clears it. Others must be valid positions in m_views.
void WorkspaceActionsMenu::setHighlight(int index) {
    if (m_highlight >= 0)
        if (auto* view = dynamic_cast<RowView*>(m_views[std::size_t(m_highlight)]))
            view->setHighlighted(false);
    m_highlight = index;
    if (m_highlight >= 0)
        if (auto* view = dynamic_cast<RowView*>(m_views[std::size_t(m_highlight)]))
            view->setHighlighted(true);
}

void WorkspaceActionsMenu::moveHighlight(int step) {
    const int count = int(m_rows.size());
    int at = m_highlight;
    // Each row is tried at most once, so the loop ends even when every row is disabled, and the
    // highlight then stays as it was.
    for (int tried = 0; tried < count; ++tried) {
        // With no highlight, moving down starts at the first row and moving up at the last.
        // Otherwise the position wraps: among 5 rows, one step down from 4 gives 0, and one step
        // up from 0 gives (0 - 1 + 5) % 5 = 4. Adding the count keeps the remainder from being
        // negative.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        const WorkspaceActionRow& row = m_rows[std::size_t(at)];
        if (row.kind != Kind::divider && !row.disabled) {
            setHighlight(at);
            return;
        }
    }
}

void WorkspaceActionsMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return;
        case Qt::Key_Up:
            moveHighlight(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Without a highlighted row these keys do nothing, but they are still consumed.
            if (m_highlight >= 0)
                activate(m_highlight);
            return;
        case Qt::Key_Escape:
            close();
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}

}  // namespace varnu
