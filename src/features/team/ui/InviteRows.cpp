/*
 * Builds the widgets that tell how making an invite ended, and picks the colour role for an
 * invite's state. MintOutcomeView chooses its message by the outcome's kind while it is
 * constructed; where the person has to pass the invite on, it adds a row with the code and a copy
 * button. That button hands its value to a flash object made along with it.
 */
#include "features/team/ui/InviteRows.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/CopyFlash.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
// Copies the share link when the invite has one and the bare code otherwise, with a title that
// says which. The code can also be selected by mouse, and the closing stretch keeps both at the
// left.
QWidget* shareRow(const BetaInvite& invite, Clock& clock, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("mintShareRow"));
    auto* line = BareBox::rowOf(row, Spacing::l);
    auto* code =
        new ThemedLabel(invite.code, VarnuFont::monospace(TypeScale::caption), Role::Text, row);
    code->setObjectName(QStringLiteral("mintCode"));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(code, 0, Qt::AlignVCenter);
    auto* copy =
        invite.shareUrl
            ? new InviteCopyButton(*invite.shareUrl, QStringLiteral("Copy link"), clock, row)
            : new InviteCopyButton(invite.code, QStringLiteral("Copy code"), clock, row);
    copy->setObjectName(QStringLiteral("mintCopy"));
    line->addWidget(copy, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}
}  // namespace

// Revoked and unknown states share the faint role, which is also the result for a value outside
// the listed kinds.
Role inviteStateRole(const InviteState& state) {
    switch (state.kind) {
        case InviteState::Kind::pending:
            return Role::TextMid;
        case InviteState::Kind::redeemed:
            return Role::Success;
        case InviteState::Kind::revoked:
        case InviteState::Kind::unknown:
            break;
    }
    return Role::TextFaint;
}

// `value` is what gets copied and `title` what the button reads; the two can differ, as with a
// link under "Copy link". The flash is given the button itself, whose base is complete by then.
InviteCopyButton::InviteCopyButton(const QString& value, const QString& title, Clock& clock,
                                   QWidget* parent)
    : SettingsQuietButton(title, {}, parent), m_flash(new CopyButtonFlash(*this, value, clock)) {}

MintOutcomeView::MintOutcomeView(const InvitesModel::MintOutcome& outcome, Clock& clock,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mintOutcome"));
    auto* column = BareBox::columnOf(this, Spacing::m);
    using Kind = InvitesModel::MintOutcome::Kind;
    switch (outcome.kind) {
        // The e-mail went out, so there is nothing to hand over and no share row.
        case Kind::sent:
            column->addWidget(new SettingsProse(QStringLiteral("Invite sent to ") + outcome.email +
                                                    QStringLiteral(". It's at the top of the list "
                                                                   "below."),
                                                this));
            break;
        case Kind::link:
            column->addWidget(new SettingsProse(
                QStringLiteral("Your invite link is ready. Nobody has been told about it — hand "
                               "it over yourself."),
                this));
            column->addWidget(shareRow(outcome.invite, clock, this));
            break;
        // The code exists although the e-mail failed, so this is a notice in the waiting tone, and
        // the share row lets the person deliver it by hand.
        case Kind::notSent:
            column->addWidget(new SettingsNotice(
                QStringLiteral("The code was created, but Varnu couldn't email it to ") +
                    outcome.email +
                    QStringLiteral(". It still works — copy the link and send it yourself."),
                Tone::waiting, this));
            column->addWidget(shareRow(outcome.invite, clock, this));
            break;
    }
}

}  // namespace varnu
