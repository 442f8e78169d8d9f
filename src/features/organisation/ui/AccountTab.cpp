/*
 * Lays out the account settings for the current organisation, or for having none, and keeps them
 * in step with two sources. The widgets are built once; after that follow answers changes of the
 * app model and refresh answers changes of the organisation model and typing in the name fields.
 * Buttons start operations on the organisation model, whose change signal leads back to refresh,
 * so the handlers here don't update widgets themselves. Leaving and deleting first pass through an
 * alert. Two parts are rebuilt when their content changes: the typed-name step and the switcher.
 */
#include "features/organisation/ui/AccountTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/organisation/OrganisationModel.h"
#include "features/organisation/ui/AccountSwitcherRow.h"
#include "features/organisation/ui/OrganisationViews.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
using OrganisationViews::box;
using OrganisationViews::boxLayout;
using OrganisationViews::clear;
using OrganisationViews::label;
using OrganisationViews::row;

// Gives no value both when account data is absent and when the person has no current organisation;
// refresh checks me() as well to tell the two apart.
std::optional<AccountSummary> currentOf(const AppModel& app) {
    if (!app.me())
        return std::nullopt;
    return app.me()->currentAccount;
}

// Starts empty and hidden; refresh later hands each of these notices the optional failure sentence
// of its operation.
SettingsNotice* failureNotice(QWidget* parent, const char* name) {
    auto* n = new SettingsNotice({}, Tone::failed, parent);
    n->setObjectName(QLatin1String(name));
    n->hide();
    return n;
}

}  // namespace

AccountTab::AccountTab(SettingsPaneContext& context, OrganisationModel& model, QWidget* parent)
    : SettingsPane(context, parent), m_model(model) {
    setObjectName(QStringLiteral("accountTab"));
    // The widgets must exist before the signals are connected and before follow runs, since follow
    // and refresh use them without null checks.
    build();
    AppModel& app = context.app.model;
    connect(&app, &AppModel::changed, this, &AccountTab::follow);
    connect(&app, &AppModel::phaseChanged, this, &AccountTab::follow);
    connect(&m_model, &OrganisationModel::changed, this, &AccountTab::refresh);
    // The signals only report later changes, so the state that already holds is shown by this
    // call.
    follow();
}

