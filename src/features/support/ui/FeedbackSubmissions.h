#pragma once

#include <QWidget>

#include "wire/WireNews.h"

namespace varnu {

class BillingButton;
class FeedbackModel;
class SupportColumn;
class ThemedLabel;

// One submission: the state dot, the subject with its kind, the facts line and, when it
// changed later, the day of its last update.
class FeedbackRow : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackRow(const FeedbackItem& item, QWidget* parent = nullptr);
};

// "Your submissions": everything the signed-in user sent, from here or from the web app,
// with the state it reached; read-only, refreshed on request.
class FeedbackSubmissions : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackSubmissions(FeedbackModel& model, QWidget* parent = nullptr);

private:
    void refresh();
    void fill(SupportColumn& body);

    FeedbackModel& m_model;
    ThemedLabel* m_freshness;
    BillingButton* m_refresh;
    SupportColumn* m_body;
};

}  // namespace varnu
