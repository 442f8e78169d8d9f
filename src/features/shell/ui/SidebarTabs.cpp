/*
 * Draws a two-part switch, reports which part was pressed and describes both parts to assistive
 * technology. setState is the way new data comes in; a press only emits modeChosen, and the
 * highlighted part changes when the owner answers with a new state. segmentRect gives the geometry
 * shared by painting, mouse presses and accessibility, while dotRect places the attention dot for
 * both painting and tooltips. The accessible classes read the widget's current state on each
 * query, so they hold no copy that could go stale.
 */
#include "features/shell/ui/SidebarTabs.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AccessibleFace.h"
#include "design/ui/LeafAccessible.h"
#include "features/shell/ui/AttentionPulse.h"

namespace varnu {
namespace {

constexpr int kOuterSide = 8;
// Empty space below the track, counted in the widget's height but not painted.
constexpr int kBottom = 8;
constexpr int kInset = 3;
constexpr int kSegmentHeight = 26;
constexpr qreal kLabelSpacing = 5;
constexpr qreal kDot = 5;
constexpr qreal kTitlePoints = 12.5;

QString title(SidebarMode mode) {
    return mode == SidebarMode::workspaces ? QStringLiteral("Workspaces")
                                           : QStringLiteral("Agents");
}

QString help(SidebarMode mode) {
    return mode == SidebarMode::workspaces
               ? QStringLiteral("A workspace is waiting for you")
               : QStringLiteral("An agent has an update available, or one that failed");
}

// One segment as assistive technology sees it: a page tab with its label and count, selected
// while its mode is shown, pressed to show it. Read afresh from the switch on every question.
class SegmentAccessible final : public PressableLeafAccessible {
public:
    // An accessible object can be held by a client after its widget is destroyed, so the guarded
    // pointer is checked in each query, and isValid then reports false.
    SegmentAccessible(SidebarTabs* tabs, SidebarMode mode) : m_tabs(tabs), m_mode(mode) {}