void AccountTab::build() {
    // Holds everything on the tab, so follow can hide the whole content with one call when there
    // is no session to show.
    m_signedIn = box(Spacing::page);
    m_signedIn->setObjectName(QStringLiteral("accountSignedIn"));
    QVBoxLayout* page = boxLayout(m_signedIn);
    addWidget(m_signedIn);

    // The current organisation and its two groups.
    m_organisation = box(Spacing::page, m_signedIn);
    QVBoxLayout* orgPage = boxLayout(m_organisation);
    auto* orgGroup = new SettingsGroup(QStringLiteral("Organisation"), std::nullopt);
    QWidget* nameStack = box(Spacing::l, orgGroup);
    // One of two versions of the name: this editable one and the read-only m_readName below.
    // Refresh shows exactly one of them, depending on managesName.
    m_manageName = box(Spacing::l, nameStack);
    m_name = new SettingsFieldRow(
        QStringLiteral("Name"), {}, false,
        QStringLiteral("Shown in the header and on the invitations you send."), m_manageName);
    m_name->setObjectName(QStringLiteral("accountName"));
    // Typing alone changes nothing in the models, so refresh is called from here to let Save
    // follow what is in the field.
    connect(m_name, &SettingsFieldRow::edited, this, &AccountTab::refresh);
    boxLayout(m_manageName)->addWidget(m_name);
    QHBoxLayout* saveRow = row(Spacing::l);
    m_save = new SettingsInkButton(
        QStringLiteral("Save"), QStringLiteral("Saving…"),
        [this] { detach(m_model.rename(m_name->text()), "rename organisation"); }, m_manageName);
    m_save->setObjectName(QStringLiteral("accountSave"));
    saveRow->addWidget(m_save);
    m_saved = label(QStringLiteral("Saved."), TypeScale::caption, Role::TextDim,
                    VarnuFont::Face::Regular, m_manageName);
    m_saved->setObjectName(QStringLiteral("accountSaved"));
    saveRow->addWidget(m_saved);
    saveRow->addStretch(1);
    boxLayout(m_manageName)->addLayout(saveRow);
    boxLayout(nameStack)->addWidget(m_manageName);
    m_readName = box(Spacing::l, nameStack);
    m_nameFact = new SettingsFactRow(QStringLiteral("Name"), {}, false, m_readName);
    m_nameFact->setObjectName(QStringLiteral("accountNameFact"));
    boxLayout(m_readName)->addWidget(m_nameFact);
    boxLayout(m_readName)
        ->addWidget(new SettingsAside(
            QStringLiteral("Only owners and admins can rename the organisation.")));
    boxLayout(nameStack)->addWidget(m_readName);
    // Sits beside both versions of the name rather than inside one, so a failed rename stays in
    // view if the person's role changes meanwhile.
    m_renameError = failureNotice(nameStack, "accountRenameError");
    boxLayout(nameStack)->addWidget(m_renameError);
    orgGroup->addWidget(nameStack);
    QWidget* facts = box(Spacing::m, orgGroup);
    m_idFact = new SettingsFactRow(QStringLiteral("Organisation ID"), {}, true, facts);
    m_idFact->setObjectName(QStringLiteral("accountId"));
    m_createdFact = new SettingsFactRow(QStringLiteral("Created"), {}, false, facts);
    boxLayout(facts)->addWidget(m_idFact);
    boxLayout(facts)->addWidget(m_createdFact);
    orgGroup->addWidget(facts);
    m_suspension = new SettingsNotice({}, Tone::failed, orgGroup);
    m_suspension->setObjectName(QStringLiteral("accountSuspended"));
    orgGroup->addWidget(m_suspension);
    orgPage->addWidget(orgGroup);
    orgPage->addWidget(new SettingsHairline);

    auto* leaving = new SettingsGroup(
        QStringLiteral("Leaving and deleting"),
        QStringLiteral("Both are immediate, and both are a change to Varnu's records only. Nothing "
                       "is stopped or deleted on your own machines: sessions that are running keep "
                       "running, and their folders stay where they are."));
    QWidget* leaveStack = box(Spacing::l, leaving);
    QWidget* leaveRow = box(Spacing::m, leaveStack);
    boxLayout(leaveRow)->addWidget(
        label(QStringLiteral("Leave this organisation"), TypeScale::body, Role::Text));
    boxLayout(leaveRow)->addWidget(new SettingsAside(QStringLiteral(
        "Removes your membership. If you're the only owner, promote somebody in Team first.")));
    m_leaveError = failureNotice(leaveRow, "accountLeaveError");
    boxLayout(leaveRow)->addWidget(m_leaveError);
    // Opens the alert only; the request is sent from the alert's own callback.
    m_leave = new SettingsQuietButton(
        QStringLiteral("Leave"), [this] { confirmLeave(); }, leaveRow);
    m_leave->setObjectName(QStringLiteral("accountLeave"));
    QHBoxLayout* leaveButtons = row(Spacing::l);
    leaveButtons->addWidget(m_leave);
    leaveButtons->addStretch(1);
    boxLayout(leaveRow)->addLayout(leaveButtons);
    boxLayout(leaveStack)->addWidget(leaveRow);

    // Owners only: refresh hides this whole area, hairline included, for every other role.
    m_deleteArea = box(Spacing::l, leaveStack);
    boxLayout(m_deleteArea)->addWidget(new SettingsHairline);
    QWidget* deleteRow = box(Spacing::m, m_deleteArea);
    boxLayout(deleteRow)->addWidget(
        label(QStringLiteral("Delete this organisation"), TypeScale::body, Role::Text));
    m_deleteAside = new SettingsAside({}, deleteRow);
    boxLayout(deleteRow)->addWidget(m_deleteAside);
    // First of three steps. This opens the typed-name step, the matching name enables the second
    // button, and that button opens the alert which starts the deletion.
    m_deleteStart = new SettingsDestructiveButton(
        QStringLiteral("Delete organisation…"), std::nullopt, [this] { m_model.openDelete(); },
        deleteRow);
    m_deleteStart->setObjectName(QStringLiteral("accountDeleteStart"));
    QHBoxLayout* startRow = row(Spacing::l);
    startRow->addWidget(m_deleteStart);
    startRow->addStretch(1);
    boxLayout(deleteRow)->addLayout(startRow);
    // Left empty here because its texts contain the organisation's name; refresh fills it once
    // that is known.
    m_deleteConfirm = box(Spacing::l, deleteRow);
    boxLayout(deleteRow)->addWidget(m_deleteConfirm);
    m_deleteError = failureNotice(deleteRow, "accountDeleteError");
    boxLayout(deleteRow)->addWidget(m_deleteError);
    boxLayout(m_deleteArea)->addWidget(deleteRow);
    boxLayout(leaveStack)->addWidget(m_deleteArea);
    leaving->addWidget(leaveStack);
    orgPage->addWidget(leaving);
    page->addWidget(m_organisation);

    // No organisation yet.
    auto* none = new SettingsGroup(
        QStringLiteral("Organisation"),
        QStringLiteral("You don't belong to one yet, which is why there are no workspaces to see. "
                       "Everything in Varnu — agents, projects, workspaces — belongs to an "
                       "organisation."));
    m_noOrganisation = none;
    QWidget* createStack = box(Spacing::l, none);
    m_newName = new SettingsFieldRow(
        QStringLiteral("Name"), QStringLiteral("Your team or company"), false,
        QStringLiteral("You become its owner. It can be renamed later."), createStack);
    m_newName->setObjectName(QStringLiteral("accountNewName"));
    connect(m_newName, &SettingsFieldRow::edited, this, &AccountTab::refresh);
    boxLayout(createStack)->addWidget(m_newName);
    m_createError = failureNotice(createStack, "accountCreateError");
    boxLayout(createStack)->addWidget(m_createError);
    m_create = new SettingsInkButton(
        QStringLiteral("Create organisation"), QStringLiteral("Creating…"),
        [this] { detach(m_model.create(m_newName->text()), "create organisation"); }, createStack);
    m_create->setObjectName(QStringLiteral("accountCreate"));
    QHBoxLayout* createRow = row(Spacing::l);
    createRow->addWidget(m_create);
    createRow->addStretch(1);
    boxLayout(createStack)->addLayout(createRow);
    boxLayout(createStack)
        ->addWidget(
            new SettingsAside(QStringLiteral("If you were expecting to be in somebody else's "
                                             "organisation, ask them for an invitation "
                                             "instead — accepting one puts you in theirs.")));
    none->addWidget(createStack);
    page->addWidget(m_noOrganisation);

    page->addWidget(new SettingsHairline);
    // Belongs to neither group above, so it is there with or without a current organisation. Its
    // content comes from refreshSwitcher.
    m_switcher = box(0, m_signedIn);
    m_switcher->setObjectName(QStringLiteral("accountSwitcher"));
    page->addWidget(m_switcher);
}

