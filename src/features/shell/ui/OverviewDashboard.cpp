/*
 * Lays out the dashboard page and paints its table of workspaces. New data, a change of lens and
 * each edit of the filter all lead to `refresh`, which builds a model over the stored data and
 * fills the lens counts, the cards, the subtitle and the table from it. The table paints its rows
 * itself and compares the looks of the rows in view with the last ones, so that a reload repaints
 * only what changed. A press on a row travels back as the workspace's id through rowPressed and
 * workspaceChosen. The rows point into the workspace records, so the data must stay alive while
 * the table shows them.
 */
#include "features/shell/ui/OverviewDashboard.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/VarnuFormat.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/BareBox.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuGradientButton.h"
#include "design/ui/VarnuPanel.h"
#include "design/ui/VarnuSearchField.h"
#include "design/ui/VarnuSegment.h"
#include "design/ui/VarnuStatCard.h"
#include "features/shell/ui/WorkspaceRow.h"
#include "platform/ui/Symbols.h"
#include "state/NavigationFeed.h"

namespace varnu {
namespace {

constexpr int kTopBarHeight = 64;
constexpr int kHostWidth = 170;
constexpr int kCliWidth = 120;
constexpr int kBranchWidth = 130;
constexpr int kStatusWidth = 110;
constexpr int kCellPadding = 14;
constexpr int kFilterMinWidth = 220;
constexpr int kFilterMaxWidth = 300;
constexpr qreal kTopBarAlpha = 0.78;
constexpr int kHairline = 1;
constexpr int kBodyTop = 14;
constexpr qreal kPanelTitlePoints = 14;
constexpr int kLiveDotBox = 10;
constexpr qreal kLiveDotSide = 6;

// The table's cells.
constexpr qreal kFlagX = 1;  // the attention or failure rule at a row's leading edge
constexpr qreal kFlagWidth = 2.5;
constexpr qreal kFlagRadius = 2;
constexpr qreal kMarkSide = 16;
constexpr int kNameIndent = 26;  // from the mark's leading edge to the name
constexpr int kFirstLineTop = 10;
constexpr int kFirstLineHeight = 20;
constexpr int kSecondLineTop = 30;
constexpr int kSecondLineHeight = 16;
constexpr qreal kLockGap = 5;
constexpr qreal kLockTop = 14;
constexpr qreal kLockSide = 11;
constexpr qreal kDetailPoints = 10.5;
constexpr qreal kHostDotTop = 17;
constexpr qreal kHostDotSide = 6;
constexpr qreal kHostPoints = 12.5;
constexpr qreal kCodePoints = 11.5;
constexpr qreal kPillPadding = 18;
constexpr qreal kPillHeight = 20;
constexpr qreal kPillAlpha = 0.14;
constexpr qreal kColumnTitlePoints = 10.5;
constexpr qreal kColumnTitleTracking = 0.6;

// The row wash: a signal's tone at its leading opacity, fading through the middle stop to
// the trailing edge; quiet rows fade the hover fill instead.
constexpr qreal kWashMiddleStop = 0.52;
// Divisors of the leading opacity: an attention row starts at 0.30, has about 0.115 at the middle
// stop and ends at 0.075.
constexpr qreal kWashMiddleFade = 2.6;
constexpr qreal kWashEndFade = 4;
constexpr qreal kAttentionWash = 0.30;
constexpr qreal kFailedWash = 0.24;
constexpr qreal kLiveWash = 0.17;
constexpr qreal kStillWashEnd = 0.35;
constexpr qreal kEndedWashStart = 0.75;
// 0.75 times 0.35, so an ended row's wash is a still row's at three quarters of its strength from
// edge to edge.
constexpr qreal kEndedWashEnd = 0.2625;

// The row wash of the table, leading edge to trailing edge.
void paintRowWash(QPainter& p, const QRectF& r, WorkspaceSignal signal, const Palette& palette) {
    // The gradient spans the row's rectangle, not the viewport, so it moves with the row when the
    // table scrolls sideways.
    QLinearGradient g(r.topLeft(), r.topRight());
    auto three = [&g](const QColor& c, qreal base) {
        g.setColorAt(0, withAlpha(c, base));
        g.setColorAt(kWashMiddleStop, withAlpha(c, base / kWashMiddleFade));
        g.setColorAt(1, withAlpha(c, base / kWashEndFade));
    };
    // Quiet rows take their opacity from the hover fill's own alpha, so they stay in proportion to
    // it in whichever theme is current.
    const qreal hover = palette.surfaceHover.alphaF();
    switch (signal) {
        case WorkspaceSignal::Attention:
            three(palette.warning, kAttentionWash);
            break;
        case WorkspaceSignal::Failed:
            three(palette.danger, kFailedWash);
            break;
        case WorkspaceSignal::Live:
            three(palette.success, kLiveWash);
            break;
        case WorkspaceSignal::Still:
            g.setColorAt(0, withAlpha(palette.surfaceHover, hover));
            g.setColorAt(1, withAlpha(palette.surfaceHover, hover * kStillWashEnd));
            break;
        case WorkspaceSignal::Ended:
            g.setColorAt(0, withAlpha(palette.surfaceHover, hover * kEndedWashStart));
            g.setColorAt(1, withAlpha(palette.surfaceHover, hover * kEndedWashEnd));
            break;
    }
    p.fillRect(r, g);
}

}  // namespace

namespace {

// The small green dot after the panel title while something is live.
class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(kLiveDotBox, kLiveDotBox);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentPalette().success);
        // (10 - 6) / 2 leaves 2 pixels on each side, which centres the dot in its box.
        const qreal inset = (kLiveDotBox - kLiveDotSide) / 2;
        p.drawEllipse(QRectF(inset, inset, kLiveDotSide, kLiveDotSide));
    }
};

}  // namespace

