#include "features/team/ui/InviteRows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/ui/SettingsText.h"
#include "features/team/ui/TeamControls.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
constexpr std::chrono::milliseconds kCopiedFor{1600};
constexpr int kShareGap = 12;
constexpr int kOutcomeGap = 8;
constexpr int kRowGap = 12;
constexpr int kTextGap = 2;
constexpr int kMinSpacer = 8;
constexpr int kCopyWidth = 92;
constexpr int kChipWidth = 74;
constexpr qreal kCodePoints = 11;
constexpr qreal kHintPoints = 11;

// The text with a break opportunity inside every long run without spaces, so a note typed
// as one long word wraps instead of being cut at the row's edge.
QString breakable(const QString& text) {
    constexpr int kRun = 24;
    QString out;
    int run = 0;
    for (QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= kRun && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QWidget* shareRow(const BetaInvite& invite, Clock& clock, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("mintShareRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kShareGap);
    auto* code = new ThemedLabel(invite.code, VarnuFont::monospace(kCodePoints), Role::Text, row);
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

InviteCopyButton::InviteCopyButton(const QString& value, const QString& title, Clock& clock,
                                   QWidget* parent)
    : SettingsQuietButton(title, {}, parent), m_value(value), m_title(title), m_clock(clock) {
    connect(this, &QAbstractButton::clicked, this, &InviteCopyButton::copy);
}

void InviteCopyButton::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_value);
    if (m_copied)
        return;
    m_copied = true;
    setTitle(QStringLiteral("Copied"));
    detach(
        [](QPointer<InviteCopyButton> self, Clock& clock) -> QCoro::Task<> {
            try {
                QCoro::Task<> waiting = clock.sleep(kCopiedFor);
                co_await std::move(waiting);
            } catch (...) {
            }
            if (!self)
                co_return;
            self->m_copied = false;
            self->setTitle(self->m_title);
        }(this, m_clock),
        "copied flash");
}

MintOutcomeView::MintOutcomeView(const InvitesModel::MintOutcome& outcome, Clock& clock,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mintOutcome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kOutcomeGap);
    using Kind = InvitesModel::MintOutcome::Kind;
    switch (outcome.kind) {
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
        case Kind::notSent:
            column->addWidget(new SettingsNotice(
                QStringLiteral("The code was created, but Varnu couldn't email it to ") +
                    outcome.email +
                    QStringLiteral(". It still works — copy the link and send it yourself."),
                SettingsNotice::Tone::waiting, this));
            column->addWidget(shareRow(outcome.invite, clock, this));
            break;
    }
}

InviteRow::InviteRow(const BetaInvite& invite, InvitesModel& model, Clock& clock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("invite_") + invite.id);
    const InviteState state = InviteState::of(invite.status);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kRowGap);
    auto* text = new QVBoxLayout;
    text->setSpacing(kTextGap);
    auto* code = new ThemedLabel(
        invite.code, VarnuFont::monospace(kCodePoints),
        state.kind == InviteState::Kind::revoked ? Role::TextDim : Role::Text, this);
    code->setObjectName(QStringLiteral("inviteCode"));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->addWidget(code);
    auto* hint = new ThemedLabel(breakable(InviteState::hint(invite)),
                                 VarnuFont::font(VarnuFont::Face::Regular, kHintPoints),
                                 Role::TextDim, this);
    hint->setObjectName(QStringLiteral("inviteHint"));
    hint->setWordWrap(true);
    text->addWidget(hint);
    line->addLayout(text, 1);
    line->addSpacing(kMinSpacer);
    if (InviteState::offersActions(invite.status)) {
        if (invite.shareUrl) {
            auto* copy =
                new InviteCopyButton(*invite.shareUrl, QStringLiteral("Copy link"), clock, this);
            copy->setObjectName(QStringLiteral("inviteCopy"));
            auto* box = new QWidget(this);
            box->setFixedWidth(kCopyWidth);
            auto* boxLine = new QHBoxLayout(box);
            boxLine->setContentsMargins(0, 0, 0, 0);
            boxLine->addWidget(copy, 0, Qt::AlignLeft);
            line->addWidget(box, 0, Qt::AlignTop);
        }
        QPointer<InvitesModel> guarded(&model);
        const QString id = invite.id;
        auto* revoke = new SettingsDestructiveButton(
            QStringLiteral("Revoke"), QStringLiteral("Revoking…"),
            [guarded, id] {
                if (guarded)
                    detach(guarded->revoke(id), "revoke invite code");
            },
            this);
        revoke->setObjectName(QStringLiteral("inviteRevoke"));
        revoke->setToolTip(PlainToolTip::of(
            QStringLiteral("The code stops working, and the invite goes back to your quota.")));
        revoke->set(model.revoking().contains(invite.id), true);
        line->addWidget(revoke, 0, Qt::AlignTop);
    }
    auto* chipBox = new QWidget(this);
    chipBox->setFixedWidth(kChipWidth);
    auto* chipLine = new QHBoxLayout(chipBox);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->addStretch(1);
    auto* chip = new TeamChip(state.label(), inviteStateRole(state), chipBox);
    chip->setObjectName(QStringLiteral("inviteStatus"));
    chipLine->addWidget(chip);
    line->addWidget(chipBox, 0, Qt::AlignTop);
}

}  // namespace varnu
