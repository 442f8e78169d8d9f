#pragma once

#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "design/ui/BillingSpinner.h"
#include "design/ui/RecordList.h"
#include "features/team/TeamModel.h"

namespace varnu {

// The members of the organisation, one painted row each: the name (with "you" on one's own
// row), the e-mail under a display name, the day they joined, the role and the actions
// control, which opens the row's menu. The row being changed shows the spinner in its
// place, and every actions control is off while a change is under way.
class TeamMemberList : public RecordList<AccountMember> {
    Q_OBJECT
public:
    using OpenMenu = std::function<void(const AccountMember& member, const QPoint& globalAnchor)>;

    TeamMemberList(const TeamModel& team, OpenMenu openMenu, QWidget* parent = nullptr);

    // "joined Jan 5, 2026", else "member of this organisation".
    static QString joinedLine(const AccountMember& member);
    // The display name when there is one (even empty), else the e-mail.
    static QString shownName(const AccountMember& member);

    // Shows the model's roster: rows that changed are repainted in place; a roster of other
    // people, or in another order, is laid out again.
    void follow();
    const std::vector<AccountMember>& members() const { return m_rows; }
    // The spinner of the row being changed, while one is.
    BillingSpinner* spinner() const { return m_spinner; }

protected:
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect menuBox(const QRect& rowRect) const;
    void placeSpinner();
    // The joined line of a row as painted: formatting a day reads the time zone each time, a
    // dear call for every row of every frame, so each day's text is kept.
    const QString& paintedJoinedLine(const AccountMember& member) const;

    const TeamModel& m_team;
    OpenMenu m_openMenu;
    std::optional<QString> m_busy;
    std::optional<AccountRole> m_viewer;
    // The row of the member being changed, found once per change of the roster.
    int m_busyRow = -1;
    QPointer<BillingSpinner> m_spinner;
    mutable QHash<qint64, QString> m_joinedDays;
};

}  // namespace varnu
