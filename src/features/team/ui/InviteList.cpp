/*
 * Paints issued invite codes as list rows and carries out their copy and revoke presses. follow()
 * matches the model's invites to the kept rows and refills those that changed. geometry() then
 * places code, hint, buttons and chip; measuring, painting and the pressable parts take their
 * rectangles from it, so a button is pressed where it is drawn. The button and chip widgets stay
 * hidden and are shared between rows, so title and busy state have to be set for a row before they
 * are stamped into it. The "Copied" marks are kept by invite id, apart from the rows.
 */
#include "features/team/ui/InviteList.h"

#include <QFontMetrics>
#include <QPainter>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/CopyFlash.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/Themed.h"
#include "features/team/ui/InviteRows.h"
#include "features/team/ui/TeamControls.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
constexpr int kInviteListRuleGap = 8;  // above and below the hairline between rows
// A fixed slot: the shared copy face changes its title from row to row, and the width left for the
// text must not change with it.
constexpr int kInviteListCopyWidth = 92;
constexpr int kInviteListChipWidth = 74;

const QString kRevokeHelp =
    QStringLiteral("The code stops working, and the invite goes back to your quota.");

QFont codeFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
}  // namespace

InviteList::InviteList(InvitesModel& model, Clock& clock, QWidget* parent)
    : RecordList(parent),
      m_model(model),
      m_clock(clock),
      m_copyFace(new SettingsQuietButton(QStringLiteral("Copy link"), {}, this)),
      m_revokeFace(new SettingsDestructiveButton(QStringLiteral("Revoke"),
                                                 QStringLiteral("Revoking…"), {}, this)) {
    setObjectName(QStringLiteral("inviteList"));
    setAccessibleName(QStringLiteral("Your invites"));
    for (QWidget* face : {static_cast<QWidget*>(m_copyFace), static_cast<QWidget*>(m_revokeFace)}) {
        face->setObjectName(QStringLiteral("inviteButtonFace"));
        face->hide();
    }
    // Refilling a row from its own values leaves the invite as it was and sets the hint anew for
    // the changed theme.
    followTheme(this, [this] {
        for (Row& row : m_rows)
            fill(row, row.invite, row.revoking);
        update();
    });
    follow();
}

InviteList::~InviteList() = default;

// Derives state and hint from the invite in one step, so a row filled here can't pair a new invite
// with an old hint.
void InviteList::fill(Row& row, const BetaInvite& invite, bool revoking) const {
    row.invite = invite;
    row.state = InviteState::of(invite.status);
    row.revoking = revoking;
    ProseRun hint;
    hint.text = InviteState::hint(invite);
    row.hint.set({hint}, TypeScale::caption, Role::TextDim);
}

void InviteList::follow() {
    const MyBetaInvitesResponse* loaded = m_model.invites().value();
    const std::vector<BetaInvite> none;
    const QSet<QString>& revoking = m_model.revoking();
    // Rows are matched by invite id. The second callback builds a row for a new id; the third
    // updates a kept row and returns whether anything in it changed. Without loaded invites the
    // list is empty.
    followRecords(
        loaded ? loaded->invites : none, [](const BetaInvite& invite) { return invite.id; },
        [&](const BetaInvite& invite) {
            Row row;
            fill(row, invite, revoking.contains(invite.id));
            return row;
        },
        [&](Row& row, const BetaInvite& invite, int) {
            const bool busy = revoking.contains(invite.id);
            // The revoking mark is not part of the invite, so it is compared too: when a revoke
            // starts, it may be the only difference.
            if (row.invite == invite && row.revoking == busy)
                return false;
            fill(row, invite, busy);
            return true;
        });
}

