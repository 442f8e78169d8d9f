/*
 * Paints the open invitations as rows, with one hidden button standing in for the Revoke of each:
 * it is set to a row's state, measured for the layout and stamped into the painting. follow()
 * compares the model's invitations, busy id and right to invite with what was shown before.
 * Nothing here is connected to the model, so the owner has to call follow() after a change. A
 * click reaches the model through the part that rowParts() hands out.
 */
#include "features/team/ui/TeamPendingList.h"

#include <QFontMetrics>
#include <QPainter>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/Themed.h"
#include "features/settings/SettingsWeb.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr int kPendingListTextGap = 3;

QFont pendingEmailFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
}
QFont pendingLineFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
}
}  // namespace

TeamPendingList::TeamPendingList(TeamModel& team, QWidget* parent)
    : RecordList(parent),
      m_team(team),
      m_revokeFace(new SettingsDestructiveButton(QStringLiteral("Revoke"),
                                                 QStringLiteral("Revoking…"), {}, this)) {
    setObjectName(QStringLiteral("pendingList"));
    setAccessibleName(QStringLiteral("Pending invitations"));
    m_revokeFace->setObjectName(QStringLiteral("pendingButtonFace"));
    // As a visible child it would appear over the rows; only its picture is wanted.
    m_revokeFace->hide();
    follow();
}

// Without an expiry the line is just the role, as in "invited as member", with no separator.
QString TeamPendingList::pendingLine(const PendingInvitation& invitation) {
    QStringList parts{QStringLiteral("invited as ") + invitation.role};
    if (invitation.expiresAt)
        parts << QStringLiteral("expires ") + SettingsFormat::day(invitation.expiresAt);
    return parts.join(QStringLiteral(" · "));
}

void TeamPendingList::follow() {
    const AccountMembersResponse* roster = m_team.roster().value();
    const std::vector<PendingInvitation> none;
    // A roster value alone is not enough: unless the roster is also in its loaded state the list
    // is empty, the same test TeamTab makes before showing the pending group.
    const std::vector<PendingInvitation>& now =
        roster && m_team.roster().isLoaded() ? roster->pendingInvitations : none;
    const bool canInvite = m_team.canInvite();
    const std::optional<QString> busy = m_team.busyInvitationId();
    // A revoke starting or ending switches the button of every row, not just the one concerned.
    const bool everyRow = busy.has_value() != m_busy.has_value();
    const std::optional<QString> was = std::exchange(m_busy, busy);
    // Revoke comes and goes with the right to invite, and with it every row's height.
    const bool relayout = std::exchange(m_canInvite, canInvite) != canInvite;
    const bool kept = followRecordRows(
        now, [](const PendingInvitation& invitation) { return invitation.id; },
        [&](const PendingInvitation& invitation) {
            // Picks out the rows whose label changes between "Revoke" and "Revoking…".
            return (was == invitation.id) != (busy == invitation.id);
        },
        relayout);
    if (kept && everyRow)
        update();
}

// Gives an empty rectangle when the viewer may not invite, which callers take to mean that the row
// has no button.
QRect TeamPendingList::revokeRect(int row, const QRect& rect) const {
    if (!m_canInvite)
        return {};
    // The label has to be set before measuring, as the two labels can differ in width. The face is
    // shared by all rows and keeps the state of the last one, so each use sets it again.
    m_revokeFace->set(m_busy == m_rows[std::size_t(row)].id, true);
    const QSize size = m_revokeFace->sizeHint();
    return QRect(QPoint(rect.right() + 1 - size.width(), rect.top() + Spacing::l), size);
}

int TeamPendingList::rowHeight(int row, int width) const {
    const int text = QFontMetrics(pendingEmailFont()).height() + kPendingListTextGap +
                     QFontMetrics(pendingLineFont()).height();
    // Only the height matters here, so the row's top and height are passed as 0. Text of 18 + 3 +
    // 14 = 35 beside a button of 28 gives 35 plus padding; a button of 40 would give 40.
    const int button = revokeRect(row, QRect(0, 0, width, 0)).height();
    return Spacing::l + std::max(text, button) + Spacing::l;
}

void TeamPendingList::paintRow(QPainter& painter, int row, const QRect& rect,
                               const PaintedRowState&) const {
    const Palette& pal = currentPalette();
    const PendingInvitation& invitation = m_rows[std::size_t(row)];
    const QRect revoke = revokeRect(row, rect);
    // The text ends before the button and both gaps, or at the row's edge when there is no button.
    const int right = revoke.isEmpty() ? rect.right() + 1 : revoke.left() - Spacing::l - Spacing::m;
    const int width = std::max(0, right - rect.left());
    const QFontMetrics em(pendingEmailFont()), lm(pendingLineFont());
    int y = rect.top() + Spacing::l;
    painter.setFont(pendingEmailFont());
    painter.setPen(pal.text);
    painter.drawText(QPoint(rect.left(), y + em.ascent()),
                     em.elidedText(invitation.email, Qt::ElideRight, width));
    y += em.height() + kPendingListTextGap;
    painter.setFont(pendingLineFont());
    painter.setPen(pal.textFaint);
    painter.drawText(QPoint(rect.left(), y + lm.ascent()),
                     lm.elidedText(pendingLine(invitation), Qt::ElideRight, width));
    // revokeRect() left the face enabled for measuring, so its real state is set before it is
    // stamped.
    if (!revoke.isEmpty()) {
        // Off while any invitation is being revoked, as the model takes one at a time.
        m_revokeFace->set(m_busy == invitation.id, !m_busy.has_value());
        stamp(painter, m_revokeFace, revoke);
    }
}

QList<PaintedListPart> TeamPendingList::rowParts(int row, const QRect& rect) const {
    const QRect revoke = revokeRect(row, rect);
    if (revoke.isEmpty())
        return {};
    const PendingInvitation& invitation = m_rows[std::size_t(row)];
    const bool busy = m_busy == invitation.id;
    // Label and enabled state follow what paintRow() draws. The handler holds a copy of the
    // invitation, so a click concerns the one that was shown even if m_rows has been replaced
    // since.
    return {PaintedListPart{revoke,
                            busy ? QStringLiteral("Revoking…") : QStringLiteral("Revoke"),
                            {},
                            !m_busy.has_value(),
                            false,
                            [team = QPointer<TeamModel>(&m_team), invitation](const QRect&) {
                                detach(team->revoke(invitation), "revoke invitation");
                            }}};
}

QString TeamPendingList::rowAccessibleName(int row) const {
    return m_rows[std::size_t(row)].email;
}

// The same text as the painted line, but never elided.
QString TeamPendingList::rowAccessibleDescription(int row) const {
    return pendingLine(m_rows[std::size_t(row)]);
}

}  // namespace varnu
