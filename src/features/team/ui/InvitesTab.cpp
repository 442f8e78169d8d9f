/*
 * Shows how many invites a user has left, lets them create one and lists those issued, all drawn
 * from InvitesModel. The page is built once, and refresh() then refills, shows or hides its
 * widgets whenever the model reports a change or the session check passes. User actions run the
 * other way: edits go into the model's drafts, and the buttons start model tasks that are detached
 * from the view. The loading or failure placeholder and the mint outcome are replaced instead of
 * refilled, each when a remembered key string no longer matches. buildPage() must run before
 * follow(), because refresh() uses the widget pointers without checking them.
 */
#include "features/team/ui/InvitesTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "features/team/InvitesModel.h"
#include "features/team/ui/InviteList.h"
#include "features/team/ui/InviteRows.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr qreal kQuotaPoints = 30;

}  // namespace

QString InvitesTab::quotaWords(qint64 quota) {
    // Zero takes the plural as well: 1 gives "invite left", 0 and 2 give "invites left".
    return quota == 1 ? QStringLiteral("invite left to give out")
                      : QStringLiteral("invites left to give out");
}

QString InvitesTab::countsLine(qint64 issued, qint64 redeemed, qint64 pending) {
    return QString::number(issued) + QStringLiteral(" issued · ") + QString::number(redeemed) +
           QStringLiteral(" redeemed · ") + QString::number(pending) + QStringLiteral(" pending");
}

QString InvitesTab::exhaustedSentence(bool hasPendingInvite) {
    // Revoking is suggested only when there is a pending invite to revoke.
    if (hasPendingInvite)
        return QStringLiteral(
            "You've used all your invites. Revoking a pending one below gives that invite back "
            "— otherwise more are granted over time.");
    return QStringLiteral("You've used all your invites. More may be granted over time.");
}

InvitesTab::InvitesTab(SettingsPaneContext& context, InvitesModel& model, QWidget* parent)
    : SettingsPane(context, parent), m_model(model) {
    setObjectName(QStringLiteral("invitesTab"));
    AppModel& app = context.app.model;
    // The session gate hides or shows this one body, so the page and the placeholder inside it
    // keep their own visibility untouched.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("invitesBody"));
    m_holder = columnOf(m_body, Spacing::page);
    addWidget(m_body);
    buildPage();
    // follow() goes first, so the body is already on the right side of the session gate when a
    // load starts.
    connect(&app, &AppModel::phaseChanged, this, [this] {
        follow();
        loadIfSignedIn();
    });
    connect(&model, &InvitesModel::changed, this, &InvitesTab::refresh);
    // No load is started here, as the tab isn't visible yet; showEvent() asks for the first one.
    follow();
}

void InvitesTab::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    loadIfSignedIn();
}

// A load needs both a visible tab and a signed-in phase. Either can come last, so showEvent() and
// the phase handler both end here. It passes false to load(), where the Refresh button and the
// retry after a failure pass true.
void InvitesTab::loadIfSignedIn() {
    if (isVisible() && signedInPhase(m_context.app.model))
        detach(m_model.load(false), "invite codes");
}

// Hides the body when followSession() says the session doesn't allow it. Otherwise the body is
// shown and refreshed at once, so it can't reappear with values from before it was hidden.
void InvitesTab::follow() {
    AppModel& app = m_context.app.model;
    if (!followSession(signedInPhase(app), QStringLiteral("invitesNeedsSession"))) {
        m_body->hide();
        return;
    }
    m_body->show();
    refresh();
}

