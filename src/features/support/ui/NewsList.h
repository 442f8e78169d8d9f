#pragma once

#include <functional>
#include <vector>

#include "design/ui/ProseText.h"
#include "design/ui/RecordList.h"
#include "wire/WireNews.h"

namespace varnu {

// The announcements, one painted row each: the unread dot, the title (wrapping) with its
// chips and the read toggle, the day it was published and the body as inline Markdown. Only
// the body can be selected (mouse, Shift with the arrows, Ctrl+A, Ctrl+C); its links name
// their destination in a tooltip and open, web links only, when pressed and released on.
// A mark read or unread repaints that row alone.
// One announcement as its row shows it: the item, its read mark and its texts laid out.
struct NewsListRow {
    NewsItem item;
    bool read = false;
    ProseText title;
    ProseText body;
    // Listed among the rows that may hold a layout.
    bool listed = false;
};

class NewsList : public RecordList<NewsListRow> {
    Q_OBJECT
public:
    using Toggle = std::function<void(const QString& id)>;
    using IsRead = std::function<bool(const QString& id)>;

    explicit NewsList(Toggle toggle, QWidget* parent = nullptr);

    // Shows these items: rows that changed are repainted in place; other items, or another
    // order, are laid out again.
    void setItems(const std::vector<NewsItem>& items, const IsRead& isRead);
    const NewsItem& item(int row) const { return m_rows[std::size_t(row)].item; }
    bool isRead(int row) const { return m_rows[std::size_t(row)].read; }
    // Where a row's body starts, in the list's coordinates (for tests and tools).
    QRect bodyRect(int row) const;
    QString bodyText(int row) const;
    // The selected body text, empty when none.
    QString selectedText() const;
    // The link under a point of the list, empty when none.
    QUrl linkAt(const QPoint& point) const;

protected:
    int rowHeight(int row, int width) const override;
    bool estimatesRows() const override { return true; }
    int estimatedRowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    QString rowToolTip(int row, const QPoint& pos) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    using Row = NewsListRow;
    // Where the parts of a row go at the row's rectangle.
    struct Geometry {
        QRect dot;
        QRect title;
        QList<QRect> chips;
        QRect toggle;
        int dateTop = 0;
        QRect body;
    };
    void fillTexts(Row& row) const;
    Geometry geometry(int row, const QRect& rect) const;
    int textWidth(int width) const;
    // The row whose body is under a point, and the point in the body's coordinates.
    std::optional<std::pair<int, QPointF>> bodyAt(const QPoint& point) const;

    // The rows whose texts may be laid out (each row once): letting far layouts go looks
    // at these, not at every row.
    mutable std::vector<int> m_laidOutRows;
    Toggle m_toggle;
    int m_selectRow = -1;
    ProseSelection m_selection;
    bool m_selecting = false;
};

}  // namespace varnu
