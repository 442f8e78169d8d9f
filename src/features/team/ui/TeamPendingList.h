#pragma once

#include <optional>
#include <vector>

#include "design/ui/RecordList.h"
#include "features/team/TeamModel.h"

namespace varnu {

class SettingsDestructiveButton;

// The organisation's open e-mail invitations, one painted row each: the address, the role
// and expiry line, and Revoke for a viewer who may invite ("Revoking…" on the invitation
// being revoked, every Revoke off meanwhile). A change repaints only the rows it touches.
class TeamPendingList : public RecordList<PendingInvitation> {
    Q_OBJECT
public:
    explicit TeamPendingList(TeamModel& team, QWidget* parent = nullptr);

    // "invited as member · expires Jan 5, 2026"
    static QString pendingLine(const PendingInvitation& invitation);

    void follow();
    const PendingInvitation& invitation(int row) const { return m_rows[std::size_t(row)]; }

protected:
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    QRect revokeRect(int row, const QRect& rect) const;

    TeamModel& m_team;
    bool m_canInvite = false;
    std::optional<QString> m_busy;
    SettingsDestructiveButton* m_revokeFace;
};

}  // namespace varnu