// Builds the page from top to bottom: a fixed top bar, then a scrolling body with the lens
// buttons, the cards and the table's panel. The cards' row stays empty here; the refresh at the
// end makes the cards.
OverviewDashboard::OverviewDashboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview"));
    setAccessibleName(QStringLiteral("Dashboard"));
    followTheme(this);
    auto* column = BareBox::columnOf(this, 0);

    auto* top = new QWidget(this);
    top->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(Spacing::section, 0, Spacing::section, 0);
    row->setSpacing(Spacing::l);
    auto* title = new ThemedLabel(QStringLiteral("Workspaces"),
                                  VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                                  Role::Text, top);
    title->setObjectName(QStringLiteral("overviewTitle"));
    row->addWidget(title);
    row->addStretch(1);
    m_search = new VarnuSearchField(QStringLiteral("Filter workspaces…"), top);
    m_search->setObjectName(QStringLiteral("overviewFilter"));
    m_search->setMinimumWidth(kFilterMinWidth);
    m_search->setMaximumWidth(kFilterMaxWidth);
    m_search->lineEdit()->setAccessibleName(QStringLiteral("Filter workspaces"));
    // Each edit of the text runs a whole refresh, which reads the filter from the field itself.
    connect(m_search, &VarnuSearchField::textChanged, this, &OverviewDashboard::refresh);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_search, 1, Qt::AlignVCenter);
    auto* button =
        new VarnuGradientButton(QStringLiteral("New workspace"), QStringLiteral("Ctrl+Shift+N"),
                                QStringLiteral("plus"), top);
    button->setObjectName(QStringLiteral("overviewNewWorkspace"));
    button->setAccessibleName(QStringLiteral("New workspace"));
    connect(button, &QAbstractButton::clicked, this, &OverviewDashboard::newWorkspaceRequested);
    row->addWidget(button, 0, Qt::AlignVCenter);
    column->addWidget(top);

    // Under the top bar the page scrolls as a whole when the window is too short for it, so
    // no part is squeezed below the room it needs to show its text (the cards, the table's
    // first rows): bands above the page can take a good part of a small window.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("overviewScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's size instead of keeping its own, which lets the panel below
    // take up spare height.
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(scroller);
    auto* bodyWidget = new QWidget;
    bodyWidget->setObjectName(QStringLiteral("overviewBody"));
    // Only ever as wide as the page: the cards share what there is, the table scrolls sideways.
    bodyWidget->setMinimumWidth(1);
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(Spacing::section, kBodyTop, Spacing::section, Spacing::section);
    body->setSpacing(Spacing::xl);
    QList<VarnuSegment::Option> options;
    // A lens travels through the buttons as its integer value, which is also its index in
    // `m_lensCounts`; the activated handler below casts it back.
    for (OverviewModel::Lens lens : OverviewModel::lenses())
        options << VarnuSegment::Option{int(lens), OverviewModel::lensLabel(lens)};
    // The callback reads the stored counts and computes nothing, as it can run at every layout or
    // paint. A value outside the array gives no count.
    m_lenses = new VarnuSegment(
        options, int(m_lens),
        [this](const QVariant& value) -> std::optional<qint64> {
            const int lens = value.toInt();
            if (lens < 0 || lens >= int(m_lensCounts.size()))
                return std::nullopt;
            return m_lensCounts[std::size_t(lens)];
        },
        this);
    m_lenses->setObjectName(QStringLiteral("overviewLenses"));
    connect(m_lenses, &VarnuSegment::activated, this,
            [this](const QVariant& value) { setLens(OverviewModel::Lens(value.toInt())); });
    auto* lensRow = new QHBoxLayout;
    lensRow->addWidget(m_lenses);
    lensRow->addStretch(1);
    body->addLayout(lensRow);

    m_cardsRow = new QHBoxLayout;
    m_cardsRow->setSpacing(Spacing::l);
    body->addLayout(m_cardsRow);

    auto* header = new QWidget(this);
    auto* headerRow = BareBox::rowOf(header, Spacing::s);
    headerRow->addWidget(new ThemedLabel(
        QStringLiteral("Workspaces"), VarnuFont::font(VarnuFont::Face::SemiBold, kPanelTitlePoints),
        Role::Text, header));
    m_liveDot = new LiveDot(header);
    headerRow->addWidget(m_liveDot);
    m_subtitle = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                 Role::TextDim, header);
    m_subtitle->setObjectName(QStringLiteral("overviewSubtitle"));
    headerRow->addWidget(m_subtitle);
    headerRow->addStretch(1);
    m_table = new OverviewTable(this);
    connect(m_table, &OverviewTable::rowPressed, this, &OverviewDashboard::workspaceChosen);
    auto* panel = new VarnuPanel(header, m_table, this);
    // The panel alone has a stretch, so it gets the height the lens buttons and cards leave over.
    body->addWidget(panel, 1);
    scroller->setWidget(bodyWidget);
    // setWidget turns the body's background on; the page's own must show through.
    bodyWidget->setAutoFillBackground(false);
    column->addWidget(scroller, 1);
    // Has to come last: refresh uses the search field, the lens buttons, the cards' row, the dot,
    // the subtitle and the table.
    refresh();
}