// Runs on every app model change, and differs from refresh in that it may overwrite the name
// field.
void AccountTab::follow() {
    AppModel& app = m_context.app.model;
    if (!followSession(app.me().has_value())) {
        m_signedIn->hide();
        return;
    }
    m_signedIn->show();
    const std::optional<AccountSummary> a = currentOf(app);
    // The field is seeded again only when the id or the name changes. A reload that still gives
    // "o1#Acme" leaves a half-typed name alone, while a rename to "Acme Labs" gives "o1#Acme Labs"
    // and puts the new name in the field.
    const QString key = a ? a->id + u'#' + a->name : QString();
    if (key != m_seedKey) {
        m_seedKey = key;
        m_name->setText(a ? a->name : QString());
    }
    // Comes after the seeding, because Save is judged by the text now in the field.
    refresh();
}

// Works out the state of the widgets afresh from the two models and the typed texts, so it can be
// called at any time after build and as often as needed.
void AccountTab::refresh() {
    const AppModel& app = m_context.app.model;
    const std::optional<AccountSummary> a = currentOf(app);
    m_organisation->setVisible(a.has_value());
    // Requires account data as well, so "You don't belong to one yet" isn't shown while it is
    // simply absent.
    m_noOrganisation->setVisible(app.me() && !a);
    if (a) {
        const bool manages = OrganisationModel::managesName(*a);
        m_manageName->setVisible(manages);
        m_readName->setVisible(!manages);
        m_name->field()->setPlaceholder(a->name);
        m_save->set(m_model.renaming(), OrganisationModel::canRename(*a, m_name->text()));
        m_saved->setVisible(m_model.renamed());
        m_nameFact->valueLabel()->setText(a->name);
        m_renameError->setMessage(m_model.renameError());
        m_idFact->valueLabel()->setText(a->id);
        m_createdFact->setVisible(a->createdAt.has_value());
        m_createdFact->valueLabel()->setText(SettingsFormat::day(a->createdAt));
        m_suspension->setVisible(a->status == u"suspended");
        m_suspension->textLabel()->setText(OrganisationModel::suspensionCopy(*a));

        m_leaveError->setMessage(m_model.leaveError());
        m_leave->setTitle(m_model.leaving() ? QStringLiteral("Leaving…") : QStringLiteral("Leave"));
        // Leaving and deleting lock each other out: this button is disabled while a delete runs,
        // and the delete start button below while a leave runs.
        m_leave->set(m_model.leaving(), !m_model.deleting());

        // A live subscription hides both the start button and the typed-name step, even one
        // already open, and the aside changes to the text for that case.
        const bool live = OrganisationModel::liveSubscription(*a);
        m_deleteArea->setVisible(a->role == u"owner");
        m_deleteAside->setText(
            live
                ? OrganisationModel::liveSubscriptionAside()
                : QStringLiteral("Everything in it goes: every workspace, agent, project and audit "
                                 "record. Only possible while you're its only member."));
        // Without a live subscription, either this button or the typed-name step is visible, never
        // both.
        m_deleteStart->setVisible(!live && !m_model.deleteOpen());
        m_deleteStart->set(false, !m_model.leaving());
        // The typed-name step names the organisation: made again when its name changes.
        if (m_deleteConfirmFor != a->name) {
            // Remembers which name the step was built for, so that ordinary refreshes, such as one
            // after each key press, keep the field and its cursor.
            m_deleteConfirmFor = a->name;
            clear(m_deleteConfirm);
            // This pointer and the two button pointers below are replaced on each rebuild, so
            // nothing should hold on to the old widgets.
            m_deleteTyped = new SettingsFieldRow(
                QStringLiteral("Type ") + a->name + QStringLiteral(" to confirm"), a->name, false,
                QStringLiteral(
                    "The name has to match exactly. This is the last step before it is gone."),
                m_deleteConfirm);
            m_deleteTyped->setObjectName(QStringLiteral("accountDeleteTyped"));
            // The typed text goes straight to the model, which keeps it when this field is
            // rebuilt.
            connect(m_deleteTyped, &SettingsFieldRow::edited, &m_model,
                    &OrganisationModel::setDeleteTyped);
            boxLayout(m_deleteConfirm)->addWidget(m_deleteTyped);
            QHBoxLayout* buttons = row(Spacing::l);
            m_deleteConfirmButton = new SettingsDestructiveButton(
                QStringLiteral("Delete ") + a->name, QStringLiteral("Deleting…"),
                [this] { confirmDelete(); }, m_deleteConfirm);
            m_deleteConfirmButton->setObjectName(QStringLiteral("accountDeleteConfirm"));
            m_deleteCancel = new SettingsQuietButton(
                QStringLiteral("Cancel"), [this] { m_model.cancelDelete(); }, m_deleteConfirm);
            m_deleteCancel->setObjectName(QStringLiteral("accountDeleteCancel"));
            buttons->addWidget(m_deleteConfirmButton);
            buttons->addWidget(m_deleteCancel);
            buttons->addStretch(1);
            boxLayout(m_deleteConfirm)->addLayout(buttons);
        }
        m_deleteConfirm->setVisible(!live && m_model.deleteOpen());
        // Written back only when the two differ. While the person types, the model already holds
        // the same text and the field is left alone; when the model's text was reset, or the field
        // has just been rebuilt empty, it takes over the model's text.
        if (m_deleteTyped->text() != m_model.deleteTyped())
            m_deleteTyped->setText(m_model.deleteTyped());
        m_deleteConfirmButton->set(m_model.deleting(),
                                   OrganisationModel::deleteMatches(*a, m_model.deleteTyped()));
        // Cancel is disabled once the delete is running, so the step can't be closed from here
        // while it is in flight.
        m_deleteCancel->set(false, !m_model.deleting());
        m_deleteError->setMessage(m_model.deleteError());
    }
    m_createError->setMessage(m_model.createError());
    // Spaces alone don't count as a name, so "   " leaves the button disabled.
    m_create->set(m_model.creating(), !m_newName->text().trimmed().isEmpty());
    refreshSwitcher();
}

