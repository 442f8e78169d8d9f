#include "features/shell/ui/OverviewDashboard.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/VarnuFormat.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuGradientButton.h"
#include "design/ui/VarnuPanel.h"
#include "design/ui/VarnuSearchField.h"
#include "design/ui/VarnuSegment.h"
#include "design/ui/VarnuStatCard.h"
#include "features/shell/ui/OverviewAccessible.h"
#include "features/shell/ui/WorkspaceRow.h"
#include "platform/ui/Symbols.h"

namespace varnu {
namespace {

constexpr int kPageMargin = 24;
constexpr int kTopBarHeight = 64;
constexpr int kSegmentHeight = 30;
constexpr int kCardHeight = 96;
constexpr int kCardGap = 12;
constexpr int kPanelHeaderHeight = 40;
constexpr int kHostWidth = 170;
constexpr int kCliWidth = 120;
constexpr int kBranchWidth = 130;
constexpr int kStatusWidth = 110;
constexpr int kCellPadding = 14;
constexpr qreal kCardRadius = 12;
constexpr int kFilterMinWidth = 220;
constexpr int kFilterMaxWidth = 300;
constexpr int kButtonWidth = 196;

// The row wash of the table, leading edge to trailing edge.
void paintRowWash(QPainter& p, const QRectF& r, WorkspaceSignal signal, const Palette& palette) {
    QLinearGradient g(r.topLeft(), r.topRight());
    auto three = [&g](const QColor& c, qreal base) {
        g.setColorAt(0, withAlpha(c, base));
        g.setColorAt(0.52, withAlpha(c, base / 2.6));
        g.setColorAt(1, withAlpha(c, base / 4));
    };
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
            g.setColorAt(0, withAlpha(palette.surfaceHover, hover * 0.75));
            g.setColorAt(1, withAlpha(palette.surfaceHover, hover * 0.2625));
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
        setFixedSize(10, 10);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentPalette().success);
        p.drawEllipse(QRectF(2, 2, 6, 6));
    }
};

}  // namespace

OverviewDashboard::OverviewDashboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview"));
    setAccessibleName(QStringLiteral("Dashboard"));
    followTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(kPageMargin, 0, kPageMargin, 0);
    row->setSpacing(12);
    auto* title = new ThemedLabel(QStringLiteral("Workspaces"),
                                  VarnuFont::font(VarnuFont::Face::SemiBold, 17), Role::Text, top);
    title->setObjectName(QStringLiteral("overviewTitle"));
    row->addWidget(title);
    row->addStretch(1);
    search_ = new VarnuSearchField(QStringLiteral("Filter workspaces…"), top);
    search_->setObjectName(QStringLiteral("overviewFilter"));
    search_->setMinimumWidth(kFilterMinWidth);
    search_->setMaximumWidth(kFilterMaxWidth);
    search_->lineEdit()->setAccessibleName(QStringLiteral("Filter workspaces"));
    connect(search_, &VarnuSearchField::textChanged, this, &OverviewDashboard::refresh);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(search_, 1, Qt::AlignVCenter);
    auto* button = new VarnuGradientButton(QStringLiteral("New workspace"),
                                           QStringLiteral("Ctrl+N"), QStringLiteral("plus"), top);
    button->setObjectName(QStringLiteral("overviewNewWorkspace"));
    button->setAccessibleName(QStringLiteral("New workspace"));
    connect(button, &QAbstractButton::clicked, this, &OverviewDashboard::newWorkspaceRequested);
    row->addWidget(button, 0, Qt::AlignVCenter);
    column->addWidget(top);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(kPageMargin, 14, kPageMargin, kPageMargin);
    body->setSpacing(16);
    QList<VarnuSegment::Option> options;
    for (OverviewModel::Lens lens : OverviewModel::lenses())
        options << VarnuSegment::Option{int(lens), OverviewModel::lensLabel(lens)};
    lenses_ = new VarnuSegment(
        options, int(lens_),
        [this](const QVariant& value) -> std::optional<qint64> {
            return model().count(OverviewModel::Lens(value.toInt()));
        },
        this);
    lenses_->setObjectName(QStringLiteral("overviewLenses"));
    connect(lenses_, &VarnuSegment::activated, this,
            [this](const QVariant& value) { setLens(OverviewModel::Lens(value.toInt())); });
    auto* lensRow = new QHBoxLayout;
    lensRow->addWidget(lenses_);
    lensRow->addStretch(1);
    body->addLayout(lensRow);

    cardsRow_ = new QHBoxLayout;
    cardsRow_->setSpacing(kCardGap);
    body->addLayout(cardsRow_);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(new ThemedLabel(QStringLiteral("Workspaces"),
                                         VarnuFont::font(VarnuFont::Face::SemiBold, 14), Role::Text,
                                         header));
    liveDot_ = new LiveDot(header);
    headerRow->addWidget(liveDot_);
    subtitle_ =
        new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, 12), Role::TextDim, header);
    subtitle_->setObjectName(QStringLiteral("overviewSubtitle"));
    headerRow->addWidget(subtitle_);
    headerRow->addStretch(1);
    table_ = new OverviewTable(this);
    connect(table_, &OverviewTable::rowPressed, this, &OverviewDashboard::workspaceChosen);
    auto* panel = new VarnuPanel(header, table_, this);
    body->addWidget(panel, 1);
    column->addLayout(body, 1);
    refresh();
}

