/*
 * Lets a viewer invite a teammate, shows the receipt of that invitation and lists the ones still
 * open. The typed address, the chosen role and the "Copied" flag live in TeamInviteGroup;
 * progress, errors and the last invitation are read from TeamModel. Both groups run refresh() on
 * TeamModel::changed, and TeamInviteGroup also calls it after changing its own state. The receipt
 * is thrown away and built again when something it shows changes, while the pending list is a
 * lasting widget that is told to follow the model.
 */
#include "features/team/ui/TeamInvitations.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/CopyFlash.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsText.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/ThemedPaint.h"
#include "design/ui/VarnuField.h"
#include "features/settings/SettingsWeb.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/TeamControls.h"
#include "features/team/ui/TeamPendingList.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

namespace {
constexpr int kFieldWidth = 240;

// The acceptance link on a quiet rounded box with a hairline outline.
class LinkBox : public ThemedPaint<> {
public:
    LinkBox(const QString& url, QWidget* parent) : ThemedPaint(parent) {
        setObjectName(QStringLiteral("invitationLink"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Spacing::m, Spacing::xs, Spacing::m, Spacing::xs);
        auto* text =
            new ThemedLabel(url, VarnuFont::monospace(TypeScale::caption), Role::TextMid, this);
        text->setWordWrap(true);
        // Selectable, so the link can also be taken by hand, without the Copy link button.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }

protected:
    // The fill goes first; in the other order it would cover the hairline.
    void paint(QPainter& p, const Palette& pal) override {
        Shapes::fill(p, QRectF(rect()), Radius::control, pal.bgQuiet);
        Shapes::strokeInside(p, QRectF(rect()), Radius::control, pal.hairline);
    }
};

ThemedLabel* fieldLabel(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                           Role::TextMid, parent);
}
}  // namespace

QString TeamInviteGroup::roleAside(AccountRole role) {
    if (role == AccountRole::admin)
        return QStringLiteral(
            "An admin manages members and invitations, and can approve people on your agents.");
    return QStringLiteral(
        "A member uses the product: their own workspaces on the agents they've been approved "
        "for.");
}

QString TeamInviteGroup::roleTitle(AccountRole role) {
    // An empty word is returned as it is, since index 0 would be out of range for it.
    QString word = accountRoleWord(role);
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// The invitation's own role string goes in unchanged, not through roleTitle(), so "member" stays
// in lower case within the sentence.
QString TeamInviteGroup::receiptLine(const CreatedInvitation& invitation) {
    return QStringLiteral("Invitation created for ") + invitation.email + QStringLiteral(" as ") +
           invitation.role + u'.';
}

TeamInviteGroup::TeamInviteGroup(TeamModel& team, Clock& clock, QWidget* parent)
    : SettingsGroup(QStringLiteral("Invite a teammate"),
                    QStringLiteral("They get an email with a link. It expires in seven days, and "
                                   "re-inviting the same address quietly retires the previous "
                                   "link."),
                    parent),
      m_team(team),
      m_clock(clock) {
    setObjectName(QStringLiteral("teamInvite"));
    auto* form = BareBox::rowLayout(Spacing::l);
    // Bottom alignment keeps the Send button level with the field and the role box, which have a
    // label above them.
    form->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    auto* emailColumn = new QVBoxLayout;
    emailColumn->setSpacing(Spacing::s);
    emailColumn->addWidget(fieldLabel(QStringLiteral("Email"), this));
    m_field = new VarnuField(this);
    m_field->setObjectName(QStringLiteral("inviteEmail"));
    m_field->setFieldName(QStringLiteral("Email"));
    m_field->setPlaceholder(QStringLiteral("sam@yourcompany.com"));
    m_field->setFixedWidth(kFieldWidth);
    // m_email mirrors the field, and canSendInvite() reads the mirror. The refresh lets the first
    // character typed enable Send and the last one deleted disable it.
    connect(m_field, &VarnuField::textEdited, this, [this](const QString& text) {
        m_email = text;
        refresh();
    });
    emailColumn->addWidget(m_field);
    form->addLayout(emailColumn);
    auto* roleColumn = new QVBoxLayout;
    roleColumn->setSpacing(Spacing::s);
    roleColumn->addWidget(fieldLabel(QStringLiteral("Role"), this));
    m_roleBox = new TeamRoleBox(this);
    m_roleBox->setAccessibleName(QStringLiteral("Role"));
    connect(m_roleBox, &QAbstractButton::clicked, this, [this] {
        // Each click makes a new menu that deletes itself on closing, so old ones don't pile up
        // under this parent.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("inviteRoleMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (AccountRole role : {AccountRole::admin, AccountRole::member}) {
            QAction* item = menu->addAction(roleTitle(role));
            item->setObjectName(accountRoleWord(role));
            connect(item, &QAction::triggered, this, [this, role] { setInviteRole(role); });
        }
        // Opens just below the box, left edges in line; popup() wants global coordinates. It
        // returns at once, which is why the menu lives on the heap and not on the stack.
        menu->popup(m_roleBox->mapToGlobal(QPoint(0, m_roleBox->height())));
    });
    roleColumn->addWidget(m_roleBox);
    form->addLayout(roleColumn);
    m_send = new SettingsInkButton(QStringLiteral("Send invite"), QStringLiteral("Sending…"),
                                   [this] { send(); });
    m_send->setObjectName(QStringLiteral("sendInvite"));
    form->addWidget(m_send, 0, Qt::AlignBottom);
    form->addStretch(1);
    addLayout(form);
    m_aside = new SettingsAside({}, this);
    m_aside->setObjectName(QStringLiteral("inviteRoleAside"));
    addWidget(m_aside);
    m_error = new SettingsNotice({}, Tone::failed, this);
    m_error->setObjectName(QStringLiteral("inviteError"));
    addWidget(m_error);
    m_receiptArea = new QVBoxLayout;
    m_receiptArea->setContentsMargins(0, 0, 0, 0);
    addLayout(m_receiptArea);
    connect(&team, &TeamModel::changed, this, &TeamInviteGroup::refresh);
    refresh();
}

// An address of nothing but spaces counts as empty. The result sets the Send button's state, and
// send() checks it again.
bool TeamInviteGroup::canSendInvite() const {
    return !m_team.isInviting() && !m_email.trimmed().isEmpty();
}

void TeamInviteGroup::setInviteRole(AccountRole role) {
    m_role = role;
    refresh();
}

// Sets the form from this view's state and the model's, then decides whether the receipt has to be
// built anew.
void TeamInviteGroup::refresh() {
    m_roleBox->setText(roleTitle(m_role));
    m_roleBox->update();
    m_send->set(m_team.isInviting(), canSendInvite());
    m_aside->setText(roleAside(m_role));
    m_error->setMessage(m_team.inviteError());
    // The key gathers what the receipt shows. The leading "c" or "-" makes a change of the
    // "Copied" flag alone enough for a rebuild. The expiry goes in as the formatted day, so two
    // times on the same day leave the receipt alone.
    QString key = m_copied ? QStringLiteral("c") : QStringLiteral("-");
    if (const std::optional<CreatedInvitation>& last = m_team.lastInvitation())
        key += last->id + last->email + last->role + last->acceptUrl.value_or(QString()) +
               SettingsFormat::day(last->expiresAt) +
               QString::number(int(TeamModel::deliveryOf(*last)));
    // Without a receipt the key isn't trusted and the rebuild runs anyway; when there is no last
    // invitation either, it adds nothing.
    if (m_receipt && key == m_receiptShown)
        return;
    m_receiptShown = key;
    rebuildReceipt();
}

// Removes the old receipt, then builds one from the model's last invitation if there is one.
// `last` refers into the model and is read only during this call; the callbacks take copies or
// guarded pointers.
void TeamInviteGroup::rebuildReceipt() {
    dropLater(m_receipt);
    const std::optional<CreatedInvitation>& last = m_team.lastInvitation();
    if (!last)
        return;
    auto* receipt = new QWidget(this);
    receipt->setObjectName(QStringLiteral("invitationReceipt"));
    auto* column = BareBox::columnOf(receipt, Spacing::m);
    auto* created = new ThemedLabel(receiptLine(*last),
                                    VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                    Role::Text, receipt);
    created->setWordWrap(true);
    column->addWidget(created);
    column->addWidget(new SettingsProse(
        TeamModel::deliverySentence(TeamModel::deliveryOf(*last), last->email), receipt));
    QPointer<TeamModel> team(&m_team);
    // Makes the Dismiss button for whichever branch below runs. Its click only clears the model's
    // last invitation; taking the receipt off the screen is left to refresh().
    auto dismissButton = [team, receipt] {
        auto* dismiss = new SettingsQuietButton(
            QStringLiteral("Dismiss"),
            [team] {
                if (team)
                    team->setLastInvitation(std::nullopt);
            },
            receipt);
        dismiss->setObjectName(QStringLiteral("dismissReceipt"));
        return dismiss;
    };
    if (last->acceptUrl) {
        column->addWidget(new LinkBox(*last->acceptUrl, receipt));
        auto* buttons = BareBox::rowLayout(Spacing::l);
        // The click comes long after this call, when the model may hold another invitation, so the
        // button keeps its own copy of the link.
        const QString url = *last->acceptUrl;
        auto* copyLink = new SettingsQuietButton(
            QStringLiteral("Copy link"), [this, url] { this->copy(url); }, receipt);
        copyLink->setObjectName(QStringLiteral("copyInvitationLink"));
        buttons->addWidget(copyLink);
        // The word is part of the receipt itself, so showing or hiding it takes a rebuild, which
        // the flag in refresh()'s key brings about.
        if (m_copied) {
            auto* copied =
                new ThemedLabel(QStringLiteral("Copied"),
                                VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                Role::TextMid, receipt);
            copied->setObjectName(QStringLiteral("invitationCopied"));
            buttons->addWidget(copied);
        }
        buttons->addSpacing(Spacing::m);
        buttons->addStretch(1);
        buttons->addWidget(dismissButton());
        column->addLayout(buttons);
    } else {
        // With no link there is nothing to copy, so this branch explains what to do instead and
        // still offers Dismiss.
        auto* notice = new SettingsNotice(
            QStringLiteral("Varnu didn't return a link for this invitation. If the email doesn't "
                           "arrive, revoke it below and invite them again."),
            Tone::waiting, receipt);
        notice->setObjectName(QStringLiteral("invitationNoLink"));
        column->addWidget(notice);
        column->addWidget(dismissButton(), 0, Qt::AlignLeft);
    }
    if (last->expiresAt)
        column->addWidget(new SettingsAside(QStringLiteral("The link stops working on ") +
                                                SettingsFormat::day(last->expiresAt) + u'.',
                                            receipt));
    m_receipt = receipt;
    m_receiptArea->addWidget(receipt);
}

// Does nothing while another invitation is under way or the address is blank, whatever state the
// button shows.
void TeamInviteGroup::send() {
    if (!canSendInvite())
        return;
    // Not tied to the view: the invitation goes out even if the pane goes away.
    detach(
        [](QPointer<TeamInviteGroup> self, QPointer<TeamModel> team, QString email,
           AccountRole role) -> QCoro::Task<> {
            // The pointers, address and role come in as parameters, not captures. Parameters are
            // copied into the coroutine's frame and last across the wait, while captures would die
            // with the temporary lambda.
            if (!team)
                co_return;
            QCoro::Task<> inviting = team->invite(email, role);
            co_await std::move(inviting);
            // The view or the model may have been destroyed during the wait, so both are checked
            // again. If there is no last invitation, the typed address stays in the field for
            // another try.
            if (!self || !team || !team->lastInvitation())
                co_return;
            // The mirror and the field are cleared together, and refresh() then disables Send
            // because the address is empty. The chosen role is kept for the next invitation.
            self->m_email.clear();
            self->m_field->setText({});
            self->refresh();
        }(this, &m_team, m_email, m_role),
        "team invitation");
}

void TeamInviteGroup::copy(const QString& text) {
    // The clipboard comes first: `text` refers to a string held by the receipt's button, and the
    // refresh() below replaces that receipt.
    CopyFlash::copy(text);
    m_copied = true;
    refresh();
    // Each copy hides "Copied" when its own wait ends; the first to end wins.
    CopyFlash::settleLater(this, m_clock, [this] {
        m_copied = false;
        refresh();
    });
}

TeamPendingGroup::TeamPendingGroup(TeamModel& team, QWidget* parent)
    : SettingsGroup(QStringLiteral("Pending invitations"), std::nullopt, parent), m_team(team) {
    setObjectName(QStringLiteral("teamPending"));
    m_error = new SettingsNotice({}, Tone::failed, this);
    m_error->setObjectName(QStringLiteral("invitationError"));
    addWidget(m_error);
    m_listArea = new QVBoxLayout;
    m_listArea->setContentsMargins(0, 0, 0, 0);
    addLayout(m_listArea);
    connect(&team, &TeamModel::changed, this, &TeamPendingGroup::refresh);
    refresh();
}

void TeamPendingGroup::refresh() {
    m_error->setMessage(m_team.invitationError());
    // The list follows the model row by row.
    if (!m_list) {
        // The constructor's own refresh() gets here first, so list() has a value as soon as the
        // group is built.
        m_list = new TeamPendingList(m_team, this);
        m_listArea->addWidget(m_list);
        // Makes the list visible at once if the group is already on screen, ahead of the layout's
        // delayed show.
        m_list->show();
    }
    // Runs for a list just made too, so its first rows don't wait for the next model change.
    m_list->follow();
}

}  // namespace varnu