void InvitesTab::buildPage() {
    m_page = new QWidget(m_body);
    m_page->setObjectName(QStringLiteral("invitesPage"));
    QVBoxLayout* page = columnOf(m_page, Spacing::page);
    // The callbacks below hold this guarded pointer instead of using m_model, so a click or an
    // edit after the model is destroyed does nothing rather than follow a dangling reference.
    QPointer<InvitesModel> model(&m_model);

    auto* quota = new SettingsGroup(QStringLiteral("Invites left"), std::nullopt, m_page);
    quota->setObjectName(QStringLiteral("invitesQuota"));
    auto* quotaStack = new QWidget(quota);
    QVBoxLayout* quotaColumn = columnOf(quotaStack, Spacing::m);
    auto* number = new QHBoxLayout;
    number->setSpacing(Spacing::m);
    m_quota = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::SemiBold, kQuotaPoints),
                              Role::Text, quotaStack);
    m_quota->setObjectName(QStringLiteral("invitesQuotaNumber"));
    // Baseline alignment puts the 30 pt number and the much smaller words on one line of text,
    // although their heights differ.
    number->addWidget(m_quota, 0, Qt::AlignBaseline);
    m_quotaWords =
        new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                        Role::TextMid, quotaStack);
    m_quotaWords->setObjectName(QStringLiteral("invitesQuotaWords"));
    number->addWidget(m_quotaWords, 0, Qt::AlignBaseline);
    number->addStretch(1);
    quotaColumn->addLayout(number);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(Spacing::l);
    m_counts = new SettingsAside({}, quotaStack);
    m_counts->setObjectName(QStringLiteral("invitesCounts"));
    // Kept to a single line at its own width, so Refresh sits right after the counters and the
    // stretch behind it takes the spare room.
    m_counts->setWordWrap(false);
    m_counts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    counts->addWidget(m_counts, 0, Qt::AlignVCenter);
    m_refresh = new SettingsQuietButton(
        QStringLiteral("Refresh"),
        [model] {
            if (model)
                detach(model->load(true), "invite codes");
        },
        quotaStack);
    m_refresh->setObjectName(QStringLiteral("invitesRefresh"));
    counts->addWidget(m_refresh, 0, Qt::AlignVCenter);
    counts->addStretch(1);
    quotaColumn->addLayout(counts);
    m_refreshError = new SettingsNotice({}, Tone::failed, quotaStack);
    m_refreshError->setObjectName(QStringLiteral("invitesRefreshError"));
    quotaColumn->addWidget(m_refreshError);
    quota->addWidget(quotaStack);
    page->addWidget(quota);
    page->addWidget(new SettingsHairline(m_page));

    auto* composer = new SettingsGroup(
        QStringLiteral("Create an invite"),
        QStringLiteral("Add an email to send it straight to somebody, or leave it blank for a "
                       "link you can paste anywhere."),
        m_page);
    composer->setObjectName(QStringLiteral("inviteComposer"));
    m_composer = composer;
    auto* fields = new QHBoxLayout;
    fields->setSpacing(Spacing::l);
    fields->setAlignment(Qt::AlignTop);
    m_email =
        new SettingsFieldRow(QStringLiteral("Email — optional"),
                             QStringLiteral("friend@example.com"), false, std::nullopt, composer);
    m_email->setObjectName(QStringLiteral("inviteDraftEmail"));
    // The draft belongs to the model, not the field; refresh() compares the two and picks the mint
    // button's title from it.
    connect(m_email, &SettingsFieldRow::edited, this, [model](const QString& text) {
        if (model)
            model->setDraftEmail(text);
    });
    fields->addWidget(m_email, 1, Qt::AlignTop);
    m_note = new SettingsFieldRow(QStringLiteral("Note — optional"),
                                  QStringLiteral("who it's for, or where you met"), false,
                                  QStringLiteral("Only you ever see this."), composer);
    m_note->setObjectName(QStringLiteral("inviteDraftNote"));
    connect(m_note, &SettingsFieldRow::edited, this, [this, model](const QString& text) {
        if (!model)
            return;
        // Typing or pasting past the limit keeps the first characters.
        QString kept = text;
        // The limit is counted in graphemes, not in QChar units, so the cut falls between whole
        // visible characters.
        if (InvitesModel::graphemeCount(text) > InvitesModel::kNoteLimit) {
            kept = InvitesModel::firstGraphemes(text, InvitesModel::kNoteLimit);
            // The field is shortened before the model gets the draft, so a refresh() that follows
            // finds both equal and leaves the field alone.
            m_note->setText(kept);
        }
        model->setDraftNote(kept);
    });
    fields->addWidget(m_note, 1, Qt::AlignTop);
    composer->addLayout(fields);
    m_mintError = new SettingsNotice({}, Tone::failed, composer);
    m_mintError->setObjectName(QStringLiteral("inviteMintError"));
    composer->addWidget(m_mintError);
    m_mint = new SettingsInkButton(
        QStringLiteral("Create link"), QStringLiteral("Creating…"),
        [model] {
            if (model)
                detach(model->mint(), "mint invite code");
        },
        composer);
    m_mint->setObjectName(QStringLiteral("inviteMint"));
    auto* mintLine = new QHBoxLayout;
    mintLine->addWidget(m_mint);
    mintLine->addStretch(1);
    composer->addLayout(mintLine);
    page->addWidget(composer);

    // Stands in for the composer under the same title. refresh() shows exactly one of the two,
    // depending on the quota.
    auto* exhausted = new SettingsGroup(QStringLiteral("Create an invite"), std::nullopt, m_page);
    exhausted->setObjectName(QStringLiteral("invitesExhausted"));
    m_exhaustedText = new SettingsProse({}, exhausted);
    exhausted->addWidget(m_exhaustedText);
    m_exhausted = exhausted;
    page->addWidget(exhausted);

    // An empty slot that fixes where the mint outcome goes, between the composer and the issued
    // list; rebuildOutcome() fills it.
    m_outcomeArea = new QVBoxLayout;
    m_outcomeArea->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_outcomeArea);

    m_issuedHairline = new SettingsHairline(m_page);
    page->addWidget(m_issuedHairline);
    auto* issued = new SettingsGroup(QStringLiteral("Issued"), std::nullopt, m_page);
    issued->setObjectName(QStringLiteral("invitesIssued"));
    m_revokeError = new SettingsNotice({}, Tone::failed, issued);
    m_revokeError->setObjectName(QStringLiteral("inviteRevokeError"));
    issued->addWidget(m_revokeError);
    m_issuedArea = new QVBoxLayout;
    m_issuedArea->setContentsMargins(0, 0, 0, 0);
    issued->addLayout(m_issuedArea);
    m_issued = issued;
    page->addWidget(issued);
    m_holder->addWidget(m_page);
}