// Makes one chip per pair of role and label and reuses it for later rows of that state. Chips are
// made on demand from const measuring and painting code, hence the const_cast for the parent,
// which owns them.
TeamChip* InviteList::chipFor(const InviteState& state) const {
    const QString label = state.label();
    const QString key = QString::number(int(inviteStateRole(state))) + u'|' + label;
    TeamChip*& chip = m_chipFaces[key];
    if (!chip) {
        chip = new TeamChip(label, inviteStateRole(state), const_cast<InviteList*>(this));
        chip->setObjectName(QStringLiteral("inviteChipFace"));
        chip->hide();
    }
    return chip;
}

// Lays a row out from the right edge inwards: chip, Revoke, Copy link, then code and hint in the
// width that is left. Only the left, right and top of `rect` are read, so rowHeight() can pass a
// rectangle of height 0.
InviteList::Geometry InviteList::geometry(int row, const QRect& rect) const {
    Row& r = m_rows[std::size_t(row)];
    Geometry g;
    const int top = rect.top() + (row > 0 ? kInviteListRuleGap : 0);
    // QRect::right() is the last pixel inside: a rectangle at 0 and 600 wide gives 599, so 1 is
    // added to get the edge 600.
    int right = rect.right() + 1;
    const QSize chip = chipFor(r.state)->sizeHint();
    g.chip = QRect(QPoint(right - chip.width(), top), chip);
    right -= kInviteListChipWidth + Spacing::l;
    // Without actions both button rectangles stay empty, which paintRow() and rowParts() take as
    // "no button". An invite without a share link gets Revoke alone.
    if (InviteState::offersActions(r.invite.status)) {
        // The face may still hold another row's busy state, so it is set before its size is asked.
        m_revokeFace->set(r.revoking, true);
        const QSize revoke = m_revokeFace->sizeHint();
        g.revoke = QRect(QPoint(right - revoke.width(), top), revoke);
        right -= revoke.width() + Spacing::l;
        if (r.invite.shareUrl) {
            const QSize copy = m_copyFace->sizeHint();
            g.copy = QRect(QPoint(right - kInviteListCopyWidth, top), copy);
            right -= kInviteListCopyWidth + Spacing::l;
        }
    }
    right -= Spacing::m;
    // In a very narrow list the buttons can use up all the room; the text still gets a width of 1,
    // not zero or less.
    const int width = std::max(1, right - rect.left());
    const QFontMetrics cm(codeFont());
    g.code = QRect(rect.left(), top, width, cm.height());
    g.hint = QRect(rect.left(), g.code.bottom() + 1 + Spacing::xxs, width, r.hint.height(width));
    return g;
}

int InviteList::rowHeight(int row, int width) const {
    Row& r = m_rows[std::size_t(row)];
    // Measuring lays the hint out. A layout that was not there before is dropped again, so
    // measuring a long list doesn't keep one for every row; paintRow() prepares its own.
    const bool kept = r.hint.isLaidOut();
    const Geometry g = geometry(row, QRect(0, 0, width, 0));
    if (!kept)
        r.hint.dropLayout();
    // An empty QRect at the origin has bottom -1, so missing buttons don't count. With a lowest
    // bottom of 29 the row is 30 high, or 38 when another row follows; the gap above is already in
    // the geometry.
    int bottom = std::max({g.hint.bottom(), g.chip.bottom(), g.revoke.bottom(), g.copy.bottom()});
    return bottom + 1 + (row + 1 < rowCount() ? kInviteListRuleGap : 0);
}

// Estimates the height without laying the hint out. The room taken off the width mirrors
// geometry() with both buttons present, with four code line heights standing in for the width of
// Revoke.
int InviteList::estimatedRowHeight(int row, int width) const {
    const Row& r = m_rows[std::size_t(row)];
    // The buttons' and the chip's room, as the row lays them out.
    const int room = kInviteListChipWidth + kInviteListCopyWidth + 3 * Spacing::l + Spacing::m +
                     QFontMetrics(codeFont()).height() * 4;
    const int text = QFontMetrics(codeFont()).height() + Spacing::xxs +
                     r.hint.estimatedHeight(std::max(1, width - room));
    return std::max(text, m_revokeFace->sizeHint().height()) + (row > 0 ? kInviteListRuleGap : 0) +
           (row + 1 < rowCount() ? kInviteListRuleGap : 0);
}

