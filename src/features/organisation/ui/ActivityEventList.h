#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "wire/WireAudit.h"

namespace varnu {

// One event of the trail as the list shows it: who, what, the detail line, when, and the
// raw tooltip.
struct ActivityRow {
    QString id;
    QString actor;
    QString verb;
    std::optional<QString> detail;
    std::optional<QDateTime> occurredAt;
    QString raw;

    // The action, the resource, the address and the metadata, one a line, those present.
    static QString rawOf(const AuditEvent& event);
    static ActivityRow of(const AuditEvent& event, const QString& actorName);
};

// The events of the trail, newest first, painted rather than made of widgets: a trail of
// ten thousand events lays out once per width and paints only the rows in view, so
// scrolling costs the same whatever its length. Each row is the sentence (the actor, then
// the verb), the detail line under it and the time at the trailing edge; a hairline parts
// the rows. A row's tooltip is its raw line; the time's is the full date.
class ActivityEventList : public QWidget {
    Q_OBJECT
public:
    explicit ActivityEventList(QWidget* parent = nullptr);

    void setRows(std::vector<ActivityRow> rows);
    void setNow(const QDateTime& now);
    const QDateTime& now() const { return m_now; }
    const std::vector<ActivityRow>& rows() const { return m_rows; }
    // The row at a point of the widget, or -1.
    int rowAt(const QPoint& point) const;
    // The rectangle of a row at the current width.
    QRect rowRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The events shown were replaced (their accessible items go with them).
    void rowsChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(int width) const;
    int timeWidth() const;

    std::vector<ActivityRow> m_rows;
    QDateTime m_now;
    // Top of each row (and the total at the end) for the width last laid out.
    mutable std::vector<int> m_tops;
    mutable int m_laidOutFor = -1;
};

// Makes the list's accessible face (ActivityEventListAccessible) the one assistive technology
// gets; once per process.
void installActivityEventListAccessible();

}  // namespace varnu