QLineEdit* OverviewDashboard::filterField() const {
    return m_search->lineEdit();
}

// The model only points into `m_data`, so making one is cheap, but it must not be kept past the
// next setData. The collation belongs to the dashboard and outlives the model, so the places of
// names are remembered from one refresh to the next.
OverviewModel OverviewDashboard::model() const {
    OverviewModel m{&m_data.workspaces, &m_data.hosts, m_data.hasLoadedWorkspaces, m_now};
    m.collation = &m_collation;
    m.settling = &m_data.settling;
    return m;
}

void OverviewDashboard::setData(const NavigationData& data) {
    // The former data is held until refresh has given the table new rows, because the old rows
    // point into its records. Only then is it passed on to be released.
    NavigationData was = std::exchange(m_data, data);
    refresh();
    releaseOnWorker(std::move(was));
}

// Shows the feed's present data at once, then follows its changes. Three changes in a row before
// the event loop runs again cause a single setData, which reads the newest data.
void OverviewDashboard::follow(NavigationFeed& feed) {
    setData(feed.data());
    QPointer<NavigationFeed> source(&feed);
    connect(&feed, &NavigationFeed::changed, this, [this, source] {
        // A queued update is already on its way and will read the feed when it runs, so this
        // change needs none of its own.
        if (std::exchange(m_followPending, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, source] {
                // Cleared before setData, so a change that arrives during the update queues
                // another one and is not lost.
                m_followPending = false;
                // The feed may have been destroyed between the signal and this queued call.
                if (source)
                    setData(source->data());
            },
            Qt::QueuedConnection);
    });
}

void OverviewDashboard::setLens(OverviewModel::Lens lens) {
    m_lens = lens;
    refresh();
}

