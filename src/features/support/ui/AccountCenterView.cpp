/*
 * Builds the sheet that holds news and feedback: a header with the page switch above a stack of
 * two pages. The constructor makes the news page, then attaches to the shared news model and
 * starts a load. The feedback page is made at the first visit to its tab and kept after that. Each
 * change of the news model runs refreshHeader(), which updates both the badge and the
 * organisation's name.
 */
#include "features/support/ui/AccountCenterView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SheetButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuSegment.h"
#include "features/support/FeedbackModel.h"
#include "features/support/NewsModel.h"
#include "features/support/ui/FeedbackView.h"
#include "features/support/ui/NewsView.h"
#include "platform/Cancellation.h"

namespace varnu {

std::optional<qint64> AccountCenterView::newsCount(int unread, int pendingBroadcasts) {
    // Widened before the addition so that two large ints cannot overflow; 3 unread and 2 pending
    // give 5, and 0 in total gives no badge.
    const qint64 total = qint64(unread) + pendingBroadcasts;
    return total > 0 ? std::optional(total) : std::nullopt;
}

AccountCenterView::AccountCenterView(NewsModel& news, std::unique_ptr<FeedbackModel> feedback,
                                     std::optional<FeedbackContext> context,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_news(news),
      m_feedback(std::move(feedback)),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("accountCentre"));
    followTheme(this);
    auto* layout = BareBox::columnOf(this, 0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Spacing::xxl, Spacing::m, Spacing::xxl, Spacing::m);
    header->setSpacing(Spacing::m);
    NewsModel* model = &news;
    // The badge function reads the live news model instead of a stored number, and answers none
    // for the Feedback segment.
    m_segment = new VarnuSegment(
        {{int(Tab::news), QStringLiteral("News")},
         {int(Tab::feedback), QStringLiteral("Feedback")}},
        int(Tab::news), [model](const QVariant& value) -> std::optional<qint64> {
            if (Tab(value.toInt()) != Tab::news)
                return std::nullopt;
            return newsCount(model->unreadNewsCount(), int(model->pendingBroadcasts().size()));
        });
    m_segment->setObjectName(QStringLiteral("accountCentreTabs"));
    connect(m_segment, &VarnuSegment::activated, this,
            [this](const QVariant& value) { showTab(Tab(value.toInt())); });
    header->addWidget(m_segment);
    header->addStretch(1);
    m_organisation = new ThemedLabel(
        QString(), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextDim);
    m_organisation->setObjectName(QStringLiteral("accountCentreOrganisation"));
    header->addWidget(m_organisation);
    auto* done = new SheetButton(QStringLiteral("Done"), SheetButton::Kind::primary, this);
    done->setObjectName(QStringLiteral("accountCentreDone"));
    done->setAccessibleName(QStringLiteral("Close news and feedback"));
    // The callback is copied into the connection, as the constructor's parameter is gone by the
    // time of a click. Calling an empty std::function would throw, hence the check.
    connect(done, &QAbstractButton::clicked, this, [close] {
        if (close)
            close();
    });
    header->addWidget(done);
    layout->addLayout(header);
    layout->addWidget(new BillingHairline);

    m_pages = new QStackedLayout;
    layout->addLayout(m_pages, 1);
    auto* newsPage = new NewsView(news, NewsView::Chrome::hosted);
    // The news page has to be added first: showTab() selects it by index 0 and the feedback page
    // by index 1.
    m_pages->addWidget(newsPage);

    // Connected before attach() and load(), so a change they announce reaches the header. The
    // direct call sets the header's first state without waiting for a signal, and needs the
    // segment and the organisation label to exist already.
    connect(&news, &NewsModel::changed, this, &AccountCenterView::refreshHeader);
    refreshHeader();
    news.attach();
    detach(news.load(false), "news load");
}

// Members are destroyed before the QWidget base deletes its children, so without this the page
// would outlive the model that m_feedback owns. Deleting null does nothing when the Feedback tab
// was never opened.
AccountCenterView::~AccountCenterView() {
    // The feedback page reads the model: it goes first.
    delete m_feedbackPage;
}

void AccountCenterView::showTab(Tab tab) {
    m_tab = tab;
    // Sets the switch too, so a call from code moves it just as a click does.
    m_segment->setSelection(int(tab));
    // Made once and then reused, so a half-written message survives a look at the News tab.
    if (tab == Tab::feedback && !m_feedbackPage) {
        m_feedbackPage = new FeedbackView(*m_feedback, m_context);
        m_pages->addWidget(m_feedbackPage);
    }
    m_pages->setCurrentIndex(tab == Tab::news ? 0 : 1);
}

void AccountCenterView::refreshHeader() {
    m_segment->refreshCounts();
    // The name comes from the feedback model's "me" answer although the news model's signal
    // triggers the update. Without an answer or a current account the label is emptied and hidden.
    const MeResponse* me = m_feedback->me();
    const bool named = me && me->currentAccount;
    m_organisation->setText(named ? me->currentAccount->name : QString());
    m_organisation->setVisible(named);
}

void AccountCenterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background goes down first, as the glow is painted over it.
    p.fillRect(rect(), currentPalette().bgSoft);
    AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
