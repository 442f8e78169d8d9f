#pragma once

#include <vector>

#include "design/ui/PaintedList.h"
#include "design/ui/ProseText.h"
#include "wire/WireNews.h"

namespace varnu {

// The person's submissions, one painted row each: the state dot, the subject (wrapping) with
// its kind, the facts line (state, priority, category, day sent) and, when it changed later,
// the day of its last update. Read-only: a row has no control. A new list with the same
// submissions repaints only the rows that changed.
class FeedbackList : public PaintedList {
    Q_OBJECT
public:
    explicit FeedbackList(QWidget* parent = nullptr);

    void setItems(const std::vector<FeedbackItem>& items);
    const FeedbackItem& item(int row) const { return m_rows[std::size_t(row)].item; }
    // The facts line of a row, as painted.
    QString factsOf(int row) const;

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    struct Row {
        FeedbackItem item;
        ProseText subject;
    };
    int subjectWidth(int row, int width) const;

    mutable std::vector<Row> m_rows;
};

}  // namespace varnu