void InviteList::paintRow(QPainter& painter, int row, const QRect& rect,
                          const PaintedRowState&) const {
    const Palette& pal = currentPalette();
    Row& r = m_rows[std::size_t(row)];
    const Geometry g = geometry(row, rect);
    const QFontMetrics cm(codeFont());
    painter.setFont(codeFont());
    painter.setPen(r.state.kind == InviteState::Kind::revoked ? pal.textDim : pal.text);
    // drawText() takes the baseline, so the ascent is added to the top of the code's rectangle.
    painter.drawText(QPoint(g.code.left(), g.code.top() + cm.ascent()),
                     cm.elidedText(r.invite.code, Qt::ElideRight, g.code.width()));
    r.hint.prepare(g.hint.width());
    r.hint.draw(painter, g.hint.topLeft());
    if (!g.copy.isEmpty()) {
        // Set for each row before stamping, or the title of the row painted before would show.
        m_copyFace->setTitle(m_copied.contains(r.invite.id) ? QStringLiteral("Copied")
                                                            : QStringLiteral("Copy link"));
        stamp(painter, m_copyFace, g.copy);
    }
    if (!g.revoke.isEmpty()) {
        m_revokeFace->set(r.revoking, true);
        stamp(painter, m_revokeFace, g.revoke);
    }
    stamp(painter, chipFor(r.state), g.chip);
}

QList<PaintedListPart> InviteList::rowParts(int row, const QRect& rect) const {
    const Row& r = m_rows[std::size_t(row)];
    const Geometry g = geometry(row, rect);
    QList<PaintedListPart> parts;
    if (!g.copy.isEmpty()) {
        // Copying marks the row "Copied": a press acts on the list.
        auto* self = const_cast<InviteList*>(this);
        parts.append(
            {g.copy, QStringLiteral("Copy link"), {}, true, false, [self, row](const QRect&) {
                 self->copy(row);
             }});
    }
    // The part is disabled while a revoke runs. The action holds the id, not the row number, so it
    // still means this code if the rows move, and it does nothing once the model is gone.
    if (!g.revoke.isEmpty())
        parts.append({g.revoke, r.revoking ? QStringLiteral("Revoking…") : QStringLiteral("Revoke"),
                      kRevokeHelp, !r.revoking, false,
                      [guarded = QPointer<InvitesModel>(&m_model), id = r.invite.id](const QRect&) {
                          if (guarded)
                              detach(guarded->revoke(id), "revoke invite code");
                      }});
    return parts;
}

void InviteList::copy(int row) {
    const BetaInvite& invite = m_rows[std::size_t(row)].invite;
    if (!invite.shareUrl)
        return;
    CopyFlash::copy(*invite.shareUrl);
    // A second click meanwhile copies again and changes nothing else.
    if (m_copied.contains(invite.id))
        return;
    // Numbers start at 1 because value() gives 0 for an id without a mark. A first click stores 1,
    // and when its flash ends the mark is removed only if it still reads 1.
    const int mine = ++m_copies;
    m_copied.insert(invite.id, mine);
    rowChanged(row);
    CopyFlash::settleLater(this, m_clock, [this, id = invite.id, mine] {
        if (m_copied.value(id) != mine)
            return;
        m_copied.remove(id);
        // The row is looked up again by id, as the list may have changed while "Copied" was
        // showing.
        rowChanged(indexOf(id));
    });
}

QString InviteList::rowAccessibleName(int row) const {
    const Row& r = m_rows[std::size_t(row)];
    return r.invite.code + QStringLiteral(", ") + r.state.label();
}

QString InviteList::rowAccessibleDescription(int row) const {
    return m_rows[std::size_t(row)].hint.text();
}

}  // namespace varnu