// Rebuilds the switcher from the account list and the switch in progress, but only if the key
// below differs from the last one. Refresh calls this on every key press, and rebuilding each time
// would cost the rows their keyboard focus.
void AccountTab::refreshSwitcher() {
    const AppModel& app = m_context.app.model;
    if (!app.me())
        return;
    const MeResponse& me = *app.me();
    const OrganisationSwitcher& switcher = m_model.switcher();
    // Rows are made again only when what they show changed.
    QString key = switcher.switchingTo().value_or(QString()) + u'|' +
                  switcher.switchFailure().value_or(QString()) + u'|' +
                  (me.currentAccount ? me.currentAccount->id : QString());
    // Each value a row depends on has to be part of the key, or a change to it won't be drawn.
    // With no switch, no failure and one suspended organisation, the key is
    // "||o1|o1/Acme/owner/suspended/0".
    for (const AccountSummary& a : me.accounts)
        key += u'|' + a.id + u'/' + a.name + u'/' + a.role + u'/' + a.status + u'/' +
               QString::number(a.needsAttention);
    if (key == m_switcherKey)
        return;
    m_switcherKey = key;
    clear(m_switcher);
    const qsizetype count = qsizetype(me.accounts.size());
    // The explanation appears only from two organisations on; with none or one, a sentence in the
    // group says why there is nothing to choose.
    auto* group = new SettingsGroup(
        QStringLiteral("Switch organisation"),
        count >= 2 ? std::optional(QStringLiteral(
                         "Everything Varnu shows you — workspaces, agents, projects — belongs to "
                         "whichever one is current."))
                   : std::nullopt);
    if (count == 0) {
        group->addWidget(
            new SettingsProse(QStringLiteral("Varnu didn't list any organisations for you.")));
    } else if (count == 1) {
        group->addWidget(new SettingsProse(QStringLiteral(
            "You belong to one organisation, so there's nothing to switch between.")));
    } else {
        QWidget* rows = box(Spacing::xxs, group);
        rows->setObjectName(QStringLiteral("accountSwitcherRows"));
        for (const AccountSummary& a : me.accounts) {
            const bool selected = me.currentAccount && me.currentAccount->id == a.id;
            // An empty optional equals no id, so no row is marked when no switch is running.
            const bool switching = switcher.switchingTo() == a.id;
            // While a switch is running every row is disabled, not just the target, so a second
            // one can't be started from here.
            boxLayout(rows)->addWidget(new AccountSwitcherRow(
                a, selected, switching, !switcher.switchingTo().has_value(),
                [this, a] { detach(m_model.switchTo(a), "switch organisation"); }, rows));
        }
        group->addWidget(rows);
    }
    // Being part of the key, a new or cleared failure sentence causes a rebuild, so the notice
    // comes and goes with it.
    if (switcher.switchFailure()) {
        auto* failure = new SettingsNotice(*switcher.switchFailure(), Tone::failed);
        failure->setObjectName(QStringLiteral("accountSwitchError"));
        group->addWidget(failure);
    }
    group->addWidget(new SettingsAside(OrganisationSwitcher::note()));
    boxLayout(m_switcher)->addWidget(group);
}

