/*
 * Assembles the news, broadcast and feedback widgets from the app's models. The news model is
 * passed in by the caller, while feedback models are made from the app's session, API and clock by
 * one function that the account centre and the problem sheet both go through. Widgets are returned
 * without a parent, so the caller has to place them.
 */
#include "app/ui/SupportParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SheetButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/shell/ui/Sidebar.h"
#include "features/support/FeedbackModel.h"
#include "features/support/NewsModel.h"
#include "features/support/SupportCalls.h"
#include "features/support/ui/AccountCenterView.h"
#include "features/support/ui/FeedbackView.h"
#include "features/support/ui/NewsBroadcastBar.h"
#include "features/support/ui/NewsView.h"
#include "state/AppModel.h"
#include "wire/WireWorkspaces.h"

namespace varnu::SupportParts {

namespace {

// A sheet's card over the page's soft background and glow.
class SoftCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentPalette().bgSoft);
        // The glow is given the card's whole rect, not the part being repainted, so it keeps its
        // place on a partial repaint. It comes after the fill, which would otherwise cover it.
        AtmosphereGlow::paint(p, rect(), Theme::current().isDark());
    }
};
}  // namespace

QWidget* newsPage(NewsModel& news) {
    return new NewsView(news, NewsView::Chrome::standalone);
}

QWidget* broadcastBar(NewsModel& news) {
    return new NewsBroadcastBar(news);
}

std::unique_ptr<FeedbackModel> feedbackModel(AppContext& app) {
    return std::make_unique<FeedbackModel>(SupportSession::of(app.model),
                                           SupportCalls::live(app.api), app.clock);
}

// The new feedback model moves straight into the view. No workspace is attached to the feedback,
// in contrast to `reportProblemSheet`.
QWidget* accountCentre(AppContext& app, NewsModel& news, std::function<void()> close) {
    return new AccountCenterView(news, feedbackModel(app), std::nullopt, std::move(close));
}

QWidget* feedbackPane(FeedbackModel& model) {
    return new FeedbackView(model, std::nullopt);
}

QWidget* reportProblemSheet(AppContext& app, const Workspace& workspace,
                            std::function<void()> close) {
    auto* card = new SoftCard;
    card->setObjectName(QStringLiteral("reportProblemSheet"));
    card->setAccessibleName(QStringLiteral("Report a problem"));
    auto* layout = new QVBoxLayout(card);
    // The card itself has no margins, so the hairline can run from edge to edge; the header row
    // brings its own inset.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Spacing::xxl, Spacing::m, Spacing::xxl, Spacing::m);
    header->addWidget(new ThemedLabel(QStringLiteral("Report a problem"),
                                      VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body),
                                      Role::Text));
    header->addStretch(1);
    auto* done = new SheetButton(QStringLiteral("Done"), SheetButton::Kind::primary, card);
    done->setObjectName(QStringLiteral("reportProblemDone"));
    // An empty `close` is allowed, and the button then does nothing. The lambda keeps its own
    // copy, as the parameter is gone by the time of a click.
    QObject::connect(done, &QAbstractButton::clicked, card, [close] {
        if (close)
            close();
    });
    header->addWidget(done);
    layout->addLayout(header);
    layout->addWidget(new BillingHairline);
    FeedbackModel* model = feedbackModel(app).release();
    // The stretch of 1 gives the feedback page the height left under the header and hairline.
    layout->addWidget(new FeedbackView(*model, FeedbackContext::of(workspace), true), 1);
    return card;
}

void followNews(Sidebar& sidebar, NewsModel& news) {
    auto apply = [&sidebar, &news] {
        sidebar.setNews(news.unreadNewsCount(), int(news.pendingBroadcasts().size()));
    };
    // With the sidebar as context, the connection ends when it is destroyed. The direct call below
    // fills in the present counts, which would otherwise wait for the next change: 3 unread posts
    // and 2 pending broadcasts give `setNews(3, 2)`.
    QObject::connect(&news, &NewsModel::changed, &sidebar, apply);
    apply();
}

}  // namespace varnu::SupportParts