void OverviewDashboard::refresh() {
    // Set before the model is made, which copies it: the rows, counts and cards of one refresh are
    // all judged at the same instant.
    m_now = QDateTime::currentDateTimeUtc();
    const OverviewModel m = model();
    QList<OverviewModel::Row> rows = m.rows(m_lens, m_search->text(), m_table->takeRows());
    // The lens buttons ask for their counts whenever they lay out or paint; they read these.
    for (OverviewModel::Lens lens : OverviewModel::lenses())
        m_lensCounts[std::size_t(lens)] = m.count(lens);
    // Selection and counts follow once `m_lensCounts` is filled, since the buttons read their
    // numbers from there. Setting the selection here also keeps the buttons right when setLens is
    // called from elsewhere.
    m_lenses->setSelection(int(m_lens));
    m_lenses->refreshCounts();
    // A card is made again only when its dot or its fill changes; otherwise its texts change.
    const QList<OverviewModel::StatCard> cards = m.statCards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const OverviewModel::StatCard& c = cards[i];
        // `m_shownCards` holds what the cards at the same indexes showed last time. On the first
        // refresh `m_cards` is empty, the first test fails and each card is made new.
        if (i < m_cards.size() && m_shownCards[i].showDot == c.showDot &&
            m_shownCards[i].hero == c.hero) {
            m_cards[i]->setValue(c.value, c.of);
            m_cards[i]->setSub(c.sub);
        } else {
            auto* card = new VarnuStatCard(c.label, c.value, c.of, c.sub, c.showDot, c.hero, this);
            card->setObjectName(QStringLiteral("statCard%1").arg(i));
            if (i < m_cards.size()) {
                // replaceWidget keeps the card's place and hands back the old layout item, which
                // the caller has to delete. The old card itself is still a child of the page, so
                // it is hidden at once and deleted when the event loop gets to it.
                delete m_cardsRow->replaceWidget(m_cards[i], card);
                m_cards[i]->hide();
                m_cards[i]->deleteLater();
                m_cards[i] = card;
            } else {
                m_cardsRow->addWidget(card, 1);
                m_cards << card;
            }
        }
    }
    m_shownCards = cards;
    // Reads the number of rows before the list is moved into the table below.
    m_subtitle->setText(m.panelSubtitle(rows.size()));
    m_liveDot->setVisible(m_lensCounts[std::size_t(OverviewModel::Lens::live)] > 0);
    m_table->setRows(std::move(rows), m, m.emptyTable());
}

void OverviewDashboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bg);
    p.fillRect(QRect(0, 0, width(), kTopBarHeight), withAlpha(palette.bg, kTopBarAlpha));
    p.fillRect(QRect(0, kTopBarHeight - kHairline, width(), kHairline), palette.hairline);
}

OverviewTable::OverviewTable(QWidget* parent) : QAbstractScrollArea(parent) {
    // Before anything asks for this widget's accessible face, which is then kept.
    installOverviewAccessible();
    setObjectName(QStringLiteral("overviewTable"));
    setAccessibleName(QStringLiteral("Workspaces"));
    setFrameShape(QFrame::NoFrame);
    // Wide tables scroll sideways without a bar (wheel and touchpad still move it).
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBars::apply(this);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // change over a row.
    viewport()->setMouseTracking(true);
    // The header and two rows at least: less than that and the page scrolls instead.
    setMinimumHeight(kHeaderHeight + 2 * kRowHeight);
}