// Leaving and deleting share m_alert, so while it is set neither can open a second alert.
void AccountTab::confirmLeave() {
    if (m_alert)
        return;
    const std::optional<AccountSummary> a = currentOf(m_context.app.model);
    // The detail text is made from the account as it is when the alert opens. The callback holds a
    // guarded pointer to the model and not the tab: it still works if the tab is gone by then, and
    // does nothing if the model is.
    m_alert = SettingsAlert::show(window(), QStringLiteral("Leave this organisation?"),
                                  OrganisationModel::leaveDetail(a), QStringLiteral("Leave"),
                                  [model = QPointer<OrganisationModel>(&m_model)] {
                                      if (model)
                                          detach(model->leave(), "leave organisation");
                                  },
                                  {});
}

// Reached from the typed-name step, whose button is enabled only when the typed name matches. The
// alert is therefore a further confirmation and doesn't check the name itself.
void AccountTab::confirmDelete() {
    if (m_alert)
        return;
    const std::optional<AccountSummary> a = currentOf(m_context.app.model);
    m_alert =
        SettingsAlert::show(window(), QStringLiteral("Delete this organisation?"),
                            OrganisationModel::deleteDetail(a), QStringLiteral("Delete it"),
                            [model = QPointer<OrganisationModel>(&m_model)] {
                                if (model)
                                    detach(model->deleteOrganisation(), "delete organisation");
                            },
                            {});
}

}  // namespace varnu
