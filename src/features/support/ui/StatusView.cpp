/*
 * Builds the service-status page and makes its changing part anew whenever the StatusModel reports
 * a change. The constructor lays out a fixed header once and puts a SupportColumn below it. That
 * column calls fill(), which reads the model's load state and shows a waiting line, a failure or
 * the full answer. Refresh controls start a refresh on the model and touch no widget themselves;
 * what they lead to reaches the page through the model's changed signal. The signal is connected
 * before the poll starts, and the first fill runs before either.
 */
#include "features/support/ui/StatusView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingPane.h"
#include "design/ui/BillingProse.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingWebLink.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/support/StatusModel.h"
#include "features/support/StatusPresentation.h"
#include "features/support/ui/StatusCards.h"
#include "features/support/ui/SupportColumn.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
// Given to the pane as its width limit; the header and the body sit inside the same pane and share
// it.
constexpr qreal kStatusViewMaxWidth = 720;

// Holds the model by QPointer because a click may start this when the model is already gone; it
// then ends without doing anything. The model is not touched here after the await, so one check up
// front is enough.
QCoro::Task<> refreshStatus(QPointer<StatusModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> refresh = model->refresh();
    co_await std::move(refresh);
}

// Stacks the children from top to bottom in list order. The box comes back without a parent, so
// the caller has to place it in a layout or another container, which then takes it over.
QWidget* column(int spacing, const QList<QWidget*>& children) {
    auto* box = new QWidget;
    QVBoxLayout* layout = BareBox::columnOf(box, spacing);
    for (QWidget* child : children)
        layout->addWidget(child);
    return box;
}
}  // namespace

