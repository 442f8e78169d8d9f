#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/support/FeedbackRecords.h"

class QStackedLayout;

namespace varnu {

class FeedbackModel;
class NewsModel;
class ThemedLabel;
class VarnuSegment;

// News and feedback together, as a sheet over the main window: the page switch with the news
// badge, the organisation's name and "Done" above the news page (the shared news model) or
// the feedback page (a feedback model of its own, made new at every opening). It always
// opens on News.
class AccountCenterView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { news, feedback };

    AccountCenterView(NewsModel& news, std::unique_ptr<FeedbackModel> feedback,
                      std::optional<FeedbackContext> context, std::function<void()> close,
                      QWidget* parent = nullptr);
    ~AccountCenterView() override;

    Tab tab() const { return m_tab; }
    void showTab(Tab tab);
    VarnuSegment* segment() const { return m_segment; }
    FeedbackModel& feedback() const { return *m_feedback; }

    // The News segment's badge: unread posts plus pending broadcasts; none at 0.
    static std::optional<qint64> newsCount(int unread, int pendingBroadcasts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshHeader();

    NewsModel& m_news;
    std::unique_ptr<FeedbackModel> m_feedback;
    std::optional<FeedbackContext> m_context;
    Tab m_tab = Tab::news;
    VarnuSegment* m_segment;
    ThemedLabel* m_organisation;
    QStackedLayout* m_pages;
    QWidget* m_feedbackPage = nullptr;
};

}  // namespace varnu
