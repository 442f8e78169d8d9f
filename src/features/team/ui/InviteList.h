#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <vector>

#include "design/ui/PaintedList.h"
#include "design/ui/ProseText.h"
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
class InviteList : public PaintedList {
    Q_OBJECT
public:
    InviteList(InvitesModel& model, Clock& clock, QWidget* parent = nullptr);
    ~InviteList() override;

    // Shows the model's codes and revoking marks.
    void follow();
    const BetaInvite& invite(int row) const { return m_rows[std::size_t(row)].invite; }
    int indexOf(const QString& id) const;
    QString hintOf(int row) const { return m_rows[std::size_t(row)].hint.text(); }
    // Whether the row's Copy link reads "Copied" now.
    bool isShowingCopied(int row) const {
        return m_copied.contains(m_rows[std::size_t(row)].invite.id);
    }

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int row, int width) const override;
    bool estimatesRows() const override { return true; }
    int estimatedRowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    void activatePart(int row, int part, const QRect& partRect) override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    struct Row {
        BetaInvite invite;
        InviteState state;
        bool revoking = false;
        ProseText hint;
    };
    struct Geometry {
        QRect code;
        QRect hint;
        QRect copy;    // empty when the row offers no copy
        QRect revoke;  // empty when the row offers no revoke
        QRect chip;
    };
    void fill(Row& row, const BetaInvite& invite, bool revoking) const;
    Geometry geometry(int row, const QRect& rect) const;
    TeamChip* chipFor(const InviteState& state) const;
    void copy(int row);

    InvitesModel& m_model;
    Clock& m_clock;
    mutable std::vector<Row> m_rows;
    // Codes whose Copy link reads "Copied", with the click that turned each on.
    QHash<QString, int> m_copied;
    int m_copies = 0;
    // Widgets never shown, painted into the rows: the buttons and chips look as elsewhere.
    SettingsQuietButton* m_copyFace;
    SettingsDestructiveButton* m_revokeFace;
    mutable QHash<QString, TeamChip*> m_chipFaces;
};

}  // namespace varnu