// Takes over the new rows, then finds out which part of the viewport has to be painted again. The
// steps are ordered: rows and scroll range first, then the looks in view, then the comparison with
// the last looks, and the signal at the end.
void OverviewTable::setRows(QList<OverviewModel::Row> rows, const OverviewModel& model,
                            QString emptyText) {
    m_rows = std::move(rows);
    // Host statuses by host id, the first host of an id counting; painted rows look theirs
    // up, so a refresh costs one entry per host, not one per row.
    m_hostStatus.clear();
    // With no host list the map stays empty, and the rows' dots are painted as for a host of
    // unknown status.
    if (model.hosts) {
        for (const AgentHost& h : *model.hosts) {
            if (!m_hostStatus.contains(h.id))
                m_hostStatus.insert(h.id, h.status);
        }
    }
    const bool emptyChanged = m_empty != emptyText;
    m_empty = std::move(emptyText);
    m_now = model.now;
    // If the list became too short for the present scroll position, the bar clamps its value here.
    // That runs scrollContentsBy, which repaints everything and renews `m_shown` before it is read
    // below.
    updateScroll();
    // Only the rows in view whose look changed are painted again; anything else that moved
    // (the scroll, the width, the theme, the note of an empty table) paints the whole view.
    ShownRows shown = shownRows();
    const ShownRows& was = m_shown;
    // Looks can be compared by position only while both lists start at the same row and the
    // scroll, width and palette are unchanged. The switch between some rows in view and none also
    // repaints all, because the note appears or goes.
    if (emptyChanged || shown.looks.empty() != was.looks.empty() || shown.scroll != was.scroll ||
        shown.width != was.width || shown.palette != was.palette || shown.first != was.first) {
        viewport()->update();
    } else {
        QRegion dirty;
        // Runs to the longer of the two lists, so rows that were added and rows that vanished from
        // the end both count as changed, and the latter are cleared.
        const std::size_t most = std::max(shown.looks.size(), was.looks.size());
        for (std::size_t k = 0; k < most; ++k) {
            if (k < shown.looks.size() && k < was.looks.size() && shown.looks[k] == was.looks[k])
                continue;
            const qsizetype i = shown.first + qsizetype(k);
            dirty += QRect(0, kHeaderHeight + int(i) * kRowHeight - shown.scroll,
                           viewport()->width(), kRowHeight);
        }
        if (!dirty.isEmpty())
            viewport()->update(dirty);
    }
    m_shown = std::move(shown);
    // Emitted when rows, scroll range and looks are all in place, since the accessible face drops
    // its children on this signal and tools may then ask for new ones.
    Q_EMIT rowsChanged();
}

// Records what the rows in view look like, together with what their position and colours depend
// on. The looks hold the values and not pointers to the records, so they can still be compared
// after the data they came from has been released.
OverviewTable::ShownRows OverviewTable::shownRows() const {
    ShownRows shown;
    shown.scroll = verticalScrollBar()->value();
    shown.width = viewport()->width();
    shown.palette = &Theme::current().palette();
    // The first row not wholly hidden behind the header: scrolled by two and a half rows this is
    // 2, the row that is half covered.
    shown.first = std::max(0, shown.scroll / kRowHeight);
    // The header's height is not subtracted, so the range may take in a row or so just below the
    // view, which costs a little work and misses nothing.
    const qsizetype last =
        std::min<qsizetype>(m_rows.size(), (shown.scroll + viewport()->height()) / kRowHeight + 1);
    for (qsizetype i = shown.first; i < last; ++i) {
        const Workspace& w = *m_rows[i].workspace;
        const auto status = m_hostStatus.constFind(w.agentHostId);
        shown.looks.push_back(
            RowLook{w.name, w.path, w.agentHostHostname,
                    status == m_hostStatus.constEnd() ? std::nullopt : std::optional(*status),
                    w.mode, w.cliAgent, w.branch, m_rows[i].signal, w.e2eEnabled});
    }
    return shown;
}

// A range of 0 means everything fits. The content's height includes the header, because the header
// covers the top of the viewport and the last row must still be able to scroll into full view.
void OverviewTable::updateScroll() {
    const int content = kHeaderHeight + int(m_rows.size()) * kRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, kMinWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void OverviewTable::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScroll();
    // The next setRows compares against this, so it has to describe the view at its new size and,
    // after updateScroll, its new scroll position.
    m_shown = shownRows();
}

void OverviewTable::scrollContentsBy(int, int) {
    viewport()->update();
    // The whole view is painted again, so the looks now in view become the new base for
    // comparison.
    m_shown = shownRows();
}

qsizetype OverviewTable::rowAt(const QPoint& pos) const {
    const int y = pos.y() + verticalScrollBar()->value() - kHeaderHeight;
    // A point on the header names no row, even when a scrolled row lies underneath it.
    if (pos.y() < kHeaderHeight || y < 0)
        return -1;
    const qsizetype i = y / kRowHeight;
    return i < m_rows.size() ? i : -1;
}

