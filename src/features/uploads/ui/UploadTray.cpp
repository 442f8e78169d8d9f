#include "features/uploads/ui/UploadTray.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/IconButton.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadPresentation.h"
#include "features/uploads/ui/UploadControls.h"

namespace varnu {

namespace {
constexpr int kHeaderHeight = 32;
constexpr int kStatusLines = 3;
constexpr qreal kShadowRadius = 12;
constexpr int kShadowOffset = 4;
}  // namespace

// One upload's row: its widgets are made once and follow the upload's phase. The row after
// it is set off by a hairline that the row draws under itself, hidden on the last row.
class UploadRow final : public QWidget {
public:
    UploadRow(UploadCoordinator& coordinator, const QUuid& id, QWidget* parent)
        : QWidget(parent), m_coordinator(&coordinator), m_id(id) {
        setObjectName(QStringLiteral("uploadRow"));
        auto* outer = BareBox::columnOf(this, 0);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
        column->setSpacing(Spacing::xs);
        outer->addLayout(column);
        m_line = new BillingHairline(Qt::Horizontal, Role::Hairline, this);
        outer->addWidget(m_line);

        auto* top = new QHBoxLayout;
        top->setSpacing(Spacing::m);
        m_name = new ElidedLabel(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                 Role::Text, Qt::ElideMiddle, this);
        m_name->setObjectName(QStringLiteral("uploadRowName"));
        top->addWidget(m_name, 1);
        top->addSpacing(4);
        m_retry = new UploadTextButton(QStringLiteral("Try again"), Role::Accent, this);
        m_retry->setObjectName(QStringLiteral("uploadRowRetry"));
        act(m_retry, &UploadCoordinator::retry);
        top->addWidget(m_retry);
        m_cancel = cross(Role::TextDim, QStringLiteral("Cancel"), "uploadRowCancel",
                         &UploadCoordinator::cancel);
        top->addWidget(m_cancel);
        m_lock = new SymbolView(QStringLiteral("lock"), TypeScale::micro, Role::TextFaint, this);
        m_lock->setObjectName(QStringLiteral("uploadRowLock"));
        m_lock->setToolTip(
            QStringLiteral("Encrypted attachments are sent in one go and can't be interrupted"));
        top->addWidget(m_lock);
        m_dismiss = cross(Role::TextFaint, QStringLiteral("Dismiss"), "uploadRowDismiss",
                          &UploadCoordinator::dismiss);
        top->addWidget(m_dismiss);
        column->addLayout(top);

        m_status = new ThemedLabel(QString(),
                                   VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                   Role::TextDim, this);
        m_status->setObjectName(QStringLiteral("uploadRowStatus"));
        m_status->setWordWrap(true);
        m_status->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * kStatusLines);
        column->addWidget(m_status);
        // The bar keeps a little more room above it than the lines keep between them.
        m_barBox = new QWidget(this);
        auto* barLayout = BareBox::columnOf(m_barBox, 0);
        barLayout->setContentsMargins(0, Spacing::xxs, 0, 0);
        m_bar = new UploadProgressBar(m_barBox);
        m_bar->setObjectName(QStringLiteral("uploadRowBar"));
        barLayout->addWidget(m_bar);
        column->addWidget(m_barBox);
    }

    // Shows the upload as it is now.
    void follow(const UploadItem& item, bool last) {
        const UploadPresentation::Row look = UploadPresentation::row(item);
        if (accessibleName() != item.name)
            setAccessibleName(item.name);
        m_name->setFullText(item.name);
        using Trailing = UploadPresentation::Row::Trailing;
        m_retry->setVisible(look.offersRetry);
        m_cancel->setVisible(look.trailing == Trailing::cancel);
        m_lock->setVisible(look.trailing == Trailing::lock);
        m_dismiss->setVisible(look.trailing == Trailing::dismiss);
        m_status->setText(look.status);
        if (m_status->role() != look.statusRole)
            m_status->setRole(look.statusRole);
        if (look.determinateBar)
            m_bar->setFraction(look.fraction);
        else if (look.indeterminateBar && !m_bar->indeterminate())
            m_bar->setIndeterminate();
        else if (!look.indeterminateBar && m_bar->indeterminate())
            m_bar->setFraction(0);  // stops its sliding while hidden
        m_barBox->setVisible(look.determinateBar || look.indeterminateBar);
        m_line->setVisible(!last);
    }

    // The row's buttons, in the order Tab reaches them.
    std::vector<QWidget*> controls() const { return {m_retry, m_cancel, m_dismiss}; }

private:
    // The button calls `action` with this row's upload, while the queue is there.
    void act(QAbstractButton* button, void (UploadCoordinator::*action)(const QUuid&)) {
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_coordinator)
                ((*m_coordinator).*action)(m_id);
        });
    }
    // The cross at the row's end.
    QAbstractButton* cross(Role role, const QString& tip, const char* name,
                           void (UploadCoordinator::*action)(const QUuid&)) {
        auto* button =
            uploadSymbolButton(QStringLiteral("xmark"), TypeScale::micro, role, tip, this);
        button->setObjectName(QString::fromLatin1(name));
        act(button, action);
        return button;
    }

    QPointer<UploadCoordinator> m_coordinator;
    const QUuid m_id;
    ElidedLabel* m_name;
    UploadTextButton* m_retry;
    QAbstractButton* m_cancel;
    SymbolView* m_lock;
    QAbstractButton* m_dismiss;
    ThemedLabel* m_status;
    QWidget* m_barBox;
    UploadProgressBar* m_bar;
    BillingHairline* m_line;
};