// Works in two stages. The placeholder is settled first, whatever the load state; everything after
// it reads through `loaded` and so runs only when there is a value.
void InvitesTab::refresh() {
    const auto& invites = m_model.invites();
    const MyBetaInvitesResponse* loaded = invites.isLoaded() ? invites.value() : nullptr;
    m_page->setVisible(loaded != nullptr);
    // The key is the load state's number followed by the failure text: a state numbered 2 that
    // failed with "Offline" would give "2Offline". A new failure message therefore replaces the
    // placeholder, while an unrelated model change doesn't. A loaded value gives the empty key.
    const QString placeholderKey =
        loaded ? QString() : QString::number(int(invites.state())) + invites.failure();
    // The step to the empty key also lands here once, and the rebuild then only removes the old
    // placeholder. The second test makes a new one if the widget has gone while its key stayed the
    // same.
    if (placeholderKey != m_placeholderShown || (!loaded && !m_placeholder)) {
        m_placeholderShown = placeholderKey;
        rebuildPlaceholder();
    }
    if (!loaded)
        return;
    m_quota->setText(QString::number(loaded->quota));
    m_quotaWords->setText(quotaWords(loaded->quota));
    const std::optional<InvitesModel::Counts> counts = m_model.counts();
    m_counts->setVisible(counts.has_value());
    if (counts)
        m_counts->setText(countsLine(counts->issued, counts->redeemed, counts->pending));
    m_refresh->set(m_model.refreshing(), true);
    m_refreshError->setMessage(m_model.refreshError());

    // A quota of zero or below counts as used up.
    const bool left = loaded->quota >= 1;
    m_composer->setVisible(left);
    m_exhausted->setVisible(!left);
    m_exhaustedText->setText(exhaustedSentence(m_model.hasPendingInvite()));
    // Typing changes the model, which can lead straight back here. The comparison keeps the field
    // from being rewritten with text it already shows while the user is still editing it.
    if (m_email->text() != m_model.draftEmail())
        m_email->setText(m_model.draftEmail());
    if (m_note->text() != m_model.draftNote())
        m_note->setText(m_model.draftNote());
    m_mintError->setMessage(m_model.mintError());
    // An address in the draft turns the action from making a link into sending a mail, so the idle
    // and the busy title have to change together.
    const bool addressed = m_model.trimmedEmail().has_value();
    m_mint->setTitle(addressed ? QStringLiteral("Send invite") : QStringLiteral("Create link"));
    m_mint->setBusyTitle(addressed ? QStringLiteral("Sending…") : QStringLiteral("Creating…"));
    m_mint->set(m_model.minting(), true);

    // Kind, address and invite id identify an outcome. Typing in the composer alters none of them,
    // so the view stays, along with the "Copied" state of its button. With no last mint the key is
    // empty, and the change to it removes the old view.
    QString outcomeKey;
    if (const auto& outcome = m_model.lastMint())
        outcomeKey = QString::number(int(outcome->kind)) + outcome->email + outcome->invite.id;
    if (outcomeKey != m_outcomeShown || (!outcomeKey.isEmpty() && !m_outcome)) {
        m_outcomeShown = outcomeKey;
        rebuildOutcome();
    }

    const bool any = !loaded->invites.empty();
    m_issuedHairline->setVisible(any);
    m_issued->setVisible(any);
    m_revokeError->setMessage(m_model.revokeError());
    // The list follows the model row by row: a keystroke in the composer changes none.
    if (!m_issuedList) {
        // Created on the first refresh with a loaded value, not in buildPage(), and again if the
        // guarded pointer has become null.
        m_issuedList = new InviteList(m_model, m_context.app.clock, m_issued);
        m_issuedArea->addWidget(m_issuedList);
        // A layout shows a child added to a visible parent only later, from the event loop; this
        // makes the list visible at once.
        m_issuedList->show();
    }
    m_issuedList->follow();
}

