#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "design/ui/PaintedList.h"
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

// The events of the trail, newest first, painted rather than made of widgets. Each row is the
// sentence (the actor, then the verb), the detail line under it and the time at the trailing
// edge; a hairline parts the rows. A row's tooltip is its raw line; the time's is the full
// date. Rows are laid out first as single lines and measured (wrapped) as they come into
// view: a trail of ten thousand shows at once, whatever its texts.
class ActivityEventList : public PaintedList {
    Q_OBJECT
public:
    explicit ActivityEventList(QWidget* parent = nullptr);

    void setRows(std::vector<ActivityRow> rows);
    void setNow(const QDateTime& now);
    const QDateTime& now() const { return m_now; }
    const std::vector<ActivityRow>& rows() const { return m_rows; }

    QSize minimumSizeHint() const override;

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int row, int width) const override;
    bool estimatesRows() const override { return true; }
    int estimatedRowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QString rowToolTip(int row, const QPoint& pos) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;
    QString rowAccessibleValue(int row) const override;

private:
    int timeWidth() const;
    int textWidth(int width) const;
    // The sentence (slot 0) or the detail (slot 1) of a row wrapped at `width`, when it does
    // not fit on one line; null when it does.
    const QTextLayout* wrapped(int row, int slot, int width) const;

    // How wide each row's sentence and detail are on one line, worked out once per row
    // (-1 until asked): whether a text wraps is asked at every measure and paint.
    int advance(int row, int slot) const;

    std::vector<ActivityRow> m_rows;
    mutable std::vector<std::array<int, 2>> m_advances;
    QDateTime m_now;
};

}  // namespace varnu