// Uses the same geometry as paintEvent, in viewport coordinates. The accessible face reports this
// rectangle, so the two must change together.
QRect OverviewTable::rowRect(qsizetype row) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return QRect(-horizontalScrollBar()->value(),
                 kHeaderHeight + int(row) * kRowHeight - verticalScrollBar()->value(),
                 std::max(kMinWidth, viewport()->width()), kRowHeight);
}

void OverviewTable::press(qsizetype row) {
    // Takes the -1 that rowAt gives for the header and the space below the rows, so such a click
    // does nothing.
    if (row >= 0 && row < m_rows.size())
        Q_EMIT rowPressed(m_rows[row].workspace->id);
}

void OverviewTable::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    const int width = std::max(kMinWidth, viewport()->width());
    const int dx = -horizontalScrollBar()->value();

    // The four fixed columns take 170 + 120 + 130 + 110 = 530 and the name column the rest: at a
    // width of 1000 it gets 470, and the others start at 470, 640, 760 and 890.
    const int nameWidth = width - kHostWidth - kCliWidth - kBranchWidth - kStatusWidth;
    const int colX[] = {0, nameWidth, nameWidth + kHostWidth, nameWidth + kHostWidth + kCliWidth,
                        nameWidth + kHostWidth + kCliWidth + kBranchWidth};
    const int colW[] = {nameWidth, kHostWidth, kCliWidth, kBranchWidth, kStatusWidth};

    if (m_rows.isEmpty()) {
        p.setPen(palette.textDim);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        p.drawText(viewport()->rect().adjusted(0, kHeaderHeight, 0, 0), Qt::AlignCenter, m_empty);
    }

    // Only the rows the asked region touches: a reload repaints the rows whose look changed.
    const int scroll = verticalScrollBar()->value();
    // The bounding box of the asked region, so rows between two changed ones are gone through as
    // well; the painter's clip keeps them from being drawn over.
    const QRect asked = event->rect();
    const qsizetype first = std::max(0, (scroll + asked.top() - kHeaderHeight) / kRowHeight);
    const qsizetype last = std::min<qsizetype>(
        m_rows.size(), (scroll + asked.bottom() - kHeaderHeight) / kRowHeight + 1);
    for (qsizetype i = first; i < last; ++i) {
        const OverviewModel::Row& row = m_rows[i];
        const Workspace& w = *row.workspace;
        const QRect r(dx, kHeaderHeight + int(i) * kRowHeight - scroll, width, kRowHeight);
        paintRowWash(p, r, row.signal, palette);
        if (row.signal == WorkspaceSignal::Attention || row.signal == WorkspaceSignal::Failed) {
            Shapes::fill(
                p,
                QRectF(r.left() + kFlagX, r.top() + Spacing::m, kFlagWidth,
                       r.height() - 2 * Spacing::m),
                kFlagRadius,
                row.signal == WorkspaceSignal::Attention ? palette.warning : palette.danger);
        }
        // For an integer rectangle bottom() is the last pixel row inside it, so the line belongs
        // to this row and is repainted with it.
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), kHairline), palette.hairline);

        // Name.
        const int nx = r.left() + colX[0] + kCellPadding;
        WorkspaceRow::paintAgentMark(
            p, QRectF(nx, r.center().y() - kMarkSide / 2, kMarkSide, kMarkSide), w.cliAgent,
            palette);
        const QFont nameFont = VarnuFont::font(VarnuFont::Face::Medium, TypeScale::body);
        const int textX = nx + kNameIndent;
        // What the name column has left after its padding, the mark's indent and a closing gap. At
        // a column width of 470 that is 430 less the gap. The lock follows the text and may use
        // that gap.
        const int textW = colW[0] - kCellPadding - kNameIndent - Spacing::xxl;
        p.setFont(nameFont);
        p.setPen(palette.text);
        const QString name =
            QFontMetricsF(nameFont).elidedText(w.displayName(), Qt::ElideRight, textW);
        p.drawText(QRect(textX, r.top() + kFirstLineTop, textW, kFirstLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, name);
        if (w.e2eEnabled) {
            // Measures the shortened name as drawn, so the lock sits right behind the visible
            // text.
            const qreal nw = QFontMetricsF(nameFont).horizontalAdvance(name);
            Symbols::paint(p,
                           QRectF(textX + nw + kLockGap, r.top() + kLockTop, kLockSide, kLockSide),
                           QStringLiteral("lock.fill"), palette.textFaint);
        }
        p.setFont(VarnuFont::monospace(kDetailPoints));
        p.setPen(palette.textDim);
        p.drawText(QRect(textX, r.top() + kSecondLineTop, textW, kSecondLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(VarnuFormat::pathTail(w.path), Qt::ElideRight,
                                                      textW));

        // Host.
        const int hx = r.left() + colX[1];
        p.setPen(Qt::NoPen);
        const auto status = m_hostStatus.constFind(w.agentHostId);
        // A host missing from the map is passed as no status, which is not the same as an empty
        // one.
        p.setBrush(VarnuFormat::hostDot(
            status == m_hostStatus.constEnd() ? std::nullopt : std::optional<QString>(*status)));
        p.drawEllipse(QRectF(hx, r.top() + kHostDotTop, kHostDotSide, kHostDotSide));
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, kHostPoints);
        const int hostW = colW[1] - Spacing::xl;
        p.setFont(small);
        p.setPen(palette.textMid);
        p.drawText(QRect(hx + Spacing::l, r.top() + kFirstLineTop, hostW, kFirstLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(small).elidedText(w.agentHostHostname, Qt::ElideRight, hostW));
        p.setFont(VarnuFont::monospace(kDetailPoints));
        p.setPen(palette.textDim);
        p.drawText(QRect(hx + Spacing::l, r.top() + kSecondLineTop, hostW, kSecondLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, w.mode);

        // CLI and branch.
        p.setFont(VarnuFont::monospace(kCodePoints));
        p.setPen(palette.textMid);
        const int cliW = colW[2] - Spacing::m;
        const int branchW = colW[3] - Spacing::m;
        p.drawText(QRect(r.left() + colX[2], r.top(), cliW, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(w.cliAgent, Qt::ElideRight, cliW));
        p.drawText(QRect(r.left() + colX[3], r.top(), branchW, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(w.branch.value_or(QStringLiteral("—")),
                                                      Qt::ElideRight, branchW));

        // Status pill.
        const QString pill = WorkspaceSignals::pillLabel(row.signal);
        const QFont pillFont = VarnuFont::font(VarnuFont::Face::Medium, TypeScale::caption);
        // The padding is the sum of both sides, so the centred label has 9 pixels to its left and
        // right.
        const qreal pw = QFontMetricsF(pillFont).horizontalAdvance(pill) + kPillPadding;
        const QRectF pillRect(r.left() + colX[4], r.center().y() - kPillHeight / 2, pw,
                              kPillHeight);
        const QColor tone = WorkspaceSignals::pillColor(row.signal, palette);
        Shapes::fillCapsule(p, pillRect, withAlpha(tone, kPillAlpha));
        p.setFont(pillFont);
        p.setPen(tone);
        p.drawText(pillRect, Qt::AlignCenter, pill);
    }

    // Header row, drawn last so it stays on top.
    p.fillRect(QRect(dx, 0, width, kHeaderHeight), palette.bgElev);
    p.fillRect(QRect(dx, kHeaderHeight - kHairline, width, kHairline), palette.hairline);
    const char* titles[] = {"NAME", "HOST", "CLI", "BRANCH", "STATUS"};
    QFont hf = VarnuFont::font(VarnuFont::Face::Medium, kColumnTitlePoints);
    hf.setLetterSpacing(QFont::AbsoluteSpacing, kColumnTitleTracking);
    p.setFont(hf);
    p.setPen(palette.textFaint);
    for (int c = 0; c < int(std::size(titles)); ++c) {
        // Only the first title is indented, to line up with the agent marks, which start at the
        // same padding.
        const int x = dx + colX[c] + (c == 0 ? kCellPadding : 0);
        p.drawText(QRect(x, 0, colW[c], kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(titles[c]));
    }
}

void OverviewTable::mousePressEvent(QMouseEvent* e) {
    // Other buttons are ignored, so a right click does not open a workspace.
    if (e->button() != Qt::LeftButton)
        return;
    press(rowAt(e->position().toPoint()));
}

// Shows the hand exactly where a left click would open a workspace, as both ask rowAt.
void OverviewTable::mouseMoveEvent(QMouseEvent* e) {
    viewport()->setCursor(rowAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
}

}  // namespace varnu