UploadTray::UploadTray(UploadCoordinator& coordinator, QWidget* parent)
    : QWidget(parent), m_coordinator(&coordinator) {
    setObjectName(QStringLiteral("uploadTray"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    headerRow->setSpacing(Spacing::m);
    m_title = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body), Role::Text, header);
    m_title->setObjectName(QStringLiteral("uploadTrayTitle"));
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_clear = new UploadTextButton(QStringLiteral("Clear"), Role::TextDim, header);
    m_clear->setObjectName(QStringLiteral("uploadTrayClear"));
    headerRow->addWidget(m_clear);
    outer->addWidget(header);
    m_rule = new BillingHairline(Qt::Horizontal, Role::BgLine, this);
    outer->addWidget(m_rule);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("uploadTrayList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(m_scroll);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_rows = BareBox::columnOf(m_list, 0);
    m_scroll->setWidget(m_list);
    outer->addWidget(m_scroll);

    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_coordinator)
            m_coordinator->dismissFinished();
    });
    connect(&coordinator, &UploadCoordinator::changed, this, &UploadTray::scheduleRefresh);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    setFixedWidth(kCardWidth + 2 * kInset);
    hide();
    // Drawn once the page has placed it: moving it into the pane hides it again.
    scheduleRefresh();
}

QSize UploadTray::sizeHint() const {
    return {kCardWidth + 2 * kInset, QWidget::sizeHint().height()};
}

void UploadTray::scheduleRefresh() {
    // A burst of changes (a chunk each) is drawn once.
    if (std::exchange(m_pending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        refresh();
    });
}

void UploadTray::refresh() {
    const std::vector<UploadItem> none;
    const std::vector<UploadItem>& items = m_coordinator ? m_coordinator->items() : none;
    QSet<QUuid> listed;
    for (const UploadItem& item : items)
        listed.insert(item.id);
    for (auto it = m_rowOf.begin(); it != m_rowOf.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        std::erase(m_order, it.value());
        delete it.value();
        it = m_rowOf.erase(it);
    }
    if (items.empty()) {
        m_revealed.reset();
        hide();
        return;
    }
    m_title->setText(UploadPresentation::trayTitle(m_coordinator->activeCount()));
    m_clear->setVisible(std::any_of(items.begin(), items.end(),
                                    [](const UploadItem& i) { return !i.phase.isActive(); }));
    std::vector<UploadRow*> order;
    order.reserve(items.size());
    for (const UploadItem& item : items) {
        UploadRow*& row = m_rowOf[item.id];
        if (!row)
            row = new UploadRow(*m_coordinator, item.id, m_list);
        // A row counts as the last by its id, so a name shared by two rows never matters.
        row->follow(item, item.id == items.back().id);
        order.push_back(row);
    }
    arrange(std::move(order));
    // The rows wrap their status lines, so their height depends on the card's width.
    m_rows->activate();
    const int listHeight = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(kCardWidth)
                                                       : m_rows->totalSizeHint().height();
    m_scroll->setFixedHeight(std::min(kListMaxHeight, listHeight));
    show();
    raise();
    updateGeometry();
    adjustSize();
    revealCurrent();
}

void UploadTray::arrange(std::vector<UploadRow*> order) {
    if (order == m_order)
        return;
    m_order = std::move(order);
    while (QLayoutItem* old = m_rows->takeAt(0))
        delete old;
    QWidget* previous = m_clear;
    for (UploadRow* row : m_order) {
        m_rows->addWidget(row);
        // The list's children in the order shown, for whatever walks them (assistive
        // technology reads them so).
        row->raise();
        // Shown now: a child added to a shown parent is shown only later, and until then
        // the layout counts it as empty, so the list would be measured without its rows.
        row->show();
        // Tab walks the rows in the order they are shown, whenever each was added.
        for (QWidget* control : row->controls()) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

void UploadTray::revealCurrent() {
    const std::optional<QUuid> current = m_coordinator->currentItemId();
    if (current == m_revealed)
        return;
    // Once, when the upload starts: the list may be scrolled away from it afterwards.
    m_revealed = current;
    if (UploadRow* row = current ? m_rowOf.value(*current) : nullptr)
        m_scroll->ensureWidgetVisible(row, 0, 0);
}

void UploadTray::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Theme::current().palette();
    const bool dark = Theme::current().isDark();
    const QRectF card = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // A soft shadow: stacked translucent outlines growing out of the card, offset down.
    const qreal opacity = dark ? 0.45 : 0.12;
    for (int i = int(kShadowRadius); i > 0; --i) {
        QColor c(0, 0, 0);
        c.setAlphaF(opacity * (1.0 - qreal(i) / kShadowRadius) / kShadowRadius * 2.0);
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i + kShadowOffset, i, i + kShadowOffset),
                            Radius::box + i, Radius::box + i);
        p.fillPath(ring, c);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, Radius::box, Radius::box);
    p.fillPath(shape, pal.bgElev);
    p.setPen(QPen(pal.border, 1));
    p.drawPath(shape.translated(0, 0));
}

}  // namespace varnu
