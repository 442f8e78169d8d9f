/*
 * Shows the workspaces as a page with a filter and a button on top, then lens segments and
 * figures, then a scrolling table. New data, another lens and each edit of the filter all lead to
 * refresh(), which stamps the time, builds a short-lived model over the stored data and hands the
 * results to the header and the table. Those two keep what they need and paint it themselves,
 * without child widgets for segments, cards or rows. Clicks come back the other way: a segment
 * sets the lens, and a row press leaves the page as a signal with the workspace's id. The table
 * still reads workspaces through its rows when it paints, so a change of the data must be followed
 * by a refresh.
 */
#include "app/ui/OverviewDashboard.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ui/WorkspaceRow.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/VarnuFormat.h"
#include "design/WorkspaceSignal.h"
#include "platform/Symbols.h"

namespace varnu {
namespace {

constexpr int kPageMargin = 24;
constexpr int kTopBarHeight = 56;
constexpr int kSegmentHeight = 30;
constexpr int kCardHeight = 96;
constexpr int kCardGap = 12;
constexpr int kPanelHeaderHeight = 40;
// The four fixed columns take 170 + 120 + 130 + 110 = 530 pixels; the name column gets the rest of
// the table's width.
constexpr int kHostWidth = 170;
constexpr int kCliWidth = 120;
constexpr int kBranchWidth = 130;
constexpr int kStatusWidth = 110;
constexpr int kCellPadding = 14;
constexpr qreal kCardRadius = 12;
constexpr int kFilterMinWidth = 220;
constexpr int kFilterMaxWidth = 300;
constexpr int kButtonWidth = 196;

// Replaces the colour's alpha and does not multiply it, so a caller that wants to weaken a
// translucent colour has to scale the old alpha itself. The clamp keeps the value in the range
// setAlphaF accepts.
QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// The row wash of the table, leading edge to trailing edge.
void paintRowWash(QPainter& p, const QRectF& r, WorkspaceSignal signal, const Palette& palette) {
    QLinearGradient g(r.topLeft(), r.topRight());
    // Sets a wash that is strongest at the leading edge and fades quickly. With a base of 0.30 the
    // alpha is 0.30 at the left, about 0.115 just past the middle and 0.075 at the right.
    auto three = [&g](const QColor& c, qreal base) {
        g.setColorAt(0, withAlpha(c, base));
        g.setColorAt(0.52, withAlpha(c, base / 2.6));
        g.setColorAt(1, withAlpha(c, base / 4));
    };
    // The hover colour brings its own alpha from the theme. It is read first, because withAlpha
    // would otherwise overwrite it, and the two quiet signals use fractions of it.
    const qreal hover = palette.surfaceHover.alphaF();
    switch (signal) {
        case WorkspaceSignal::Attention:
            three(palette.warning, 0.30);
            break;
        case WorkspaceSignal::Failed:
            three(palette.danger, 0.24);
            break;
        case WorkspaceSignal::Live:
            three(palette.success, 0.17);
            break;
        case WorkspaceSignal::Still:
            g.setColorAt(0, withAlpha(palette.surfaceHover, hover));
            g.setColorAt(1, withAlpha(palette.surfaceHover, hover * 0.35));
            break;
        case WorkspaceSignal::Ended:
            // Ended is three quarters of Still at both ends: 0.75 against 1 at the left, and 0.35
            // * 0.75 = 0.2625 at the right.
            g.setColorAt(0, withAlpha(palette.surfaceHover, hover * 0.75));
            g.setColorAt(1, withAlpha(palette.surfaceHover, hover * 0.2625));
            break;
    }
    p.fillRect(r, g);
}

}  // namespace

// The lens segments and the four cards above the table, painted in one widget.
class OverviewHeader : public QWidget {
public:
    explicit OverviewHeader(OverviewDashboard* dashboard)
        : QWidget(dashboard), dashboard_(dashboard) {
        setObjectName(QStringLiteral("overviewHeader"));
        // The parts stack up to 30 + 16 + 96 + 20 + 40 = 202 pixels. paintEvent uses the same gaps
        // of 16 and 20 to place the cards and the panel heading, so a change here has to be made
        // there too.
        setFixedHeight(kSegmentHeight + 16 + kCardHeight + 20 + kPanelHeaderHeight);
        setCursor(Qt::PointingHandCursor);
    }
    // Copies what the painting needs, since the model passed in lives only as long as the refresh.
    // The filter text has an effect only through `rowCount`: the segment counts are asked for by
    // lens alone, so they hold still while someone types.
    void set(const OverviewModel& model, qsizetype rowCount, OverviewModel::Lens lens) {
        cards_ = model.statCards();
        counts_.clear();
        for (OverviewModel::Lens l : OverviewModel::lenses())
            counts_ << model.count(l);
        subtitle_ = model.panelSubtitle(rowCount);
        anyLive_ = !model.live().isEmpty();
        lens_ = lens;
        update();
    }
    // Gives the place of a segment both to the painting and to the click test, so the two cannot
    // drift apart. Segments start 3 pixels inside the track and have gaps of 2: after widths of 90
    // and 80, the third starts at 24 + 3 + 92 + 82 = 201.
    QRect segmentRect(int i) const {
        const QFontMetricsF fm(VarnuFont::font(VarnuFont::Face::Medium, 12.5));
        int x = kPageMargin + 3;
        for (int k = 0; k < i; ++k)
            x += segmentWidth(k, fm) + 2;
        return QRect(x, 3, segmentWidth(i, fm), kSegmentHeight - 6);
    }

protected:
    int segmentWidth(int i, const QFontMetricsF& fm) const {
        const OverviewModel::Lens lens = OverviewModel::lenses()[i];
        // The 40 extra pixels are 10 before the label, 4 between label and count, and 26 for the
        // count and the space after it. A label 50 wide gives a segment of 90 with its count
        // starting at 64. The label must be measured in the font that paintEvent draws it with.
        return int(fm.horizontalAdvance(OverviewModel::lensLabel(lens)) + 40);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        const QList<OverviewModel::Lens> lenses = OverviewModel::lenses();
        // Lens segments.
        const QRect last = segmentRect(int(lenses.size()) - 1);
        // The track is measured back from the last segment, so it grows with the labels. This
        // needs at least one lens in the list.
        const QRectF track(kPageMargin, 0, last.right() + 3 - kPageMargin, kSegmentHeight);
        Shapes::fill(p, track, 9, palette.bgQuiet);
        Shapes::strokeInside(p, track, 9, palette.border);
        for (int i = 0; i < lenses.size(); ++i) {
            const QRect r = segmentRect(i);
            const bool selected = lenses[i] == lens_;
            if (selected) {
                Shapes::fill(p, r, 6, palette.bgElev);
                Shapes::strokeInside(p, r, 6, palette.border);
            }
            const QFont f = VarnuFont::font(VarnuFont::Face::Medium, 12.5);
            const QString label = OverviewModel::lensLabel(lenses[i]);
            // Until set() has run there are no counts, and the segment shows its label alone.
            const QString count = i < counts_.size() ? QString::number(counts_[i]) : QString();
            const qreal lw = QFontMetricsF(f).horizontalAdvance(label);
            p.setFont(f);
            p.setPen(selected ? palette.text : palette.textMid);
            p.drawText(QRectF(r.left() + 10, r.top(), lw + 1, r.height()), Qt::AlignVCenter, label);
            p.setFont(VarnuFont::monospace(11));
            p.setPen(selected ? palette.textMid : palette.textFaint);
            p.drawText(QRectF(r.left() + 14 + lw, r.top(), r.width(), r.height()), Qt::AlignVCenter,
                       count);
        }
        // Cards.
        const int top = kSegmentHeight + 16;
        // The width is divided for four cards with three gaps. At a width of 1000 each card gets
        // (1000 - 48 - 36) / 4 = 229, so they start at 24, 265, 506 and 747, and the last ends at
        // 976, one page margin from the edge.
        const qreal w = (width() - 2 * kPageMargin - 3 * kCardGap) / 4.0;
        for (int i = 0; i < cards_.size(); ++i) {
            const OverviewModel::StatCard& c = cards_[i];
            const QRectF r(kPageMargin + i * (w + kCardGap), top, w, kCardHeight);
            Shapes::shadow(p, r, kCardRadius, Shadow::card(Theme::current().isDark()));
            if (c.hero) {
                QLinearGradient g(r.topLeft(), r.bottomRight());
                g.setColorAt(0, withAlpha(palette.accent, 0.16));
                g.setColorAt(1, palette.bgElev);
                // The gradient begins almost transparent, so the opaque card colour goes under it
                // first; without that the card's shadow would show through.
                Shapes::fill(p, r, kCardRadius, palette.bgElev);
                Shapes::fill(p, r, kCardRadius, g);
            } else {
                Shapes::fill(p, r, kCardRadius, palette.bgElev);
            }
            Shapes::strokeInside(p, r, kCardRadius, palette.hairline);
            p.setPen(palette.textDim);
            p.setFont(VarnuFont::font(VarnuFont::Face::Medium, 11.5));
            p.drawText(r.adjusted(14, 12, -14, 0), Qt::AlignTop | Qt::AlignLeft, c.label);
            const QFont big = VarnuFont::font(VarnuFont::Face::SemiBold, 26);
            p.setFont(big);
            p.setPen(palette.text);
            // The label takes the first 30 pixels and the line below takes the last 28, which
            // leaves the figure a band of 96 - 58 = 38.
            const QRectF valueRect = r.adjusted(14, 30, -14, -28);
            p.drawText(valueRect, Qt::AlignVCenter | Qt::AlignLeft, c.value);
            if (c.of) {
                // The second figure starts 6 pixels after the first, so the width has to be
                // measured in the large font and not in the one set next. Moving only the top edge
                // by 4 lowers the centred text by 2.
                const qreal vw = QFontMetricsF(big).horizontalAdvance(c.value);
                p.setFont(VarnuFont::font(VarnuFont::Face::Regular, 14));
                p.setPen(palette.textFaint);
                p.drawText(valueRect.adjusted(vw + 6, 4, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           QStringLiteral("/ ") + *c.of);
            }
            qreal subX = r.left() + 14;
            if (c.showDot) {
                p.setPen(Qt::NoPen);
                p.setBrush(palette.success);
                p.drawEllipse(QRectF(subX, r.bottom() - 20, 6, 6));
                // The dot is 6 wide with a gap of 6, and the text after it loses the same 12
                // pixels. On a card of 229 the line has 201 pixels without a dot and 189 with one
                // before it is cut short.
                subX += 12;
            }
            const QFont subFont = VarnuFont::font(VarnuFont::Face::Regular, 11.5);
            p.setFont(subFont);
            p.setPen(palette.textDim);
            const QRectF subRect(subX, r.bottom() - 28, r.right() - 14 - subX, 20);
            p.drawText(subRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(subFont).elidedText(c.sub, Qt::ElideRight, subRect.width()));
        }
        // Panel header.
        const int panelTop = top + kCardHeight + 20;
        const QFont title = VarnuFont::font(VarnuFont::Face::SemiBold, 14);
        p.setFont(title);
        p.setPen(palette.text);
        const QString heading = QStringLiteral("Workspaces");
        const qreal tw = QFontMetricsF(title).horizontalAdvance(heading);
        p.drawText(QRectF(kPageMargin, panelTop, tw + 2, kPanelHeaderHeight), Qt::AlignVCenter,
                   heading);
        qreal x = kPageMargin + tw + 8;
        // This looks at the live workspaces of the whole model and not at the rows on show, so the
        // dot can stay lit above a table that the filter has emptied.
        if (anyLive_) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette.success);
            p.drawEllipse(QRectF(x, panelTop + kPanelHeaderHeight / 2.0 - 3, 6, 6));
            x += 12;
        }
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, 12));
        p.setPen(palette.textDim);
        p.drawText(QRectF(x, panelTop, width() - x, kPanelHeaderHeight), Qt::AlignVCenter,
                   subtitle_);
    }

    void mousePressEvent(QMouseEvent* e) override {
        // The loop needs no early exit: the segments are 2 pixels apart, so a point lies in one at
        // most. Presses on the cards, the gaps or the heading match nothing. Setting the lens
        // leads back to set(), which repaints the header with the new selection.
        for (int i = 0; i < OverviewModel::lenses().size(); ++i) {
            if (segmentRect(i).contains(e->position().toPoint()))
                dashboard_->setLens(OverviewModel::lenses()[i]);
        }
    }