// Removes the current placeholder and, unless the codes are loaded, puts in a new one. A failure
// gets its message and a retry; the remaining states share the working line.
void InvitesTab::rebuildPlaceholder() {
    dropLater(m_placeholder);
    const auto& invites = m_model.invites();
    if (invites.isLoaded())
        return;
    QPointer<InvitesModel> model(&m_model);
    QWidget* shown = nullptr;
    if (invites.isFailed()) {
        shown = new SettingsLoadFailure(
            invites.failure(),
            [model] {
                if (model)
                    detach(model->load(true), "invite codes");
            },
            m_body);
        shown->setObjectName(QStringLiteral("invitesLoadFailure"));
    } else {
        shown = new SettingsWorking(QStringLiteral("Loading your invites…"), m_body);
        shown->setObjectName(QStringLiteral("invitesLoading"));
    }
    m_placeholder = shown;
    // Index 0 puts it above m_page, which is already in this layout and hidden while nothing is
    // loaded.
    m_holder->insertWidget(0, shown);
}

// Takes the old view away even when the model no longer has a last mint; in that case the slot
// just stays empty.
void InvitesTab::rebuildOutcome() {
    dropLater(m_outcome);
    if (const auto& outcome = m_model.lastMint()) {
        m_outcome = new MintOutcomeView(*outcome, m_context.app.clock, m_page);
        m_outcomeArea->addWidget(m_outcome);
    }
}

}  // namespace varnu
