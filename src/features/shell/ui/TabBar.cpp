/*
 * Turns the tab model, the navigation data and the shared conversations into a row of chips,
 * discarding the old row and building a new one on each change. Data comes in through setData and
 * setShares, which store it, let the model drop stale tabs if the possible targets changed, and
 * then rebuild. Clicks go the other way: a chip calls back into the model, and the model's signals
 * trigger the rebuild. A chip gets a finished Spec and never looks at the model, so the decisions
 * on labels, colours and tooltips sit in rebuild().
 */
#include "features/shell/ui/TabBar.h"

#include <QHash>
#include <QScopeGuard>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/IconButton.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "features/shell/WorkspaceRowModel.h"
#include "platform/ui/Symbols.h"

namespace varnu {
namespace {

constexpr int kStripHeight = 38;
constexpr int kTabHeight = 34;
// 38 - 34 leaves 4 px of bare strip above a tab; the tab itself reaches down to the strip's bottom
// edge.
constexpr int kTabTopGap = kStripHeight - kTabHeight;
constexpr int kDashboardPadding = 11;
constexpr int kMaxTabWidth = 190;
constexpr int kSeparatorGap = 5;
constexpr int kSeparatorHeight = 16;
constexpr int kPlusWidth = 28;
constexpr qreal kTabBarDotSide = 5;
constexpr qreal kStatusBarWidth = 3;
constexpr qreal kStatusBarHeight = 12;
constexpr int kCloseSide = 14;
constexpr qreal kCloseSymbolPoints = 8;
constexpr qreal kTabSymbolPoints = 10;
constexpr qreal kDashboardSymbolPoints = 11;
constexpr qreal kPlusSymbolPoints = 11;
constexpr int kHairline = 1;
constexpr qreal kHalfHairline = kHairline / 2.0;  // puts a 1 px outline on whole pixels
constexpr qreal kStatusBarRadius = 1.5;

const QString kCloseHelp = QStringLiteral("Close tab");

// One tab of the strip. What it shows is worked out by the bar; the chip paints and
// reports clicks.
class TabChip : public QWidget {
public:
    // The mark before the label. paintEvent() and preferredWidth() both switch on it and must
    // reserve the same room, or labels get elided too early or leave a gap.
    enum class Lead { symbol, dot, bar, none };

    // Everything a chip shows, fixed for the chip's lifetime; a new state means a new chip.
    struct Spec {
        VarnuTab tab = VarnuTab::overview();
        QString label;
        QString help;
        Lead lead = Lead::none;
        QString symbol;
        qreal symbolPoints = kTabSymbolPoints;
        Role symbolRole = Role::TextMid;
        Role leadRole = Role::TextDim;  // dot colour
        QColor barColor;
        // When false the bar isn't drawn but keeps its room, so the label starts at the same
        // place.
        bool barVisible = true;
        Role labelRole = Role::Text;
        bool semibold = false;
        bool active = false;
        Role fill = Role::Bg;
        int padding = Spacing::m;
        bool capped = true;  // at most kMaxTabWidth wide
        // Also decides whether there is a close button: without a value none is made, as for the
        // dashboard.
        std::optional<QString> closeHelp;
    };

    TabChip(Spec spec, std::function<void()> onSelect, std::function<void()> onClose,
            QWidget* parent)
        : QWidget(parent), m_spec(std::move(spec)), m_onSelect(std::move(onSelect)) {
        // The control character U+0001 is stripped from the id, so it doesn't end up in the object
        // name.
        setObjectName(QStringLiteral("tab:") + m_spec.tab.id().replace(QChar(0x0001), QString()));
        setAccessibleName(m_spec.label);
        setToolTip(PlainToolTip::of(m_spec.help));
        setCursor(Qt::PointingHandCursor);
        if (m_spec.closeHelp) {
            m_close = new IconButton(QStringLiteral("xmark"), kCloseSymbolPoints, Role::TextFaint,
                                     *m_spec.closeHelp, QSize(kCloseSide, kCloseSide),
                                     IconButton::Wash::none, this);
            m_close->setObjectName(QStringLiteral("close"));
            // The close callback is kept only in this connection; for a chip without a close
            // button it is simply dropped.
            connect(m_close, &QAbstractButton::clicked, this, [cb = std::move(onClose)] { cb(); });
        }
        // The size has to be fixed before the close button is placed, because its position is
        // counted back from width(). Vertically it lands at 4 + (34 - 14) / 2 = 14.
        setFixedSize(preferredWidth(), kStripHeight);
        if (m_close)
            m_close->move(width() - m_spec.padding - kCloseSide,
                          kTabTopGap + (kTabHeight - kCloseSide) / 2);
    }