    bool isValid() const override { return m_tabs; }
    QWindow* window() const override { return m_tabs ? m_tabs->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_tabs ? QAccessible::queryAccessibleInterface(m_tabs.data()) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!m_tabs)
            return {};
        const SidebarTabs::State& state = m_tabs->state();
        const bool ws = m_mode == SidebarMode::workspaces;
        // The workspace count is always part of the name; the agent count only once it is known.
        if (t == QAccessible::Name)
            return SidebarTabs::segmentText(
                m_mode, ws ? std::optional(state.workspaceCount) : state.agentCount);
        // The dot is only a colour on screen, so its meaning is given here in words, the same ones
        // as its tooltip.
        if (t == QAccessible::Description && (ws ? state.workspaceAttention : state.agentAttention))
            return help(m_mode);
        return {};
    }
    QRect rect() const override {
        if (!m_tabs)
            return {};
        // Accessibility works in screen coordinates, while segmentRect is relative to the widget.
        const QRect local = m_tabs->segmentRect(m_mode);
        return QRect(m_tabs->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = m_tabs && m_tabs->state().mode == m_mode;
        s.invisible = !m_tabs || !m_tabs->isVisible();
        return s;
    }

private:
    // Takes the same route as a mouse press: it asks for the mode and does not select the segment
    // itself.
    void press() override { Q_EMIT m_tabs->modeChosen(m_mode); }

    QPointer<SidebarTabs> m_tabs;
    SidebarMode m_mode;
};

// The switch as a list of two page tabs.
class SidebarTabsAccessible final : public QAccessibleWidget {
public:
    explicit SidebarTabsAccessible(SidebarTabs* tabs)
        : QAccessibleWidget(tabs, QAccessible::PageTabList) {
        // This order fixes the child indexes: 0 is workspaces, 1 is agents.
        for (SidebarMode mode : {SidebarMode::workspaces, SidebarMode::agents}) {
            m_segments << new SegmentAccessible(tabs, mode);
            // Registration gives each segment an id and puts it in Qt's accessibility cache, so
            // the destructor must delete it through that id rather than with a plain delete.
            QAccessible::registerAccessibleInterface(m_segments.last());
        }
    }
    ~SidebarTabsAccessible() override {
        for (QAccessibleInterface* segment : std::as_const(m_segments))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(segment));
    }
    int childCount() const override { return int(m_segments.size()); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < m_segments.size() ? m_segments[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The cast only lets the pointer be compared with the list's element type; nothing is
        // modified. An unknown child gives -1.
        return int(m_segments.indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    // x and y are screen coordinates, as are the segments' rectangles. A point in the gap or on
    // the border belongs to no segment.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* segment : m_segments)
            if (segment->rect().contains(x, y))
                return segment;
        return nullptr;
    }

private:
    QList<QAccessibleInterface*> m_segments;
};

}  // namespace

SidebarTabs::SidebarTabs(AttentionPulse& pulse, QWidget* parent)
    : QWidget(parent), m_pulse(&pulse) {
    installAccessibleFace<SidebarTabs, SidebarTabsAccessible>();
    setObjectName(QStringLiteral("sidebarTabs"));
    setAccessibleName(QStringLiteral("Workspaces or agents"));
    setCursor(Qt::PointingHandCursor);
    // 26 + 2 * 3 + 8 = 40 px, the same height that sizeHint reports.
    setFixedHeight(kSegmentHeight + 2 * kInset + kBottom);
}

QSize SidebarTabs::sizeHint() const {
    return {232, kSegmentHeight + 2 * kInset + kBottom};
}

// An equal state returns early, so the owner can call this on each refresh without causing a
// repaint. One pulse request covers both dots: it holds while either needs attention.
void SidebarTabs::setState(const State& state) {
    if (state == m_state)
        return;
    m_state = state;
    if (m_pulse)
        m_pulse->setPulsing(this, m_state.workspaceAttention || m_state.agentAttention);
    update();
}

// A known count of zero is still shown, as in "Agents 0"; only a missing count leaves the bare
// title.
QString SidebarTabs::segmentText(SidebarMode mode, std::optional<int> count) {
    return count ? title(mode) + QLatin1Char(' ') + QString::number(*count) : title(mode);
}

// At the hinted width of 232, inner is 232 - 16 - 6 = 210; the gap comes off that and the rest is
// halved. The first segment starts at x = 11. An odd remainder leaves one pixel unused at the
// right.
QRect SidebarTabs::segmentRect(SidebarMode mode) const {
    const int inner = width() - 2 * kOuterSide - 2 * kInset;
    const int w = (inner - Spacing::xxs) / 2;
    const int x = kOuterSide + kInset + (mode == SidebarMode::workspaces ? 0 : w + Spacing::xxs);
    return QRect(x, kInset, w, kSegmentHeight);
}

// Gives an empty rectangle when the segment needs no attention. The width must be summed from the
// same fonts and spacings as in paintEvent, or the dot would drift from its label.
QRectF SidebarTabs::dotRect(SidebarMode mode) const {
    const bool ws = mode == SidebarMode::workspaces;
    const bool attention = ws ? m_state.workspaceAttention : m_state.agentAttention;
    if (!attention)
        return {};
    const std::optional<int> count =
        ws ? std::optional(m_state.workspaceCount) : m_state.agentCount;
    const QFontMetricsF titleFm(VarnuFont::font(VarnuFont::Face::Medium, kTitlePoints));
    const QFontMetricsF countFm(VarnuFont::monospace(TypeScale::caption));
    qreal w = titleFm.horizontalAdvance(title(mode)) + kLabelSpacing + kDot;
    if (count)
        w += kLabelSpacing + countFm.horizontalAdvance(QString::number(*count));
    const QRect seg = segmentRect(mode);
    // The dot ends the centred group of title, count and dot. With a title of 70 and a count of
    // 12, w is 70 + 5 + 5 + 5 + 12 = 97, so the dot starts 43.5 px right of the centre.
    const qreal x = seg.center().x() - w / 2 + w - kDot;
    return QRectF(x, seg.center().y() - kDot / 2, kDot, kDot);
}

void SidebarTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    // The half-pixel offset puts the 1 px border on pixel centres, which keeps its straight edges
    // sharp under antialiasing. The selected segment's outline is shifted likewise.
    const QRectF outer(kOuterSide + 0.5, 0.5, width() - 2 * kOuterSide - 1,
                       kSegmentHeight + 2 * kInset - 1);
    QPainterPath outerPath;
    outerPath.addRoundedRect(outer, Radius::field, Radius::field);
    p.fillPath(outerPath, palette.bgQuiet);
    p.setPen(QPen(palette.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outerPath);

    for (SidebarMode mode : {SidebarMode::workspaces, SidebarMode::agents}) {
        const bool selected = m_state.mode == mode;
        const QRect seg = segmentRect(mode);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(seg).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control,
                                Radius::control);
            p.fillPath(path, palette.bgElev);
            p.setPen(QPen(palette.border, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        const bool ws = mode == SidebarMode::workspaces;
        const std::optional<int> count =
            ws ? std::optional(m_state.workspaceCount) : m_state.agentCount;
        const QFont titleFont = VarnuFont::font(VarnuFont::Face::Medium, kTitlePoints);
        const QFont countFont = VarnuFont::monospace(TypeScale::caption);
        const qreal titleW = QFontMetricsF(titleFont).horizontalAdvance(title(mode));
        const QString countText = count ? QString::number(*count) : QString();
        const qreal countW =
            count ? kLabelSpacing + QFontMetricsF(countFont).horizontalAdvance(countText) : 0;
        const bool attention = ws ? m_state.workspaceAttention : m_state.agentAttention;
        // Title, count and dot are centred as one group, so the title moves left when a count or
        // dot appears.
        const qreal total = titleW + countW + (attention ? kLabelSpacing + kDot : 0);
        qreal x = seg.center().x() - total / 2;
        p.setFont(titleFont);
        p.setPen(selected ? palette.text : palette.textMid);
        // The extra pixel leaves room for rounding, so the title's last letter is not cut off.
        p.drawText(QRectF(x, seg.top(), titleW + 1, seg.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   title(mode));
        x += titleW;
        if (count) {
            p.setFont(countFont);
            p.setPen(selected ? palette.textMid : palette.textFaint);
            p.drawText(QRectF(x + kLabelSpacing, seg.top(), countW, seg.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, countText);
        }
        if (attention) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette.warning);
            p.setOpacity(m_pulse ? m_pulse->opacity() : 1.0);
            p.drawEllipse(dotRect(mode));
            // Restores full opacity; otherwise the segment drawn next would fade with the pulse.
            p.setOpacity(1.0);
        }
    }
}

// Acts on the press, not the release. A press on the segment already shown emits its mode too, so
// receivers must accept a repeated mode.
void SidebarTabs::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    for (SidebarMode mode : {SidebarMode::workspaces, SidebarMode::agents}) {
        if (segmentRect(mode).contains(e->position().toPoint()))
            Q_EMIT modeChosen(mode);
    }
}

bool SidebarTabs::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* m_help = static_cast<QHelpEvent*>(e);
        for (SidebarMode mode : {SidebarMode::workspaces, SidebarMode::agents}) {
            // Grows the 5 px dot by 4 px on each side, giving the pointer a 13 px target.
            const QRectF dot = dotRect(mode).adjusted(-4, -4, 4, 4);
            if (!dot.isNull() && dot.contains(m_help->pos())) {
                QToolTip::showText(m_help->globalPos(), help(mode), this);
                return true;
            }
        }
        // Away from the dots an open tip is taken down, and the event is consumed so that QWidget
        // does not handle it.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace varnu