QLineEdit* OverviewDashboard::filterField() const {
    return search_->lineEdit();
}

OverviewModel OverviewDashboard::model() const {
    return OverviewModel{&data_.workspaces, &data_.hosts, data_.hasLoadedWorkspaces, now_};
}

void OverviewDashboard::setData(const NavigationData& data) {
    data_ = data;
    refresh();
}

void OverviewDashboard::setLens(OverviewModel::Lens lens) {
    lens_ = lens;
    refresh();
}

void OverviewDashboard::refresh() {
    now_ = QDateTime::currentDateTimeUtc();
    const OverviewModel m = model();
    QList<OverviewModel::Row> rows = m.rows(lens_, search_->text());
    lenses_->setSelection(int(lens_));
    lenses_->refreshCounts();
    // A card is made again only when its dot comes or goes; otherwise its texts change.
    const QList<OverviewModel::StatCard> cards = m.statCards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const OverviewModel::StatCard& c = cards[i];
        if (i < cards_.size() && shownCards_[i].showDot == c.showDot) {
            cards_[i]->setValue(c.value, c.of);
            cards_[i]->setSub(c.sub);
        } else {
            auto* card = new VarnuStatCard(c.label, c.value, c.of, c.sub, c.showDot, c.hero, this);
            card->setObjectName(QStringLiteral("statCard%1").arg(i));
            if (i < cards_.size()) {
                delete cardsRow_->replaceWidget(cards_[i], card);
                cards_[i]->hide();
                cards_[i]->deleteLater();
                cards_[i] = card;
            } else {
                cardsRow_->addWidget(card, 1);
                cards_ << card;
            }
        }
    }
    shownCards_ = cards;
    subtitle_->setText(m.panelSubtitle(rows.size()));
    liveDot_->setVisible(!m.live().isEmpty());
    table_->setRows(std::move(rows), m, m.emptyTable());
}

void OverviewDashboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette& palette = Theme::current().palette();
    p.fillRect(rect(), palette.bg);
    p.fillRect(QRect(0, 0, width(), kTopBarHeight), withAlpha(palette.bg, 0.78));
    p.fillRect(QRect(0, kTopBarHeight - 1, width(), 1), palette.hairline);
}

OverviewTable::OverviewTable(QWidget* parent) : QAbstractScrollArea(parent) {
    // Before anything asks for this widget's accessible face, which is then kept.
    OverviewAccessible::install();
    setObjectName(QStringLiteral("overviewTable"));
    setAccessibleName(QStringLiteral("Workspaces"));
    setFrameShape(QFrame::NoFrame);
    // Wide tables scroll sideways without a bar (wheel and touchpad still move it).
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBars::apply(this);
    viewport()->setMouseTracking(true);
}

void OverviewTable::setRows(QList<OverviewModel::Row> rows, const OverviewModel& model,
                            QString emptyText) {
    rows_ = std::move(rows);
    hostStatus_.clear();
    hostStatus_.reserve(rows_.size());
    // Host statuses are looked up once per refresh through a map, not per painted row.
    QHash<QString, QString> statuses;
    if (model.hosts) {
        for (const AgentHost& h : *model.hosts) {
            if (!statuses.contains(h.id))
                statuses.insert(h.id, h.status);
        }
    }
    for (const OverviewModel::Row& r : rows_) {
        auto it = statuses.constFind(r.workspace->agentHostId);
        hostStatus_ << (it == statuses.constEnd() ? std::nullopt : std::optional<QString>(*it));
    }
    empty_ = std::move(emptyText);
    now_ = model.now;
    updateScroll();
    viewport()->update();
    Q_EMIT rowsChanged();
}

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
    updateScroll();
}