    const Spec& spec() const { return m_spec; }

protected:
    // Selects on press rather than on release. The callback can lead to a rebuild that discards
    // this very chip while the handler is still running, which works because the bar deletes chips
    // with deleteLater().
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_onSelect();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        // The half pixel offsets keep the 1 px outline sharp. For a chip 100 px wide the shape
        // runs from x 0.5 to 99.5 and from y 4.5 to 38, the strip's bottom edge.
        const QRectF shape(kHalfHairline, kTabTopGap + kHalfHairline, width() - kHairline,
                           kTabHeight - kHalfHairline);
        if (m_spec.active) {
            // The path is left open at the bottom: filling closes it implicitly, while the outline
            // gets only the left side, the top and the right side. Each top corner is a curve
            // whose control point is the square corner.
            QPainterPath path;
            path.moveTo(shape.bottomLeft());
            path.lineTo(shape.left(), shape.top() + Radius::box);
            path.quadTo(shape.topLeft(), QPointF(shape.left() + Radius::box, shape.top()));
            path.lineTo(shape.right() - Radius::box, shape.top());
            path.quadTo(shape.topRight(), QPointF(shape.right(), shape.top() + Radius::box));
            path.lineTo(shape.bottomRight());
            p.fillPath(path, palette.color(m_spec.fill));
            p.setPen(QPen(palette.hairline, kHairline));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            // Cover the hairline under the bar so the active tab joins its content.
            p.fillRect(QRectF(kHairline, height() - kHairline, width() - 2 * kHairline, kHairline),
                       palette.color(m_spec.fill));
        }

        // Running left edge: each lead moves it past its own width and a gap, and the label starts
        // where it ends up.
        qreal x = m_spec.padding;
        // The middle of the tab, 4 + 17 = 21, and not of the 38 px strip, which would be 19.
        const qreal mid = kTabTopGap + kTabHeight / 2.0;
        switch (m_spec.lead) {
            case Lead::symbol: {
                const qreal side = Symbols::boxSide(m_spec.symbolPoints);
                Symbols::paint(p, QRectF(x, mid - side / 2, side, side), m_spec.symbol,
                               palette.color(m_spec.symbolRole));
                x += side + Spacing::xs;
                break;
            }
            case Lead::dot:
                p.setPen(Qt::NoPen);
                p.setBrush(palette.color(m_spec.leadRole));
                p.drawEllipse(QRectF(x, mid - kTabBarDotSide / 2, kTabBarDotSide, kTabBarDotSide));
                x += kTabBarDotSide + Spacing::xs;
                break;
            case Lead::bar:
                if (m_spec.barVisible) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(m_spec.barColor);
                    p.drawRoundedRect(
                        QRectF(x, mid - kStatusBarHeight / 2, kStatusBarWidth, kStatusBarHeight),
                        kStatusBarRadius, kStatusBarRadius);
                }
                // Advances even if the bar wasn't drawn, to match the width that preferredWidth()
                // counted.
                x += kStatusBarWidth + Spacing::xs;
                break;
            case Lead::none:
                break;
        }
        const QFont font =
            VarnuFont::font(m_spec.semibold ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                            TypeScale::footnote);
        p.setFont(font);
        p.setPen(palette.color(m_spec.labelRole));
        // The label stops short of the close button and its gap; without a button it may run up to
        // the padding.
        const qreal right = width() - m_spec.padding - (m_close ? kCloseSide + Spacing::xs : 0);
        const QString text =
            QFontMetricsF(font).elidedText(m_spec.label, Qt::ElideRight, right - x);
        p.drawText(QRectF(x, kTabTopGap, right - x, kTabHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   text);
    }

private:
    // Adds up the same parts that paintEvent() lays out, with the same font, so a change to one
    // needs the same change in the other. The sum is rounded up so that a fraction of a pixel
    // can't elide the label: 120.3 becomes 121. A capped chip stops at 190 and its label is then
    // elided.
    int preferredWidth() const {
        const QFont font =
            VarnuFont::font(m_spec.semibold ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                            TypeScale::footnote);
        qreal w = 2 * m_spec.padding + QFontMetricsF(font).horizontalAdvance(m_spec.label);
        switch (m_spec.lead) {
            case Lead::symbol:
                w += Symbols::boxSide(m_spec.symbolPoints) + Spacing::xs;
                break;
            case Lead::dot:
                w += kTabBarDotSide + Spacing::xs;
                break;
            case Lead::bar:
                w += kStatusBarWidth + Spacing::xs;
                break;
            case Lead::none:
                break;
        }
        if (m_spec.closeHelp)
            w += kCloseSide + Spacing::xs;
        const int width = int(std::ceil(w));
        return m_spec.capped ? std::min(width, kMaxTabWidth) : width;
    }

