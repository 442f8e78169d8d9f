/*
 * Draws the workspaces of the collapsed sidebar as a scrolling column of square buttons, plus a
 * separate pulsing dot. setWorkspaces replaces the buttons on each call; a button copies what it
 * draws when it is built, so a changed workspace shows only after the next call. The signal from
 * WorkspaceRowModel drives both the dot's colour and the wording of the button's name. A click
 * passes the workspace's id to the callback given at construction.
 */
#include "features/shell/ui/SidebarRailMarks.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Marks.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "features/shell/WorkspaceRowModel.h"
#include "features/shell/ui/AttentionPulse.h"

namespace varnu {

namespace {

constexpr int kSide = 32;
constexpr qreal kMarkSide = 18;
constexpr qreal kDotSide = 8;
constexpr qreal kDotInset = 3;
constexpr qreal kDotRing = 1.5;
constexpr int kPulseDotSide = 5;

// One workspace on the rail.
class RailMark final : public QAbstractButton {
public:
    // Keeps no reference to the workspace, so the record may go away while the button lives. The
    // same text serves as tooltip and accessible name, as the button draws no words.
    RailMark(const Workspace& workspace, bool active, WorkspaceSignal signal, const QString& name,
             QWidget* parent)
        : QAbstractButton(parent), m_agent(workspace.cliAgent), m_active(active), m_signal(signal) {
        setFixedSize(kSide, kSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent relies on that
        // for its underMouse check.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = currentPalette();
        const QRectF box(0.5, 0.5, kSide - 1, kSide - 1);
        if (m_active)
            Shapes::fill(p, box, Radius::box, pal.surfaceActive);
        else if (underMouse())
            Shapes::fill(p, box, Radius::box, pal.surfaceHover);
        // Centres the mark: (32 - 18) / 2 = 7, so it spans 7 to 25 on both axes.
        const qreal inset = (kSide - kMarkSide) / 2;
        AgentMarks::paint(p, QRectF(inset, inset, kMarkSide, kMarkSide), m_agent,
                          Theme::current().isDark(), pal);
        const std::optional<QColor> dot = dotColour(pal);
        if (!dot)
            return;
        // The dot spans x 21 to 29 and y 3 to 11, over the mark's upper right corner. Its outline
        // in the background colour separates the two, which is why the mark is painted first.
        const QRectF d(kSide - kDotInset - kDotSide, kDotInset, kDotSide, kDotSide);
        p.setPen(QPen(pal.bg, kDotRing));
        p.setBrush(*dot);
        p.drawEllipse(d);
    }

private:
    // Still and Ended give no colour, and paintEvent then draws no dot.
    std::optional<QColor> dotColour(const Palette& pal) const {
        switch (m_signal) {
            case WorkspaceSignal::Attention:
                return pal.warning;
            case WorkspaceSignal::Failed:
                return pal.danger;
            case WorkspaceSignal::Live:
                return pal.success;
            case WorkspaceSignal::Still:
            case WorkspaceSignal::Ended:
                break;
        }
        return std::nullopt;
    }

    QString m_agent;
    bool m_active;
    WorkspaceSignal m_signal;
};

}  // namespace

RailAttentionDot::RailAttentionDot(const QString& help, AttentionPulse& pulse, QWidget* parent)
    : QWidget(parent), m_pulse(&pulse) {
    // The margin of Spacing::xxs on each side matches the offset used in paintEvent, so the dot
    // sits in the middle.
    setFixedSize(kPulseDotSide + 2 * Spacing::xxs, kPulseDotSide + 2 * Spacing::xxs);
    setToolTip(help);
}

void RailAttentionDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::current().palette().warning);
    // Once the pulse object is gone the dot stays fully opaque instead of disappearing.
    p.setOpacity(m_pulse ? m_pulse->opacity() : 1.0);
    p.drawEllipse(QRectF(Spacing::xxs, Spacing::xxs, kPulseDotSide, kPulseDotSide));
}

// The dot asks for pulsing while it is shown and withdraws in hideEvent, so a hidden dot does not
// keep its request open.
void RailAttentionDot::showEvent(QShowEvent*) {
    if (m_pulse)
        m_pulse->setPulsing(this, true);
}

void RailAttentionDot::hideEvent(QHideEvent*) {
    if (m_pulse)
        m_pulse->setPulsing(this, false);
}

SidebarRailMarks::SidebarRailMarks(Open open, QWidget* parent)
    : QScrollArea(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("railMarks"));
    setAccessibleName(QStringLiteral("Workspaces"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long list scrolls by wheel: a bar would take half the rail.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_column = new QWidget(this);
    m_column->setAutoFillBackground(false);
    auto* column = BareBox::columnOf(m_column, Spacing::xs);
    // The stretch stays last in the layout and takes the spare height, which keeps a short column
    // of marks at the top.
    column->addStretch(1);
    setWidget(m_column);
    // The buttons read the palette each time they paint, so a repaint is enough after a theme
    // change.
    followTheme(this, [this] {
        for (QAbstractButton* b : m_buttons)
            b->update();
    });
}

// Uses the same signal as the dot, so the words and the colour agree when both are given the same
// `now`. Still and Ended add nothing to the name.
QString SidebarRailMarks::accessibleText(const Workspace& workspace, const QDateTime& now) {
    const QString name = workspace.displayName();
    switch (WorkspaceRowModel::signal(workspace, now)) {
        case WorkspaceSignal::Attention:
            return name + QStringLiteral(" — needs you");
        case WorkspaceSignal::Failed:
            return name + QStringLiteral(" — failed");
        case WorkspaceSignal::Live:
            return name + QStringLiteral(" — working");
        case WorkspaceSignal::Still:
        case WorkspaceSignal::Ended:
            break;
    }
    return name;
}

void SidebarRailMarks::setWorkspaces(const QList<const Workspace*>& workspaces,
                                     const QString& active, const QDateTime& now) {
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    // Old buttons leave the layout and the screen at once, but are deleted later: a click on one
    // may lead back into this function while its signal is still being delivered.
    for (QAbstractButton* b : m_buttons) {
        column->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    int at = 0;
    for (const Workspace* w : workspaces) {
        auto* mark = new RailMark(*w, w->id == active, WorkspaceRowModel::signal(*w, now),
                                  accessibleText(*w, now), m_column);
        // The id is captured by value because the workspace pointer may not outlive this call.
        connect(mark, &QAbstractButton::clicked, this, [this, id = w->id] {
            if (m_open)
                m_open(id);
        });
        // Inserting at 0, 1, 2 and so on keeps the given order and leaves the stretch behind the
        // last mark.
        column->insertWidget(at++, mark, 0, Qt::AlignHCenter);
        m_buttons << mark;
    }
}

QList<QAbstractButton*> SidebarRailMarks::buttons() const {
    return m_buttons;
}

}  // namespace varnu