void OverviewTable::scrollContentsBy(int, int) {
    viewport()->update();
}

qsizetype OverviewTable::rowAt(const QPoint& pos) const {
    const int y = pos.y() + verticalScrollBar()->value() - kHeaderHeight;
    if (pos.y() < kHeaderHeight || y < 0)
        return -1;
    const qsizetype i = y / kRowHeight;
    return i < rows_.size() ? i : -1;
}

QRect OverviewTable::rowRect(qsizetype row) const {
    if (row < 0 || row >= rows_.size())
        return {};
    return QRect(-horizontalScrollBar()->value(),
                 kHeaderHeight + int(row) * kRowHeight - verticalScrollBar()->value(),
                 std::max(kMinWidth, viewport()->width()), kRowHeight);
}

void OverviewTable::press(qsizetype row) {
    if (row >= 0 && row < rows_.size())
        Q_EMIT rowPressed(rows_[row].workspace->id);
}

void OverviewTable::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Theme::current().palette();
    const int width = std::max(kMinWidth, viewport()->width());
    const int dx = -horizontalScrollBar()->value();

    const int nameWidth = width - kHostWidth - kCliWidth - kBranchWidth - kStatusWidth;
    const int colX[] = {0, nameWidth, nameWidth + kHostWidth, nameWidth + kHostWidth + kCliWidth,
                        nameWidth + kHostWidth + kCliWidth + kBranchWidth};
    const int colW[] = {nameWidth, kHostWidth, kCliWidth, kBranchWidth, kStatusWidth};

    if (rows_.isEmpty()) {
        p.setPen(palette.textDim);
        p.setFont(VarnuFont::font(VarnuFont::Face::Regular, 13));
        p.drawText(viewport()->rect().adjusted(0, kHeaderHeight, 0, 0), Qt::AlignCenter, empty_);
    }

    const int scroll = verticalScrollBar()->value();
    const qsizetype first = std::max(0, scroll / kRowHeight);
    const qsizetype last =
        std::min<qsizetype>(rows_.size(), (scroll + viewport()->height()) / kRowHeight + 1);
    for (qsizetype i = first; i < last; ++i) {
        const OverviewModel::Row& row = rows_[i];
        const Workspace& w = *row.workspace;
        const QRect r(dx, kHeaderHeight + int(i) * kRowHeight - scroll, width, kRowHeight);
        paintRowWash(p, r, row.signal, palette);
        if (row.signal == WorkspaceSignal::Attention || row.signal == WorkspaceSignal::Failed) {
            Shapes::fill(
                p, QRectF(r.left() + 1, r.top() + 8, 2.5, r.height() - 16), 2,
                row.signal == WorkspaceSignal::Attention ? palette.warning : palette.danger);
        }
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), palette.hairline);

        // Name.
        const int nx = r.left() + colX[0] + kCellPadding;
        WorkspaceRow::paintAgentMark(p, QRectF(nx, r.center().y() - 8, 16, 16), w.cliAgent,
                                     palette);
        const QFont nameFont = VarnuFont::font(VarnuFont::Face::Medium, 13);
        const int textX = nx + 26;
        const int textW = colW[0] - kCellPadding - 26 - 20;
        p.setFont(nameFont);
        p.setPen(palette.text);
        const QString name =
            QFontMetricsF(nameFont).elidedText(w.displayName(), Qt::ElideRight, textW);
        p.drawText(QRect(textX, r.top() + 10, textW, 20), Qt::AlignVCenter | Qt::AlignLeft, name);
        if (w.e2eEnabled) {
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
        p.setBrush(VarnuFormat::hostDot(hostStatus_[i]));
        p.drawEllipse(QRectF(hx, r.top() + 17, 6, 6));
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, 12.5);
        p.setFont(small);
        p.setPen(palette.textMid);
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
        p.drawText(QRect(r.left() + colX[3], r.top(), colW[3] - 8, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(w.branch.value_or(QStringLiteral("—")),
                                                      Qt::ElideRight, colW[3] - 8));

        // Status pill.
        const QString pill = WorkspaceSignals::pillLabel(row.signal);
        const QFont pillFont = VarnuFont::font(VarnuFont::Face::Medium, 11);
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
        const int x = dx + colX[c] + (c == 0 ? kCellPadding : 0);
        p.drawText(QRect(x, 0, colW[c], kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(titles[c]));
    }
}

void OverviewTable::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    press(rowAt(e->position().toPoint()));
}

void OverviewTable::mouseMoveEvent(QMouseEvent* e) {
    viewport()->setCursor(rowAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
}

}  // namespace varnu