    Spec m_spec;
    std::function<void()> m_onSelect;
    // Owned by this widget as its Qt parent; null when the tab can't be closed from the strip.
    IconButton* m_close = nullptr;
};

class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) {
        // One pixel of line with 5 px on either side makes 11 px. The line is drawn 16 px high
        // from y 4 + (34 - 16) / 2 = 13, centred on the tabs and not on the strip.
        setFixedSize(kHairline + 2 * kSeparatorGap, kStripHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(kSeparatorGap, kTabTopGap + (kTabHeight - kSeparatorHeight) / 2.0,
                          kHairline, kSeparatorHeight),
                   Theme::current().palette().bgLine);
    }
};

Role activeFill(const VarnuTab& tab) {
    // There is no default case on purpose of coverage: with switch warnings on, the compiler
    // points out a kind added later. The return below the switch is for a value outside the enum.
    switch (tab.kind()) {
        case VarnuTab::Kind::host:
        case VarnuTab::Kind::workspace:
        case VarnuTab::Kind::shared:
            return Role::BgSoft;
        case VarnuTab::Kind::overview:
        case VarnuTab::Kind::news:
        case VarnuTab::Kind::settings:
            return Role::Bg;
    }
    return Role::Bg;
}

}  // namespace

// The model is held by reference and must outlive the bar.
TabBar::TabBar(TabsModel& tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs) {
    setObjectName(QStringLiteral("tabBar"));
    setAccessibleName(QStringLiteral("Tabs"));
    setFixedHeight(kStripHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(Spacing::m, 0, Spacing::m, 0);
    m_row->setSpacing(0);
    connect(&m_tabs, &TabsModel::openChanged, this, &TabBar::rebuild);
    connect(&m_tabs, &TabsModel::activeChanged, this, &TabBar::rebuild);
    // A Spec carries the status bar's colour already resolved from the palette, so a theme change
    // needs new chips and not just a repaint.
    followTheme(this, [this] { rebuild(); });
    // The model keeps the function below and can outlive the bar, so the function holds a guarded
    // pointer and answers with no targets once the bar is gone.
    QPointer<TabBar> self(this);
    m_tabs.setTargetsSource([self]() -> std::optional<TabTargets> {
        if (!self)
            return std::nullopt;
        TabTargets targets;
        for (const AgentHost& h : self->m_data.hosts)
            targets.hosts.insert(h.id);
        targets.loaded = self->m_data.hasLoadedWorkspaces;
        targets.shared = self->openableShares();
        return targets;
    });
    // Also gives m_activeTitle its first value. Nobody can be connected to activeTitleChanged yet,
    // so whoever shows the title has to read activeTitle() once.
    rebuild();
}

QSize TabBar::sizeHint() const {
    return {QWidget::sizeHint().width(), kStripHeight};
}

// No value means the shares aren't known yet, while an empty set means none can be opened. The
// model is handed this difference, so the two must not be merged.
std::optional<QSet<QString>> TabBar::openableShares() const {
    if (!m_sharesLoaded)
        return std::nullopt;
    QSet<QString> ids;
    for (const SharedConversation& s : m_shares) {
        if (s.openable)
            ids.insert(s.workspaceId);
    }
    return ids;
}

void TabBar::setData(const NavigationData& data) {
    auto ids = [](const auto& list) {
        QStringList out;
        for (const auto& item : list)
            out << item.id;
        return out;
    };
    // Compared before m_data is overwritten. Only ids and the loaded flag count: a renamed
    // workspace just redraws, while an added, removed or reordered one also reconciles.
    const bool targetsChanged = data.hasLoadedWorkspaces != m_data.hasLoadedWorkspaces ||
                                ids(data.workspaces) != ids(m_data.workspaces) ||
                                ids(data.hosts) != ids(m_data.hosts);
    // Has to come before reconcile(), which reads the targets from m_data.
    m_data = data;
    if (targetsChanged)
        reconcile();
    // Runs even if the targets stayed the same, since names, branches or statuses may have
    // changed.
    rebuild();
}

void TabBar::setShares(const QList<SharedConversation>& shares, bool loaded) {
    // Taken before the members change. The first load counts as a change even if nothing was
    // shared, because no value differs from an empty set.
    const std::optional<QSet<QString>> before = openableShares();
    m_shares = shares;
    m_sharesLoaded = loaded;
    if (openableShares() != before)
        reconcile();
    rebuild();
}

// Passes the model the ids that exist now, with the loaded flag beside them so that empty sets
// from before the first load can be told from real ones.
void TabBar::reconcile() {
    QSet<QString> workspaces, hosts;
    // Read only: the list is shared with the model, and a write access would copy it.
    for (const Workspace& w : std::as_const(m_data.workspaces))
        workspaces.insert(w.id);
    for (const AgentHost& h : m_data.hosts)
        hosts.insert(h.id);
    m_tabs.reconcile(workspaces, hosts, openableShares(), m_data.hasLoadedWorkspaces);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bgDeep);
    // The hairline spans the whole bar. Chips are child widgets and paint on top of it, which is
    // how the active one can cover its part.
    p.fillRect(QRect(0, height() - kHairline, width(), kHairline), palette.hairline);
}

