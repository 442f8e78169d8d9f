/*
 * Shows the user's earlier submissions with their age and a refresh button. The model's changed
 * signal runs refresh(), which updates the header controls and asks the body column to rebuild;
 * the column then calls fill() to choose between failure, loading, list and empty text. Refresh
 * and retry both go through relist(), and their result comes back through the model's signal
 * rather than a return value.
 */
#include "features/support/ui/FeedbackSubmissions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingProse.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/ThemedLabel.h"
#include "features/support/FeedbackModel.h"
#include "features/support/ui/FeedbackList.h"
#include "features/support/ui/SupportColumn.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {

// The guarded pointer is taken by value so that the coroutine's frame holds its own copy. A model
// that is already gone ends the task without a load.
QCoro::Task<> relist(QPointer<FeedbackModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> load = model->loadMine(true);
    co_await std::move(load);
}

}  // namespace

FeedbackSubmissions::FeedbackSubmissions(FeedbackModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("feedbackSubmissions"));
    auto* trailing = new QWidget;
    auto* controls = BareBox::rowOf(trailing, Spacing::l);
    m_freshness = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption), Role::TextFaint);
    m_freshness->setObjectName(QStringLiteral("feedbackFreshness"));
    controls->addWidget(m_freshness);
    m_refresh = new BillingButton(QStringLiteral("Refresh"), BillingButton::Kind::link);
    m_refresh->setObjectName(QStringLiteral("feedbackRefresh"));
    m_refresh->setBusyTitle(QStringLiteral("Refreshing…"));
    // The click handler holds a guarded pointer rather than the reference, so the task it starts
    // can tell whether the model still exists.
    QPointer<FeedbackModel> weak(&model);
    connect(m_refresh, &QAbstractButton::clicked, this,
            [weak] { detach(relist(weak), "feedback refresh"); });
    controls->addWidget(m_refresh);
    m_body = new SupportColumn(0, [this](SupportColumn& body) { fill(body); });
    m_body->setObjectName(QStringLiteral("feedbackList"));
    auto* section =
        new BillingSection(QStringLiteral("Your submissions"), std::nullopt, m_body, trailing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
    // Called once by hand to set the first state; later calls come from the signal.
    refresh();
    connect(&model, &FeedbackModel::changed, this, &FeedbackSubmissions::refresh);
}

void FeedbackSubmissions::refresh() {
    // Freshness is worked out each time the list is drawn.
    const auto ago = BillingFormat::ago(m_model.loadedAt(), m_model.now());
    m_freshness->setText(ago ? QStringLiteral("as of ") + *ago : QString());
    // Hidden when no age can be given, so that no bare "as of" is left standing.
    m_freshness->setVisible(ago.has_value());
    m_refresh->setBusy(m_model.mine().isLoading());
    m_body->rebuildLater();
}

void FeedbackSubmissions::fill(SupportColumn& body) {
    const auto& mine = m_model.mine();
    QPointer<FeedbackModel> weak(&m_model);
    // Failure, loading and value are tested separately instead of as alternatives, so if the model
    // still holds an earlier list, it stays on view below the message of a failed or running
    // reload.
    if (mine.isFailed())
        body.add(new BillingLoadFailure(mine.failure(),
                                        [weak] { detach(relist(weak), "feedback retry"); }));
    if (mine.isLoading())
        body.add(new BillingWorking(QStringLiteral("Loading your submissions…")));
    if (const auto* items = mine.value()) {
        if (!items->empty()) {
            // One list widget serves every rebuild, which lets setItems() compare with the rows
            // already there and repaint just the changed ones. The guarded pointer turns null if
            // the widget is destroyed, and the next fill then makes a new one.
            if (!m_list) {
                m_list = new FeedbackList;
                body.keep(m_list);
            }
            m_list->setItems(*items);
            body.add(m_list);
            // Shown explicitly, as a reused widget may still be hidden from an earlier pass.
            m_list->show();
        }
        // An empty answer is different from no answer: this text needs a loaded list with nothing
        // in it, and does not appear before the first load has delivered one.
        if (items->empty()) {
            auto* empty = new QWidget;
            empty->setObjectName(QStringLiteral("feedbackEmpty"));
            auto* lines = BareBox::columnOf(empty, Spacing::xs);
            lines->addWidget(new ThemedLabel(
                QStringLiteral("Nothing sent yet"),
                VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body), Role::Text));
            lines->addWidget(new BillingAside(
                QStringLiteral("Anything you send from here — or from the web app — shows up in "
                               "this list with its current state.")));
            body.add(empty);
        }
    }
}

}  // namespace varnu
