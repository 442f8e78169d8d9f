/*
 * Builds the news page from the shared model and keeps it in step with it. The constructor makes
 * the fixed frame once, and fill() makes the changing part from the model's state at that moment.
 * Clicks don't touch the widgets: they call the model, whose changed signal asks the column for a
 * rebuild, which runs fill() again. The announcement list is the exception to rebuilding, as it is
 * kept in m_list and given new items. Callbacks and coroutines hold the model through a QPointer,
 * since they can run after it is gone.
 */
#include "features/support/ui/NewsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingNeedsSession.h"
#include "design/ui/BillingPane.h"
#include "design/ui/BillingProse.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSection.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/ThemedLabel.h"
#include "features/support/NewsModel.h"
#include "features/support/ui/NewsList.h"
#include "features/support/ui/SupportColumn.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {

// The QPointer is taken by value so that it lives in the coroutine's own frame. The model may be
// destroyed while the identity reload is awaited, so it is tested again before load(). The
// identity comes first, so the load starts only once that reload has finished.
QCoro::Task<> refreshNews(QPointer<NewsModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> identity = model->reloadIdentity();
    co_await std::move(identity);
    if (!model)
        co_return;
    QCoro::Task<> load = model->load(true);
    co_await std::move(load);
}

// The retry after a failed load: it loads again with the same argument as a refresh, but leaves
// the identity alone.
QCoro::Task<> reloadNews(QPointer<NewsModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> load = model->load(true);
    co_await std::move(load);
}

QCoro::Task<> reloadIdentity(QPointer<NewsModel> model) {
    if (!model)
        co_return;
    QCoro::Task<> identity = model->reloadIdentity();
    co_await std::move(identity);
}
}  // namespace

