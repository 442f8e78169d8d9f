#pragma once

#include <QWidget>

namespace varnu {

class NewsModel;
class SupportColumn;

// The band of pending broadcasts above a page: one line each, its message as inline
// Markdown beside a strip in its tone's colour, with "Dismiss"; a message longer than its
// line shows "More", which unfolds it (and "Less" folds it). Without a pending broadcast
// it takes no room at all. It never loads the news: the broadcasts come with "me".
class NewsBroadcastBar : public QWidget {
    Q_OBJECT
public:
    explicit NewsBroadcastBar(NewsModel& model, QWidget* parent = nullptr);

    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill(SupportColumn& column);

    NewsModel& m_model;
    SupportColumn* m_column;
    int m_rows = 0;
};

}  // namespace varnu