// Builds the whole row from the current model and data. Tabs whose target isn't in the data are
// left out here but stay in the model; removing them is up to reconcile().
void TabBar::rebuild() {
    while (QLayoutItem* item = m_row->takeAt(0)) {
        // The trailing stretch is a layout item without a widget, so only its item is deleted.
        if (QWidget* w = item->widget()) {
            // Hidden at once because deletion waits for the event loop, and the old chip would
            // otherwise stay visible over the new row. Deleting directly isn't possible: the chip
            // may be the one whose click is being handled.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    update();
    const VarnuTab active = m_tabs.active();
    // The title used when no chip below claims it: before the workspaces have loaded, for the
    // dashboard itself, and for an active tab whose target is missing.
    QString title = active.kind() == VarnuTab::Kind::settings ? QStringLiteral("Settings")
                                                              : QStringLiteral("Dashboard");
    // Runs on each way out, the early return included. It holds title by reference and so sees the
    // value the loop leaves there; title must stay declared before it. The signal is sent only if
    // the title really changed.
    const auto setTitle = qScopeGuard([this, &title] {
        if (std::exchange(m_activeTitle, title) != title)
            Q_EMIT activeTitleChanged(title);
    });
    // Until the list has arrived the strip stays bare, as the open tabs couldn't be named yet.
    if (!m_data.hasLoadedWorkspaces)
        return;
    // Two open workspaces of one name (two branches of a repository) are told apart.
    QHash<QString, int> names;
    // Counts the open workspaces by display name. With two called "api" the count is 2 and both
    // chips get a suffix below; a single one keeps its plain name.
    for (const VarnuTab& tab : m_tabs.open())
        if (const Workspace* w = tab.isWorkspace() ? m_data.workspace(tab.payload()) : nullptr)
            ++names[w->displayName()];

    // One moment for the whole row, so that all signals are judged against the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto add = [this](TabChip::Spec spec) {
        // Copied before the spec is moved into the chip; each callback then keeps its own copy of
        // the tab.
        const VarnuTab tab = spec.tab;
        auto* chip = new TabChip(
            std::move(spec), [this, tab] { m_tabs.setActive(tab); },
            [this, tab] {
                // The tab is closed before the signal goes out, so listeners find the model
                // already updated. The callback may be running in a chip that this call discards,
                // and stays valid because that chip is deleted later.
                m_tabs.close(tab);
                if (tab.isWorkspace())
                    Q_EMIT workspaceTabClosed(tab.payload());
            },
            this);
        m_row->addWidget(chip);
    };

    {
        TabChip::Spec dash;
        dash.tab = VarnuTab::overview();
        dash.label = QStringLiteral("Dashboard");
        dash.help = QStringLiteral("Dashboard — every workspace, including the ones not open here");
        dash.lead = TabChip::Lead::symbol;
        dash.symbol = QStringLiteral("house");
        dash.symbolPoints = kDashboardSymbolPoints;
        // While settings are active no chip is highlighted, because settings have no chip of their
        // own.
        dash.active = active == VarnuTab::overview();
        dash.symbolRole = dash.labelRole = dash.active ? Role::Text : Role::TextMid;
        dash.fill = activeFill(dash.tab);
        dash.padding = kDashboardPadding;
        dash.capped = false;
        add(dash);
    }
    m_row->addWidget(new Separator(this));

    // A continue inside the switch skips the tab altogether, so neither a chip nor a title comes
    // from it.
    for (const VarnuTab& tab : m_tabs.open()) {
        TabChip::Spec spec;
        spec.tab = tab;
        spec.active = tab == active;
        spec.fill = activeFill(tab);
        spec.labelRole = spec.active ? Role::Text : Role::TextMid;
        spec.closeHelp = kCloseHelp;
        switch (tab.kind()) {
            case VarnuTab::Kind::news:
                spec.label = QStringLiteral("News");
                spec.help = QStringLiteral("What's new in Varnu");
                spec.lead = TabChip::Lead::symbol;
                spec.symbol = QStringLiteral("megaphone");
                spec.symbolRole = spec.active ? Role::TextMid : Role::TextFaint;
                spec.capped = false;
                break;
            case VarnuTab::Kind::host: {
                const AgentHost* h = m_data.host(tab.payload());
                if (!h)
                    continue;
                spec.label = h->nickname ? *h->nickname : h->hostname;
                spec.help = spec.label + QStringLiteral(" — agent settings");
                // An online host needs no remark; any other status is appended, as in "box — agent
                // settings · enrolling".
                if (h->status != QLatin1String("online"))
                    spec.help += QStringLiteral(" · ") + h->status;
                spec.lead = TabChip::Lead::dot;
                spec.leadRole = h->status == QLatin1String("online")      ? Role::Success
                                : h->status == QLatin1String("enrolling") ? Role::Warning
                                                                          : Role::TextDim;
                break;
            }
            case VarnuTab::Kind::workspace: {
                const Workspace* w = m_data.workspace(tab.payload());
                if (!w)
                    continue;
                const WorkspaceSignal signal = WorkspaceRowModel::signal(*w, now);
                spec.label = w->displayName();
                if (names.value(spec.label) > 1) {
                    // The branch tells namesakes apart, or else the last folder of the path:
                    // "/srv/code/api/" gives "api", as the empty part after the final slash is
                    // skipped.
                    const QString where =
                        w->branch && !w->branch->isEmpty()
                            ? *w->branch
                            : w->path.section(u'/', -1, -1, QString::SectionSkipEmpty);
                    if (!where.isEmpty())
                        spec.label += QStringLiteral(" · ") + where;
                }
                spec.help = spec.label;
                if (w->branch)
                    spec.help += QStringLiteral(" — ") + *w->branch;
                spec.lead = TabChip::Lead::bar;
                spec.barColor = WorkspaceSignals::barColor(signal, Theme::current().palette());
                spec.barVisible = signal != WorkspaceSignal::Ended;
                // Replaces the active or inactive colour chosen above: a workspace that hasn't
                // ended keeps full strength in the background, and an ended one stays dim even
                // when active.
                spec.labelRole = signal == WorkspaceSignal::Ended ? Role::TextDim : Role::Text;
                // The heavier face is wider, which preferredWidth() allows for by measuring with
                // the same flag.
                spec.semibold =
                    signal == WorkspaceSignal::Attention || signal == WorkspaceSignal::Failed;
                spec.closeHelp =
                    QStringLiteral("Close tab — the session keeps running on the host");
                break;
            }
            case VarnuTab::Kind::shared: {
                // Points into m_shares, which must not change while this loop is running.
                const SharedConversation* share = nullptr;
                for (const SharedConversation& s : m_shares) {
                    if (s.workspaceId == tab.payload()) {
                        share = &s;
                        break;
                    }
                }
                if (!share)
                    continue;
                spec.label = share->title;
                spec.help = share->title + QStringLiteral(" — shared by ") + share->sharedBy +
                            QStringLiteral(", read only");
                spec.lead = TabChip::Lead::symbol;
                spec.symbol = QStringLiteral("eye");
                spec.symbolRole = spec.active ? Role::TextMid : Role::TextFaint;
                spec.closeHelp = QStringLiteral("Close tab — ") + share->sharedBy +
                                 QStringLiteral(" is still sharing it with you");
                break;
            }
            // The dashboard already has its fixed chip above, and settings only affect the title.
            case VarnuTab::Kind::overview:
            case VarnuTab::Kind::settings:
                continue;
        }
        if (spec.active)
            title = spec.label;
        add(spec);
    }

    auto* plus = new IconButton(QStringLiteral("plus"), kPlusSymbolPoints, Role::TextDim,
                                QStringLiteral("New workspace (Ctrl+Shift+N)"),
                                QSize(kPlusWidth, kStripHeight), IconButton::Wash::none, this);
    plus->setObjectName(QStringLiteral("newWorkspace"));
    connect(plus, &QAbstractButton::clicked, this, &TabBar::newWorkspaceRequested);
    m_row->addWidget(plus);
    // Takes up the remaining width, so the chips and the plus button stay packed to the left.
    m_row->addStretch(1);
}

}  // namespace varnu
