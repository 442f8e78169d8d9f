#pragma once

#include <QPointer>
#include <QWidget>

#include "features/support/ui/NewsList.h"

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
    // The announcements while there are any.
    NewsList* list() const { return m_list; }

private:
    void fill(SupportColumn& body);

    NewsModel& m_model;
    SupportColumn* m_body;
    QPointer<NewsList> m_list;
};

}  // namespace varnu