// The model takes this view as its parent, and it exists before the body runs, which the first
// fill below relies on.
StatusView::StatusView(StatusFetch fetch, Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_model(new StatusModel(std::move(fetch), clock, this)) {
    setObjectName(QStringLiteral("statusView"));
    followTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pane = new BillingPane(kStatusViewMaxWidth, this);
    layout->addWidget(pane);

    auto* titleRow = new QWidget;
    auto* row = BareBox::rowOf(titleRow, Spacing::m);
    row->addWidget(new ThemedLabel(QStringLiteral("Varnu status"),
                                   VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                                   Role::Text));
    row->addStretch(1);
    auto* link = new BillingWebLink(StatusPresentation::webHost(), StatusPresentation::webPage());
    link->setObjectName(QStringLiteral("statusWebLink"));
    row->addWidget(link);
    pane->addWidget(column(
        Spacing::xs,
        {titleRow, new BillingProse(QStringLiteral(
                       "Whether Varnu itself is up. This page talks to the control plane directly "
                       "and needs no account, so it still answers when your session does not."))}));

    // The column just stores this callback; nothing is filled until rebuildNow() runs, by which
    // time m_body is assigned.
    m_body = new SupportColumn(Spacing::page, [this](SupportColumn& body) { fill(body); });
    m_body->setObjectName(QStringLiteral("statusBody"));
    pane->addWidget(m_body);
    // The first fill is made directly, so the page has content before the model has signalled
    // anything.
    m_body->rebuildNow();
    // The rebuild is queued, not immediate: a refresh started by a click may signal from inside
    // the button's own handler, and rebuilding there would delete the button while it is still
    // running.
    connect(m_model, &StatusModel::changed, m_body, &SupportColumn::rebuildLater);
    // Nobody awaits the poll, so it is detached. Starting it after the connect means that a change
    // it signals straight away is not missed.
    detach(m_model->poll(), "status poll");
}

StatusView::~StatusView() = default;

// Works from the model's state at this moment and adds to a column that rebuildNow() has just
// emptied. Idle, loading and failed return early; what follows them needs an answer.
void StatusView::fill(SupportColumn& body) {
    QPointer<StatusModel> model(m_model);
    // Shared by the failure, the stale notice and the Refresh button. It captures the guarded
    // pointer rather than this, so a copy kept by a widget does not depend on the view being
    // alive.
    auto refresh = [model] { detach(refreshStatus(model), "status refresh"); };
    const auto& load = m_model->load();
    // Idle reads as checking too, since the first fill happens before the poll has begun.
    if (load.isIdle() || load.isLoading()) {
        body.add(new BillingWorking(QStringLiteral("Checking…")));
        return;
    }
    if (load.isFailed()) {
        auto* failure = new BillingLoadFailure(load.failure(), refresh);
        failure->setObjectName(QStringLiteral("statusUnreachable"));
        body.add(column(
            Spacing::m,
            {failure,
             new BillingAside(QStringLiteral("The status page is served by the control plane. If "
                                             "it will not load at all, that is Varnu being down "
                                             "rather than your connection — the hosted page at ") +
                              StatusPresentation::webHost() +
                              QStringLiteral(" will say the same thing."))}));
        return;
    }
    // The states without an answer have returned above, so the value is dereferenced without a
    // null check.
    const PublicStatusResponse& answer = *load.value();
    // One reading of the clock serves both the stale notice and the footer, so the two ages cannot
    // disagree within one rebuild.
    const QDateTime now = m_clock.now();
    body.add(new StatusOverallBanner(answer.overall));
    // A refresh that failed while an earlier answer is held does not take that answer away: the
    // notice goes above it, and the cards below still show the old data.
    if (const auto& failure = m_model->refreshFailure()) {
        auto* stale = new BillingRule(
            StatusPresentation::staleLine(BillingFormat::ago(m_model->lastCheckedAt(), now)),
            Tone::waiting, *failure,
            {BillingRuleAction::make(QStringLiteral("Try again"), refresh)});
        stale->setObjectName(QStringLiteral("statusStale"));
        body.add(stale);
    }

    QList<QWidget*> components;
    for (const StatusComponent& c : answer.components)
        components << new StatusComponentCard(c);
    if (components.isEmpty())
        components << new BillingProse(
            QStringLiteral("The control plane answered, but listed no components. There is "
                           "nothing being measured right now."));
    body.add(new BillingSection(QStringLiteral("Components"), std::nullopt,
                                column(Spacing::l, components)));

    // Made once from the components of this same answer and handed to each incident card, so
    // incidents and components are labelled from one source.
    const auto labels = StatusPresentation::componentLabels(answer.components);
    QList<QWidget*> incidents;
    for (const StatusIncident& i : StatusPresentation::ordered(answer.incidents))
        incidents << new StatusIncidentCard(i, labels);
    if (incidents.isEmpty())
        incidents << new BillingProse(QStringLiteral("No incidents reported in the last 7 days."));
    body.add(new BillingSection(QStringLiteral("Recent incidents"), std::nullopt,
                                column(Spacing::l, incidents)));

    auto* footer = new QWidget;
    auto* row = BareBox::rowOf(footer, Spacing::l);
    auto* line = new BillingAside(StatusPresentation::footerLine(
        answer.generatedAt, BillingFormat::ago(m_model->lastCheckedAt(), now)));
    line->setObjectName(QStringLiteral("statusFooter"));
    // The stretch factor of 1 gives the line the spare width and leaves the button at the end of
    // the row.
    row->addWidget(line, 1);
    auto* button = new BillingButton(
        m_model->refreshing() ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh"),
        BillingButton::Kind::link);
    button->setObjectName(QStringLiteral("statusRefresh"));
    // The caption and this flag are fixed when the button is made; they change when the model
    // signals and the column is rebuilt.
    button->setAllowed(!m_model->refreshing());
    // The button is also the context object, so the connection goes away with it at the next
    // rebuild.
    QObject::connect(button, &QAbstractButton::clicked, button, refresh);
    row->addWidget(button);
    body.add(footer);
}

void StatusView::paintEvent(QPaintEvent*) {
    // The palette is read at each paint, so a repaint is enough to pick up another theme.
    QPainter(this).fillRect(rect(), currentPalette().bgSoft);
}

}  // namespace varnu