private:
    // Also the parent widget. The header calls it directly instead of emitting a signal, which is
    // why the class needs no Q_OBJECT.
    OverviewDashboard* dashboard_;
    QList<OverviewModel::StatCard> cards_;
    QList<int> counts_;
    QString subtitle_;
    bool anyLive_ = false;
    OverviewModel::Lens lens_ = OverviewModel::Lens::all;
};

namespace {

// The gradient "New workspace" button with its shortcut hint.
class GradientButton : public QAbstractButton {
public:
    explicit GradientButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("overviewNewWorkspace"));
        setText(QStringLiteral("New workspace"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // The size is fixed because the painting places the symbol, the title and the hint by
        // fixed offsets. A longer title would run into the hint, so the width must grow with it.
        setFixedSize(kButtonWidth, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, palette.accent);
        g.setColorAt(1, palette.accent.lighter(115));
        Shapes::fill(p, rect(), 8, g);
        Symbols::paint(p, QRectF(10, 9, 14, 14), QStringLiteral("plus"), palette.onAccent);
        p.setPen(palette.onAccent);
        p.setFont(VarnuFont::font(VarnuFont::Face::SemiBold, 12.5));
        // The title starts at 28: the margin of 10, the symbol's 14 and a gap of 4.
        p.drawText(QRect(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setFont(VarnuFont::monospace(10.5));
        p.setPen(withAlpha(palette.onAccent, 0.75));
        // The hint is only painted. This class registers no shortcut, so the text has to be kept
        // equal to the key that is bound elsewhere.
        p.drawText(rect().adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QStringLiteral("Ctrl+N"));
    }
};

}  // namespace

OverviewDashboard::OverviewDashboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview"));
    setAccessibleName(QStringLiteral("Dashboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(kPageMargin, 0, kPageMargin, 0);
    auto* title = new QLabel(QStringLiteral("Workspaces"), top);
    title->setObjectName(QStringLiteral("overviewTitle"));
    title->setFont(VarnuFont::font(VarnuFont::Face::SemiBold, 17));
    row->addWidget(title);
    row->addStretch(1);
    filter_ = new QLineEdit(top);
    filter_->setObjectName(QStringLiteral("overviewFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter workspaces…"));
    filter_->setAccessibleName(QStringLiteral("Filter workspaces"));
    filter_->setMinimumWidth(kFilterMinWidth);
    filter_->setMaximumWidth(kFilterMaxWidth);
    filter_->setFixedHeight(30);
    // The slot takes no text and refresh() reads the field itself, so typing, a new lens and new
    // data all go through the same path with the current filter.
    connect(filter_, &QLineEdit::textChanged, this, &OverviewDashboard::refresh);
    row->addWidget(filter_);
    auto* button = new GradientButton(top);
    connect(button, &QAbstractButton::clicked, this, &OverviewDashboard::newWorkspaceRequested);
    row->addWidget(button);
    column->addWidget(top);
    column->addSpacing(12);

    // refresh() uses the filter, the header and the table without testing them, so all three have
    // to exist before anything in this constructor sets it off.
    header_ = new OverviewHeader(this);
    column->addWidget(header_);
    table_ = new OverviewTable(this);
    // The press is passed on as this page's own signal; what opening a workspace means is left to
    // whoever listens.
    connect(table_, &OverviewTable::rowPressed, this, &OverviewDashboard::workspaceChosen);
    auto* tableRow = new QHBoxLayout;
    tableRow->setContentsMargins(kPageMargin, 0, kPageMargin, kPageMargin);
    tableRow->addWidget(table_);
    // The table has the only stretch in the column, so it takes all the height the top bar and the
    // header leave.
    column->addLayout(tableRow, 1);
    // The header, the table and the button read the theme as they paint. The title label and the
    // filter field are ordinary Qt widgets, so they get the theme's colours from this palette,
    // which child widgets inherit.
    connect(&Theme::current(), &Theme::changed, this, [this] {
        const Palette& palette = Theme::current().palette();
        QPalette pal = this->palette();
        pal.setColor(QPalette::WindowText, palette.text);
        pal.setColor(QPalette::Text, palette.text);
        pal.setColor(QPalette::Base, palette.bgQuiet);
        pal.setColor(QPalette::PlaceholderText, palette.textFaint);
        setPalette(pal);
        update();
    });
    // Runs the handler above once, so the colours are right before the first theme change. The
    // signal belongs to the shared theme, so other listeners connected to it run as well.
    Q_EMIT Theme::current().changed();
    refresh();
}

// The model holds pointers to data_ and copies neither list, which makes it cheap to build for
// each refresh. It must not be kept past a change of data_.
OverviewModel OverviewDashboard::model() const {
    return OverviewModel{&data_.workspaces, &data_.hosts, data_.hasLoadedWorkspaces, now_};
}

void OverviewDashboard::setData(const NavigationData& data) {
    data_ = data;
    // The rows the table holds were made from the previous data, so they are replaced at once,
    // before control returns to the event loop and the table can paint.
    refresh();
}

void OverviewDashboard::setLens(OverviewModel::Lens lens) {
    lens_ = lens;
    refresh();
}

void OverviewDashboard::refresh() {
    // The time is taken before model() copies it, so the rows, the cards and the table share one
    // instant. Anything that depends on it moves on only with the next refresh.
    now_ = QDateTime::currentDateTimeUtc();
    const OverviewModel m = model();
    QList<OverviewModel::Row> rows = m.rows(lens_, filter_->text());
    // The header reads the number of rows first, because the next line moves the list away and
    // leaves nothing dependable to count.
    header_->set(m, rows.size(), lens_);
    table_->setRows(std::move(rows), m, m.emptyTable());
}

void OverviewDashboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bg);
    // The line is the lowest pixel row of the 56 pixel top bar, at y = 55. The bar is a plain
    // widget that fills no background, so what is painted here shows through it.
    p.fillRect(QRect(0, kTopBarHeight - 1, width(), 1), palette.hairline);
}

OverviewTable::OverviewTable(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("overviewTable"));
    setAccessibleName(QStringLiteral("Workspaces"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on a simple hover.
    viewport()->setMouseTracking(true);
}

void OverviewTable::setRows(QList<OverviewModel::Row> rows, const OverviewModel& model,
                            QString emptyText) {
    rows_ = std::move(rows);
    // hostStatus_ runs parallel to rows_: entry i belongs to row i. Both are replaced here
    // together, and painting indexes one with the other's position, so they must keep the same
    // length.
    hostStatus_.clear();
    hostStatus_.reserve(rows_.size());
    // Host statuses are looked up once per refresh through a map, not per painted row.
    QHash<QString, QString> statuses;
    if (model.hosts) {
        for (const AgentHost& h : *model.hosts) {
            // If an id occurs twice the first host wins; a plain insert would let the later one
            // overwrite it.
            if (!statuses.contains(h.id))
                statuses.insert(h.id, h.status);
        }
    }
    for (const OverviewModel::Row& r : rows_) {
        auto it = statuses.constFind(r.workspace->agentHostId);
        // A row whose host is not in the list, or any row when there is no list at all, gets an
        // empty optional. That keeps an unknown host apart from one whose status is an empty
        // string.
        hostStatus_ << (it == statuses.constEnd() ? std::nullopt : std::optional<QString>(*it));
    }
    empty_ = std::move(emptyText);
    now_ = model.now;
    // The new range comes before the repaint. When the list gets shorter the scroll bar pulls its
    // value back into the range, so painting does not start past the last row.
    updateScroll();
    viewport()->update();
}

// Content that fits gives a range of 0 and no scrolling. With a header of 30 and rows of 50, for
// example, 20 rows make 1030 pixels, and a viewport of 400 can scroll by 630. Sideways the range
// is only what the viewport lacks of kMinWidth.
void OverviewTable::updateScroll() {
    const int content = kHeaderHeight + int(rows_.size()) * kRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, kMinWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void OverviewTable::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Both ranges depend on the viewport's size, so a taller window must shorten the vertical one
    // or the table could stay scrolled past its end.
    updateScroll();
}

void OverviewTable::scrollContentsBy(int, int) {
    // Everything is repainted instead of shifting the pixels, because the column titles stay in
    // place while the rows move under them.
    viewport()->update();
}

// Turns a point in the viewport into a row index, or -1. With a header of 30, rows of 50 and a
// scroll of 120, a point at y = 100 gives 100 + 120 - 30 = 190 and so row 3. The horizontal
// position does not count, as a row spans the full width.
qsizetype OverviewTable::rowAt(const QPoint& pos) const {
    const int y = pos.y() + verticalScrollBar()->value() - kHeaderHeight;
    // The raw position is tested as well, because scrolled rows lie hidden under the column titles
    // and a press there must not pick one.
    if (pos.y() < kHeaderHeight || y < 0)
        return -1;
    const qsizetype i = y / kRowHeight;
    return i < rows_.size() ? i : -1;
}

void OverviewTable::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    // Below kMinWidth the columns stop shrinking and the table is drawn wider than the viewport,
    // shifted left by the horizontal scroll.
    const int width = std::max(kMinWidth, viewport()->width());
    const int dx = -horizontalScrollBar()->value();
    Shapes::fill(p, QRectF(viewport()->rect()), 10, palette.bgElev);

    const int nameWidth = width - kHostWidth - kCliWidth - kBranchWidth - kStatusWidth;
    // At a width of 1000 the name column gets 470 and the others start at 470, 640, 760 and 890;
    // the last is 110 wide and ends at 1000. Rows and titles both use these arrays, which keeps
    // them in line.
    const int colX[] = {0, nameWidth, nameWidth + kHostWidth, nameWidth + kHostWidth + kCliWidth,
                        nameWidth + kHostWidth + kCliWidth + kBranchWidth};
    const int colW[] = {nameWidth, kHostWidth, kCliWidth, kBranchWidth, kStatusWidth};

    // There is no early return: the row loop below simply does nothing, and the column titles are
    // still drawn above the text.
    if (rows_.isEmpty()) {
        p.setPen(palette.textDim);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, 13));
        p.drawText(viewport()->rect().adjusted(0, kHeaderHeight, 0, 0), Qt::AlignCenter, empty_);
    }

    const int scroll = verticalScrollBar()->value();
    // Only rows that can be seen are painted, so the cost does not grow with the list. With rows
    // of 50, a scroll of 120 and a viewport of 400, this gives rows 2 to 10. The header's height
    // is left out of the sum, which may add a row below the edge but does not miss one.
    const qsizetype first = std::max(0, scroll / kRowHeight);
    const qsizetype last =
        std::min<qsizetype>(rows_.size(), (scroll + viewport()->height()) / kRowHeight + 1);
    for (qsizetype i = first; i < last; ++i) {
        const OverviewModel::Row& row = rows_[i];
        const Workspace& w = *row.workspace;
        const QRect r(dx, kHeaderHeight + int(i) * kRowHeight - scroll, width, kRowHeight);
        // The wash covers the whole row, so it has to come before the stripe, the dividing line
        // and the text.
        paintRowWash(p, r, row.signal, palette);
        if (row.signal == WorkspaceSignal::Attention || row.signal == WorkspaceSignal::Failed) {
            Shapes::fill(
                p, QRectF(r.left() + 1, r.top() + 8, 2.5, r.height() - 16), 2,
                row.signal == WorkspaceSignal::Attention ? palette.warning : palette.danger);
        }
        // QRect::bottom() is the last pixel row inside the rectangle, so the line belongs to this
        // row and the next row's wash does not cover it.
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), palette.hairline);

        // Name.
        const int nx = r.left() + colX[0] + kCellPadding;
        WorkspaceRow::paintAgentMark(p, QRectF(nx, r.center().y() - 8, 16, 16), w.cliAgent,
                                     palette);
        const QFont nameFont = VarnuFont::font(VarnuFont::Face::Medium, 13);
        const int textX = nx + 26;
        // The last 20 pixels are kept free for the lock, which needs 5 + 11 = 16 after the name.
        // With a name column of 470 the text gets 470 - 14 - 26 - 20 = 410.
        const int textW = colW[0] - kCellPadding - 26 - 20;
        p.setFont(nameFont);
        p.setPen(palette.text);
        const QString name =
            QFontMetricsF(nameFont).elidedText(w.displayName(), Qt::ElideRight, textW);
        p.drawText(QRect(textX, r.top() + 10, textW, 20), Qt::AlignVCenter | Qt::AlignLeft, name);
        if (w.e2eEnabled) {
            // Measures the name as shown, after any shortening, so the lock follows the visible
            // text and stays inside the column.
            const qreal nw = QFontMetricsF(nameFont).horizontalAdvance(name);
            Symbols::paint(p, QRectF(textX + nw + 5, r.top() + 14, 11, 11),
                           QStringLiteral("lock.fill"), palette.textFaint);
        }
        p.setFont(VarnuFont::monospace(10.5));
        p.setPen(palette.textDim);
        p.drawText(QRect(textX, r.top() + 30, textW, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(VarnuFormat::pathTail(w.path), Qt::ElideRight,
                                                      textW));

        // Host.
        const int hx = r.left() + colX[1];
        p.setPen(Qt::NoPen);
        // An empty optional reaches this call for a host that was not found, so the choice of a
        // colour for an unknown host lies with hostDot.
        p.setBrush(VarnuFormat::hostDot(hostStatus_[i]));
        p.drawEllipse(QRectF(hx, r.top() + 17, 6, 6));
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, 12.5);
        p.setFont(small);
        p.setPen(palette.textMid);
        // The text starts 12 pixels in, after the dot, and is 154 wide, so it ends 4 pixels before
        // the next column.
        p.drawText(
            QRect(hx + 12, r.top() + 10, colW[1] - 16, 20), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(small).elidedText(w.agentHostHostname, Qt::ElideRight, colW[1] - 16));
        p.setFont(VarnuFont::monospace(10.5));
        p.setPen(palette.textDim);
        p.drawText(QRect(hx + 12, r.top() + 30, colW[1] - 16, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   w.mode);

        // CLI and branch.
        p.setFont(VarnuFont::monospace(11.5));
        p.setPen(palette.textMid);
        p.drawText(QRect(r.left() + colX[2], r.top(), colW[2] - 8, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(w.cliAgent, Qt::ElideRight, colW[2] - 8));
        // The dash stands in only for a missing branch; a branch that is present but empty is
        // drawn as it is.
        p.drawText(QRect(r.left() + colX[3], r.top(), colW[3] - 8, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(w.branch.value_or(QStringLiteral("—")),
                                                      Qt::ElideRight, colW[3] - 8));

        // Status pill.
        const QString pill = WorkspaceSignals::pillLabel(row.signal);
        const QFont pillFont = VarnuFont::font(VarnuFont::Face::Medium, 11);
        // The pill is as wide as its label plus 9 pixels on each side, and does not fill the
        // column. The same tone serves at 0.14 for the ground and in full for the text.
        const qreal pw = QFontMetricsF(pillFont).horizontalAdvance(pill) + 18;
        const QRectF pillRect(r.left() + colX[4], r.center().y() - 10, pw, 20);
        const QColor tone = WorkspaceSignals::pillColor(row.signal, palette);
        Shapes::fillCapsule(p, pillRect, withAlpha(tone, 0.14));
        p.setFont(pillFont);
        p.setPen(tone);
        p.drawText(pillRect, Qt::AlignCenter, pill);
    }

    // Header row, drawn last so it stays on top.
    p.fillRect(QRect(dx, 0, width, kHeaderHeight), palette.bgElev);
    p.fillRect(QRect(dx, kHeaderHeight - 1, width, 1), palette.hairline);
    const char* titles[] = {"NAME", "HOST", "CLI", "BRANCH", "STATUS"};
    QFont hf = VarnuFont::font(VarnuFont::Face::Medium, 10.5);
    hf.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(hf);
    p.setPen(palette.textFaint);
    for (int c = 0; c < 5; ++c) {
        // Only the first title is padded, because the names in the rows are too; the other cells
        // begin right at their column's edge. The shift by dx moves the titles sideways with the
        // rows, while the vertical scroll leaves them alone.
        const int x = dx + colX[c] + (c == 0 ? kCellPadding : 0);
        p.drawText(QRect(x, 0, colW[c], kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(titles[c]));
    }
}

void OverviewTable::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const qsizetype i = rowAt(e->position().toPoint());
    // The id is sent and not the index, since an index means something only for the current lens
    // and filter.
    if (i >= 0)
        Q_EMIT rowPressed(rows_[i].workspace->id);
}

void OverviewTable::mouseMoveEvent(QMouseEvent* e) {
    // Uses the same test as a press, so the hand appears exactly where a click would pick a row.
    viewport()->setCursor(rowAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
}

}  // namespace varnu
