#pragma once

#include <QWidget>

namespace varnu {

class BillingPane;
class NewsModel;
class SupportColumn;

// The news page: what Varnu is showing everyone right now (dismissable on this computer) and
// the announcements with their read state. Everything it shows and does is the shared news
// model's, so a mark made here shows everywhere at once.
class NewsView : public QWidget {
    Q_OBJECT
public:
    // `standalone`: the main window's news tab, with the page's own header; `hosted`: inside
    // the account centre, which has its own title.
    enum class Chrome { hosted, standalone };
    NewsView(NewsModel& model, Chrome chrome, QWidget* parent = nullptr);

    static constexpr qreal kMaxWidth = 720;

private:
    void fill(SupportColumn& body);

    NewsModel& m_model;
    SupportColumn* m_body;
};

}  // namespace varnu
