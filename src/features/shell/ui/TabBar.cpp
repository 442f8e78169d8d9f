#include "features/shell/ui/TabBar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include "features/shell/WorkspaceRowModel.h"

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/WorkspaceSignal.h"
#include "features/shell/ui/SymbolButton.h"
#include "platform/ui/Symbols.h"

namespace varnu {
namespace {

constexpr int kStripHeight = 38;
constexpr int kTabHeight = 34;
constexpr int kTabTopGap = kStripHeight - kTabHeight;
constexpr int kEndPadding = 8;
constexpr int kItemSpacing = 4;
constexpr int kDashboardPadding = 11;
constexpr int kTabPadding = 8;
constexpr int kMaxTabWidth = 190;
constexpr qreal kCornerRadius = 8;
constexpr qreal kLabelPoints = 12;
constexpr int kSeparatorGap = 5;
constexpr int kSeparatorHeight = 16;
constexpr int kPlusWidth = 28;
constexpr qreal kDotSide = 5;
constexpr qreal kStatusBarWidth = 3;
constexpr qreal kStatusBarHeight = 12;
constexpr int kCloseSide = 14;

const QString kCloseHelp = QStringLiteral("Close tab");

// One tab of the strip. What it shows is worked out by the bar; the chip paints and
// reports clicks.
class TabChip : public QWidget {
public:
    enum class Lead { symbol, dot, bar, none };

    struct Spec {
        VarnuTab tab = VarnuTab::overview();
        QString label;
        QString help;
        Lead lead = Lead::none;
        QString symbol;
        qreal symbolPoints = 10;
        Role symbolRole = Role::TextMid;
        Role leadRole = Role::TextDim;  // dot colour
        QColor barColor;
        bool barVisible = true;
        Role labelRole = Role::Text;
        bool semibold = false;
        bool active = false;
        Role fill = Role::Bg;
        int padding = kTabPadding;
        bool capped = true;  // at most kMaxTabWidth wide
        std::optional<QString> closeHelp;
    };

    TabChip(Spec spec, std::function<void()> onSelect, std::function<void()> onClose,
            QWidget* parent)
        : QWidget(parent), spec_(std::move(spec)), onSelect_(std::move(onSelect)) {
        setObjectName(QStringLiteral("tab:") + spec_.tab.id().replace(QChar(0x0001), QString()));
        setAccessibleName(spec_.label);
        setToolTip(spec_.help);
        setCursor(Qt::PointingHandCursor);
        if (spec_.closeHelp) {
            close_ = new SymbolButton(QStringLiteral("xmark"), 8, Role::TextFaint, *spec_.closeHelp,
                                      this);
            close_->setObjectName(QStringLiteral("close"));
            close_->setBoxSize(QSize(kCloseSide, kCloseSide));
            connect(close_, &QAbstractButton::clicked, this, [cb = std::move(onClose)] { cb(); });
        }
        setFixedSize(preferredWidth(), kStripHeight);
        if (close_)
            close_->move(width() - spec_.padding - kCloseSide,
                         kTabTopGap + (kTabHeight - kCloseSide) / 2);
    }