NewsView::NewsView(NewsModel& model, Chrome chrome, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(chrome == Chrome::standalone ? QStringLiteral("newsPage")
                                               : QStringLiteral("newsHosted"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pane = new BillingPane(kMaxWidth, this);
    layout->addWidget(pane);
    if (chrome == Chrome::standalone) {
        auto* header = new QWidget;
        auto* column = BareBox::columnOf(header, Spacing::xs);
        auto* title = new ThemedLabel(QStringLiteral("News"),
                                      VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::title),
                                      Role::Text);
        title->setObjectName(QStringLiteral("newsHeading"));
        column->addWidget(title);
        column->addWidget(new BillingProse(
            QStringLiteral("Product announcements — new agent builds, changes to how things work, "
                           "and anything that affects a workspace you are already running.")));
        pane->addWidget(header);
    }
    m_body = new SupportColumn(Spacing::page, [this](SupportColumn& body) { fill(body); });
    m_body->setObjectName(QStringLiteral("newsBody"));
    pane->addWidget(m_body);
    // The first fill shows what the model holds already, before any load is started.
    m_body->rebuildNow();
    // Connected ahead of attach() and load(), so that a change signalled by either of them reaches
    // the column.
    connect(&model, &NewsModel::changed, m_body, &SupportColumn::rebuildLater);
    model.attach();
    detach(model.load(false), "news load");
}

// Adds the sections from top to bottom, reading the model afresh on each run. Without a session
// the prompt is the whole content and the method ends there, so m_list is neither made nor
// updated.
void NewsView::fill(SupportColumn& body) {
    QPointer<NewsModel> model(&m_model);
    if (!m_model.hasSession()) {
        body.add(new BillingNeedsSession(
            m_model.appIsLaunching(), [model] { detach(reloadIdentity(model), "news identity"); }));
        return;
    }
    const std::vector<Broadcast> pending = m_model.pendingBroadcasts();
    if (!pending.empty()) {
        auto* list = new QWidget;
        auto* rows = BareBox::columnOf(list, Spacing::l);
        for (const Broadcast& b : pending) {
            std::optional<QString> detail;
            if (b.endsAt)
                detail = QStringLiteral("until ") + BillingFormat::dayAndTime(b.endsAt);
            // The click comes long after pending and its elements are gone, so the lambda needs
            // its own copy of the id.
            const QString id = b.id;
            // Plain text here: the bar above every page shows the same message styled.
            auto* rule =
                new BillingRule(b.message, NewsModel::tone(b.severity), detail,
                                {BillingRuleAction::make(QStringLiteral("Dismiss"), [model, id] {
                                    if (model)
                                        model->dismiss(id);
                                })});
            rule->setObjectName(QStringLiteral("newsBroadcast"));
            rows->addWidget(rule);
        }
        auto* section = new BillingSection(
            QStringLiteral("Right now"),
            QStringLiteral("Messages Varnu is showing everyone. Dismissing one hides it on this "
                           "computer only."),
            list);
        section->setObjectName(QStringLiteral("newsRightNow"));
        body.add(section);
        body.add(new BillingHairline);
    }

    // The title line's trailing controls.
    auto* trailing = new QWidget;
    auto* controls = BareBox::rowOf(trailing, Spacing::l);
    const int unread = m_model.unreadNewsCount();
    // With 3 unread this shows "3 unread" and the button beside it; with 0 neither is made and
    // only Refresh remains.
    if (unread >= 1) {
        auto* count = new ThemedLabel(QStringLiteral("%1 unread").arg(unread),
                                      VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                      Role::TextDim);
        count->setObjectName(QStringLiteral("newsUnreadCount"));
        controls->addWidget(count);
        auto* all =
            new BillingButton(QStringLiteral("Mark all as read"), BillingButton::Kind::link);
        all->setObjectName(QStringLiteral("newsMarkAllRead"));
        connect(all, &QAbstractButton::clicked, all, [model] {
            if (model)
                model->markAllRead();
        });
        controls->addWidget(all);
    }
    auto* refresh = new BillingButton(QStringLiteral("Refresh"), BillingButton::Kind::link);
    refresh->setObjectName(QStringLiteral("newsRefresh"));
    refresh->setBusyTitle(QStringLiteral("Refreshing…"));
    // A rebuild makes a new button, so its busy state has to come from the model. Otherwise a
    // rebuild in the middle of a load would show it idle.
    refresh->setBusy(m_model.news().isLoading());
    connect(refresh, &QAbstractButton::clicked, refresh,
            [model] { detach(refreshNews(model), "news refresh"); });
    controls->addWidget(refresh);

    auto* content = new QWidget;
    auto* column = BareBox::columnOf(content, 0);
    const auto& news = m_model.news();
    // A failure doesn't end the method: if value() still holds items from before, the list follows
    // beneath the failure.
    if (news.isFailed()) {
        column->addWidget(new BillingLoadFailure(
            news.failure(), [model] { detach(reloadNews(model), "news retry"); }));
        column->addSpacing(Spacing::l);
    }
    // Stands in for a missing value, so the tests below need only ask whether items is empty.
    static const std::vector<NewsItem> kNoNews;
    const std::vector<NewsItem>& items = news.value() ? *news.value() : kNoNews;
    // Shown only when there is nothing else to look at. A refresh over existing items leaves them
    // in place, and the Refresh button alone shows the work.
    if (news.isLoading() && items.empty())
        column->addWidget(new BillingWorking(QStringLiteral("Loading announcements…")));
    if (!items.empty()) {
        // Made on the first fill that has items and reused by later ones. The QPointer turns null
        // if the widget is destroyed, and the next fill then makes another.
        if (!m_list) {
            // The click reads the marks as they are then, not as the row was drawn.
            m_list = new NewsList([model](const QString& id) {
                if (!model)
                    return;
                if (model->isRead(id))
                    model->markUnread(id);
                else
                    model->markRead(id);
            });
            body.keep(m_list);
        }
        m_list->setItems(items, [model](const QString& id) { return model && model->isRead(id); });
        column->addWidget(m_list);
        // Qt hides a widget when it gets another parent, so a list moved into this fill's new
        // content has to be shown again. It follows addWidget because showing a widget that has no
        // parent opens it as a window.
        m_list->show();
    }
    // Waits for isLoaded(), so an empty list during a load or after a failed one isn't presented
    // as there being no news.
    if (items.empty() && news.isLoaded()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("newsEmpty"));
        auto* lines = BareBox::columnOf(empty, Spacing::xs);
        lines->addWidget(new ThemedLabel(QStringLiteral("Nothing announced yet"),
                                         VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                         Role::Text));
        lines->addWidget(new BillingAside(
            QStringLiteral("Release notes and product news land here. There is nothing to catch "
                           "up on — this isn't a failed load.")));
        column->addWidget(empty);
    }
    auto* section =
        new BillingSection(QStringLiteral("Announcements"), std::nullopt, content, trailing);
    section->setObjectName(QStringLiteral("newsAnnouncements"));
    body.add(section);
}

}  // namespace varnu
