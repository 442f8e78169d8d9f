#include "features/uploads/ui/UploadTray.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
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
    if (!m_coordinator) {
        hide();
        return;
    }
    const auto& items = m_coordinator->items();
    while (QLayoutItem* old = m_rows->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    if (items.empty()) {
        hide();
        return;
    }
    m_title->setText(UploadPresentation::trayTitle(m_coordinator->activeCount()));
    m_clear->setVisible(std::any_of(items.begin(), items.end(),
                                    [](const UploadItem& i) { return !i.phase.isActive(); }));
    for (int i = 0; i < int(items.size()); ++i) {
        // Shown now: a child added to a shown parent is shown only later, and until then
        // the layout counts it as empty, so the list would be measured without its rows.
        QWidget* row = makeRow(i);
        m_rows->addWidget(row);
        row->show();
        if (i + 1 < int(items.size())) {
            auto* line = new BillingHairline(Qt::Horizontal, Role::Hairline, m_list);
            m_rows->addWidget(line);
            line->show();
        }
    }
    // The rows wrap their status lines, so their height depends on the card's width.
    m_rows->activate();
    const int listHeight = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(kCardWidth)
                                                       : m_rows->totalSizeHint().height();
    m_scroll->setFixedHeight(std::min(kListMaxHeight, listHeight));
    show();
    raise();
    updateGeometry();
    adjustSize();
}

QWidget* UploadTray::makeRow(int index) {
    const UploadItem item = m_coordinator->items().at(size_t(index));
    const UploadPresentation::Row look = UploadPresentation::row(item);
    auto* row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("uploadRow"));
    row->setAccessibleName(item.name);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    column->setSpacing(Spacing::xs);

    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::m);
    auto* name = new ElidedLabel(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                 Role::Text, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("uploadRowName"));
    name->setFullText(item.name);
    top->addWidget(name, 1);
    top->addSpacing(4);
    QPointer<UploadCoordinator> coordinator = m_coordinator;
    const QUuid id = item.id;
    if (look.offersRetry) {
        auto* retry = new UploadTextButton(QStringLiteral("Try again"), Role::Accent, row);
        retry->setObjectName(QStringLiteral("uploadRowRetry"));
        connect(retry, &QAbstractButton::clicked, this, [coordinator, id] {
            if (coordinator)
                coordinator->retry(id);
        });
        top->addWidget(retry);
    }
    // The cross at the row's end: pressed, it asks the coordinator to `act` on this upload.
    const auto addCross = [&](Role role, const QString& tip, const QString& name,
                              void (UploadCoordinator::*act)(const QUuid&)) {
        auto* cross = uploadSymbolButton(QStringLiteral("xmark"), TypeScale::micro, role, tip, row);
        cross->setObjectName(name);
        connect(cross, &QAbstractButton::clicked, this, [coordinator, id, act] {
            if (coordinator)
                ((*coordinator).*act)(id);
        });
        top->addWidget(cross);
    };
    switch (look.trailing) {
        case UploadPresentation::Row::Trailing::cancel:
            addCross(Role::TextDim, QStringLiteral("Cancel"), QStringLiteral("uploadRowCancel"),
                     &UploadCoordinator::cancel);
            break;
        case UploadPresentation::Row::Trailing::lock: {
            auto* lock =
                new SymbolView(QStringLiteral("lock"), TypeScale::micro, Role::TextFaint, row);
            lock->setObjectName(QStringLiteral("uploadRowLock"));
            lock->setToolTip(QStringLiteral(
                "Encrypted attachments are sent in one go and can't be interrupted"));
            top->addWidget(lock);
            break;
        }
        case UploadPresentation::Row::Trailing::dismiss:
            addCross(Role::TextFaint, QStringLiteral("Dismiss"), QStringLiteral("uploadRowDismiss"),
                     &UploadCoordinator::dismiss);
            break;
    }
    column->addLayout(top);

    auto* status =
        new ThemedLabel(look.status, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        look.statusRole, row);
    status->setObjectName(QStringLiteral("uploadRowStatus"));
    status->setWordWrap(true);
    status->setMaximumHeight(QFontMetrics(status->font()).lineSpacing() * kStatusLines);
    column->addWidget(status);
    if (look.determinateBar || look.indeterminateBar) {
        column->addSpacing(Spacing::xxs);
        auto* bar = new UploadProgressBar(row);
        bar->setObjectName(QStringLiteral("uploadRowBar"));
        if (look.determinateBar)
            bar->setFraction(look.fraction);
        else
            bar->setIndeterminate();
        column->addWidget(bar);
    }
    return row;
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
