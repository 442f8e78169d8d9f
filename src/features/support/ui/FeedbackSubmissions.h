#pragma once

#include <QPointer>
#include <QWidget>

#include "features/support/ui/FeedbackList.h"
#include "wire/WireNews.h"

namespace varnu {

class BillingButton;
class FeedbackModel;
class SupportColumn;
class ThemedLabel;

// "Your submissions": everything the signed-in user sent, from here or from the web app,
// with the state it reached; read-only, refreshed on request.
class FeedbackSubmissions : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackSubmissions(FeedbackModel& model, QWidget* parent = nullptr);
    // The submissions while there are any.
    FeedbackList* list() const { return m_list; }

private:
    void refresh();
    void fill(SupportColumn& body);

    FeedbackModel& m_model;
    ThemedLabel* m_freshness;
    BillingButton* m_refresh;
    SupportColumn* m_body;
    QPointer<FeedbackList> m_list;
};

}  // namespace varnu