    const Spec& spec() const { return spec_; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            onSelect_();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Theme::current().palette();
        const QRectF shape(0.5, kTabTopGap + 0.5, width() - 1, kTabHeight - 0.5);
        if (spec_.active) {
            QPainterPath path;
            path.moveTo(shape.bottomLeft());
            path.lineTo(shape.left(), shape.top() + kCornerRadius);
            path.quadTo(shape.topLeft(), QPointF(shape.left() + kCornerRadius, shape.top()));
            path.lineTo(shape.right() - kCornerRadius, shape.top());
            path.quadTo(shape.topRight(), QPointF(shape.right(), shape.top() + kCornerRadius));
            path.lineTo(shape.bottomRight());
            p.fillPath(path, palette.color(spec_.fill));
            p.setPen(QPen(palette.hairline, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            // Cover the hairline under the bar so the active tab joins its content.
            p.fillRect(QRectF(1, height() - 1, width() - 2, 1), palette.color(spec_.fill));
        }

        qreal x = spec_.padding;
        const qreal mid = kTabTopGap + kTabHeight / 2.0;
        switch (spec_.lead) {
            case Lead::symbol: {
                const qreal side = Symbols::boxSide(spec_.symbolPoints);
                Symbols::paint(p, QRectF(x, mid - side / 2, side, side), spec_.symbol,
                               palette.color(spec_.symbolRole));
                x += side + kItemSpacing;
                break;
            }
            case Lead::dot:
                p.setPen(Qt::NoPen);
                p.setBrush(palette.color(spec_.leadRole));
                p.drawEllipse(QRectF(x, mid - kDotSide / 2, kDotSide, kDotSide));
                x += kDotSide + kItemSpacing;
                break;
            case Lead::bar:
                if (spec_.barVisible) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(spec_.barColor);
                    p.drawRoundedRect(
                        QRectF(x, mid - kStatusBarHeight / 2, kStatusBarWidth, kStatusBarHeight),
                        1.5, 1.5);
                }
                x += kStatusBarWidth + kItemSpacing;
                break;
            case Lead::none:
                break;
        }
        const QFont font = VarnuFont::font(
            spec_.semibold ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular, kLabelPoints);
        p.setFont(font);
        p.setPen(palette.color(spec_.labelRole));
        const qreal right = width() - spec_.padding - (close_ ? kCloseSide + kItemSpacing : 0);
        const QString text = QFontMetricsF(font).elidedText(spec_.label, Qt::ElideRight, right - x);
        p.drawText(QRectF(x, kTabTopGap, right - x, kTabHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   text);
    }

private:
    int preferredWidth() const {
        const QFont font = VarnuFont::font(
            spec_.semibold ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular, kLabelPoints);
        qreal w = 2 * spec_.padding + QFontMetricsF(font).horizontalAdvance(spec_.label);
        switch (spec_.lead) {
            case Lead::symbol:
                w += Symbols::boxSide(spec_.symbolPoints) + kItemSpacing;
                break;
            case Lead::dot:
                w += kDotSide + kItemSpacing;
                break;
            case Lead::bar:
                w += kStatusBarWidth + kItemSpacing;
                break;
            case Lead::none:
                break;
        }
        if (spec_.closeHelp)
            w += kCloseSide + kItemSpacing;
        const int width = int(std::ceil(w));
        return spec_.capped ? std::min(width, kMaxTabWidth) : width;
    }

    Spec spec_;
    std::function<void()> onSelect_;
    SymbolButton* close_ = nullptr;
};

class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) {
        setFixedSize(1 + 2 * kSeparatorGap, kStripHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(kSeparatorGap, kTabTopGap + (kTabHeight - kSeparatorHeight) / 2.0, 1,
                          kSeparatorHeight),
                   Theme::current().palette().bgLine);
    }
};

Role activeFill(const VarnuTab& tab) {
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

TabBar::TabBar(TabsModel& tabs, QWidget* parent) : QWidget(parent), tabs_(tabs) {
    setObjectName(QStringLiteral("tabBar"));
    setAccessibleName(QStringLiteral("Tabs"));
    setFixedHeight(kStripHeight);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(kEndPadding, 0, kEndPadding, 0);
    row_->setSpacing(0);
    connect(&tabs_, &TabsModel::openChanged, this, &TabBar::rebuild);
    connect(&tabs_, &TabsModel::activeChanged, this, &TabBar::rebuild);
    connect(&Theme::current(), &Theme::changed, this, [this] { rebuild(); });
    QPointer<TabBar> self(this);
    tabs_.setTargetsSource([self]() -> std::optional<TabTargets> {
        if (!self)
            return std::nullopt;
        TabTargets targets;
        for (const AgentHost& h : self->data_.hosts)
            targets.hosts.insert(h.id);
        targets.loaded = self->data_.hasLoadedWorkspaces;
        targets.shared = self->openableShares();
        return targets;
    });
    rebuild();
}

QSize TabBar::sizeHint() const {
    return {QWidget::sizeHint().width(), kStripHeight};
}

std::optional<QSet<QString>> TabBar::openableShares() const {
    if (!sharesLoaded_)
        return std::nullopt;
    QSet<QString> ids;
    for (const SharedConversation& s : shares_) {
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
    const bool targetsChanged = data.hasLoadedWorkspaces != data_.hasLoadedWorkspaces ||
                                ids(data.workspaces) != ids(data_.workspaces) ||
                                ids(data.hosts) != ids(data_.hosts);
    data_ = data;
    if (targetsChanged)
        reconcile();
    rebuild();
}

void TabBar::setShares(const QList<SharedConversation>& shares, bool loaded) {
    const std::optional<QSet<QString>> before = openableShares();
    shares_ = shares;
    sharesLoaded_ = loaded;
    if (openableShares() != before)
        reconcile();
    rebuild();
}

void TabBar::reconcile() {
    QSet<QString> workspaces, hosts;
    for (const Workspace& w : data_.workspaces)
        workspaces.insert(w.id);
    for (const AgentHost& h : data_.hosts)
        hosts.insert(h.id);
    tabs_.reconcile(workspaces, hosts, openableShares(), data_.hasLoadedWorkspaces);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bgDeep);
    p.fillRect(QRect(0, height() - 1, width(), 1), palette.hairline);
}

void TabBar::rebuild() {
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    update();
    if (!data_.hasLoadedWorkspaces)
        return;

    const VarnuTab active = tabs_.active();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto add = [this](TabChip::Spec spec) {
        const VarnuTab tab = spec.tab;
        auto* chip = new TabChip(
            std::move(spec), [this, tab] { tabs_.setActive(tab); },
            [this, tab] {
                tabs_.close(tab);
                if (tab.isWorkspace())
                    Q_EMIT workspaceTabClosed(tab.payload());
            },
            this);
        row_->addWidget(chip);
    };

    {
        TabChip::Spec dash;
        dash.tab = VarnuTab::overview();
        dash.label = QStringLiteral("Dashboard");
        dash.help = QStringLiteral("Dashboard — every workspace, including the ones not open here");
        dash.lead = TabChip::Lead::symbol;
        dash.symbol = QStringLiteral("house");
        dash.symbolPoints = 11;
        dash.active = active == VarnuTab::overview();
        dash.symbolRole = dash.labelRole = dash.active ? Role::Text : Role::TextMid;
        dash.fill = activeFill(dash.tab);
        dash.padding = kDashboardPadding;
        dash.capped = false;
        add(dash);
    }
    row_->addWidget(new Separator(this));

    for (const VarnuTab& tab : tabs_.open()) {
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
                const AgentHost* h = data_.host(tab.payload());
                if (!h)
                    continue;
                spec.label = h->nickname ? *h->nickname : h->hostname;
                spec.help = spec.label + QStringLiteral(" — agent settings");
                if (h->status != QLatin1String("online"))
                    spec.help += QStringLiteral(" · ") + h->status;
                spec.lead = TabChip::Lead::dot;
                spec.leadRole = h->status == QLatin1String("online")      ? Role::Success
                                : h->status == QLatin1String("enrolling") ? Role::Warning
                                                                          : Role::TextDim;
                break;
            }
            case VarnuTab::Kind::workspace: {
                const Workspace* w = data_.workspace(tab.payload());
                if (!w)
                    continue;
                const WorkspaceSignal signal = WorkspaceRowModel::signal(*w, now);
                spec.label = w->displayName();
                spec.help = spec.label;
                if (w->branch)
                    spec.help += QStringLiteral(" — ") + *w->branch;
                spec.lead = TabChip::Lead::bar;
                spec.barColor = WorkspaceSignals::barColor(signal, Theme::current().palette());
                spec.barVisible = signal != WorkspaceSignal::Ended;
                spec.labelRole = signal == WorkspaceSignal::Ended ? Role::TextDim : Role::Text;
                spec.semibold =
                    signal == WorkspaceSignal::Attention || signal == WorkspaceSignal::Failed;
                spec.closeHelp =
                    QStringLiteral("Close tab — the session keeps running on the host");
                break;
            }
            case VarnuTab::Kind::shared: {
                const SharedConversation* share = nullptr;
                for (const SharedConversation& s : shares_) {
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
            case VarnuTab::Kind::overview:
            case VarnuTab::Kind::settings:
                continue;
        }
        add(spec);
    }

    auto* plus = new SymbolButton(QStringLiteral("plus"), 11, Role::TextDim,
                                  QStringLiteral("New workspace (Ctrl+N)"), this);
    plus->setObjectName(QStringLiteral("newWorkspace"));
    plus->setBoxSize(QSize(kPlusWidth, kStripHeight));
    connect(plus, &QAbstractButton::clicked, this, &TabBar::newWorkspaceRequested);
    row_->addWidget(plus);
    row_->addStretch(1);
}

}  // namespace varnu
