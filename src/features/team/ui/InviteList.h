#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <vector>

#include "design/ui/ProseText.h"
#include "design/ui/RecordList.h"
#include "features/team/InvitesModel.h"

namespace varnu {

class Clock;
class SettingsDestructiveButton;
class SettingsQuietButton;
class TeamChip;

// The invite codes the person issued, one painted row each: the code, the hint line (who
// redeemed it, whom it was sent to, the note, wrapping), Copy link and Revoke while it is
// pending, and its status chip. Copy link reads "Copied" for 1.6 s; Revoke reads "Revoking…"
// while the model revokes it. A new list with the same codes repaints only the rows that
// changed, however long their notes.
// One invite code as its row shows it: the code, its state and the hint laid out.
struct InviteListRow {
    BetaInvite invite;
    InviteState state;
    bool revoking = false;
    ProseText hint;
};

class InviteList : public RecordList<InviteListRow> {
    Q_OBJECT
public:
    InviteList(InvitesModel& model, Clock& clock, QWidget* parent = nullptr);
    ~InviteList() override;

    // Shows the model's codes and revoking marks.
    void follow();
    const BetaInvite& invite(int row) const { return m_rows[std::size_t(row)].invite; }
    QString hintOf(int row) const { return m_rows[std::size_t(row)].hint.text(); }
    // Whether the row's Copy link reads "Copied" now.
    bool isShowingCopied(int row) const {
        return m_copied.contains(m_rows[std::size_t(row)].invite.id);
    }

protected:
    int rowHeight(int row, int width) const override;
    bool estimatesRows() const override { return true; }
    int estimatedRowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    struct Geometry {
        QRect code;
        QRect hint;
        QRect copy;    // empty when the row offers no copy
        QRect revoke;  // empty when the row offers no revoke
        QRect chip;
    };
    using Row = InviteListRow;
    void fill(Row& row, const BetaInvite& invite, bool revoking) const;
    Geometry geometry(int row, const QRect& rect) const;
    TeamChip* chipFor(const InviteState& state) const;
    void copy(int row);

    InvitesModel& m_model;
    Clock& m_clock;
    // Codes whose Copy link reads "Copied", with the click that turned each on.
    QHash<QString, int> m_copied;
    int m_copies = 0;
    // Widgets never shown, painted into the rows: the buttons and chips look as elsewhere.
    SettingsQuietButton* m_copyFace;
    SettingsDestructiveButton* m_revokeFace;
    mutable QHash<QString, TeamChip*> m_chipFaces;
};

}  // namespace varnu
