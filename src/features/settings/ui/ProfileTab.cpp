/*
 * Builds the profile form the first time a user is present and keeps it in step with two models.
 * The app model says who is signed in: follow() shows or hides the form, seeds m_form from that
 * user and copies it into the widgets. Typing and ticking go the other way, into m_form and then
 * through refresh(), which works out what can be saved. A save runs as a detached coroutine on the
 * settings model, and its progress and outcome come back through that model's changed signal into
 * refresh().
 */
#include "features/settings/ui/ProfileTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {

// Gives back two things: the widget to place in an outer layout, and through `layout` the column
// to fill. The out pointer is written unconditionally, so it must not be null.
QWidget* stackIn(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = BareBox::columnOf(w, spacing);
    *layout = l;
    return w;
}

// No parent is passed, so the caller has to add the row to a column for its widgets to be laid
// out.
QHBoxLayout* row(int spacing, Qt::Alignment align = Qt::AlignVCenter) {
    return BareBox::rowLayout(spacing, align);
}

// The text is fixed; refresh() shows or hides the label according to whether the matching action
// succeeded.
ThemedLabel* savedLabel(QWidget* parent, const char* name) {
    auto* label = new ThemedLabel(QStringLiteral("Saved."),
                                  VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                  Role::TextMid, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Having a user record is what counts as signed in here, whatever phase the app is in.
bool signedIn(const AppModel& app) {
    return app.me().has_value();
}
}  // namespace

// Ends with a direct follow(), because a tab opened when the user is already known may get no
// signal that would build its form.
ProfileTab::ProfileTab(SettingsPaneContext& context, QWidget* parent)
    : SettingsPane(context, parent) {
    setObjectName(QStringLiteral("profileTab"));
    AppModel& app = context.app.model;
    connect(&app, &AppModel::changed, this, &ProfileTab::follow);
    connect(&app, &AppModel::phaseChanged, this, &ProfileTab::follow);
    // The settings model leads to refresh() and not to follow(): a save's progress must repaint
    // the outcome without touching the seeded text.
    connect(&context.model, &SettingsModel::changed, this, &ProfileTab::refresh);
    follow();
}

// Order matters: the form must exist before it is filled, and it is filled before refresh()
// compares m_form with the user. Without a session the form is hidden but kept, so its widgets can
// be shown again later.
void ProfileTab::follow() {
    AppModel& app = m_context.app.model;
    if (!followSession(signedIn(app))) {
        if (m_formArea)
            m_formArea->hide();
        return;
    }
    // Built once. Later sign-ins reuse the same widgets, so the member pointers stay valid and the
    // signals are not connected twice.
    if (!m_formArea)
        buildForm();
    m_formArea->show();
    // The widgets are rewritten only when seed() reports that it filled the form. Filling on each
    // app change would overwrite what the person is typing.
    if (m_form.seed(app.me()))
        fill();
    refresh();
}

// Creates the widgets without the user's values; follow() supplies those through fill() and
// refresh(). m_formArea is set first and is the one widget refresh() checks, so nothing in here
// may cause an edited or toggled signal before the last widget has been created.
void ProfileTab::buildForm() {
    QVBoxLayout* formLayout = nullptr;
    m_formArea = stackIn(nullptr, 32, &formLayout);
    m_formArea->setObjectName(QStringLiteral("profileForm"));
    addWidget(m_formArea);

    // Signed in as.
    auto* identityGroup = new SettingsGroup(QStringLiteral("Signed in as"), std::nullopt);
    QVBoxLayout* identity = nullptr;
    QWidget* identityStack = stackIn(identityGroup, 8, &identity);
    auto* fact = new SettingsFactRow(QStringLiteral("Email"), {}, true, identityStack);
    // The row starts with an empty value. Its label is kept so refresh() can write the current
    // address into it.
    m_email = fact->valueLabel();
    m_email->setObjectName(QStringLiteral("profileEmail"));
    identity->addWidget(fact);
    identityGroup->addWidget(identityStack);
    identityGroup->addWidget(new SettingsAside(
        QStringLiteral("Changing your email address isn't something Varnu can do from here yet.")));
    formLayout->addWidget(identityGroup);
    formLayout->addWidget(new SettingsHairline);

    // Display name.
    auto* nameGroup = new SettingsGroup(QStringLiteral("Display name"),
                                        QStringLiteral("The name Varnu shows next to you."));
    QVBoxLayout* name = nullptr;
    QWidget* nameStack = stackIn(nameGroup, Spacing::l, &name);
    m_displayName = new SettingsFieldRow(
        QStringLiteral("Display name"), QStringLiteral("Leave empty to show your email instead"),
        false,
        QStringLiteral("This one comes from your sign-in session, so other parts of Varnu may "
                       "keep showing the old name for up to an hour after you change it. That is "
                       "the server being slow, not the save failing."),
        nameStack);
    m_displayName->setObjectName(QStringLiteral("profileDisplayName"));
    // The form is updated before refresh(), since the Save name button is enabled by comparing
    // m_form with the user.
    connect(m_displayName, &SettingsFieldRow::edited, this, [this](const QString& text) {
        m_form.displayName = text;
        refresh();
    });
    name->addWidget(m_displayName);
    m_nameError = new SettingsNotice({}, Tone::failed, nameStack);
    m_nameError->setObjectName(QStringLiteral("profileNameError"));
    name->addWidget(m_nameError);
    QHBoxLayout* nameButtons = row(Spacing::l);
    SettingsModel* model = &m_context.model;
    m_saveName = new SettingsInkButton(
        QStringLiteral("Save name"), QStringLiteral("Saving…"),
        [this, model] {
            QPointer<SettingsModel> m(model);
            // The lambda captures nothing and takes its data as parameters. Parameters are copied
            // into the coroutine's frame and last until it ends, while captures would belong to a
            // temporary lambda that is gone after this statement. The text is therefore the one
            // present at the click, even if typing goes on during the save.
            detach(
                [](QPointer<SettingsModel> m, QString text) -> QCoro::Task<> {
                    if (!m)
                        co_return;
                    QCoro::Task<std::optional<QString>> saving = m->saveDisplayName(text);
                    // The returned value is dropped: failure and success are read from the model's
                    // displayName action in refresh().
                    co_await std::move(saving);
                }(m, m_form.displayName),
                "save display name");
        },
        nameStack);
    m_saveName->setObjectName(QStringLiteral("profileSaveName"));
    nameButtons->addWidget(m_saveName);
    m_nameSaved = savedLabel(nameStack, "profileNameSaved");
    nameButtons->addWidget(m_nameSaved);
    nameButtons->addStretch(1);
    name->addLayout(nameButtons);
    nameGroup->addWidget(nameStack);
    formLayout->addWidget(nameGroup);
    formLayout->addWidget(new SettingsHairline);

    // About you.
    auto* aboutGroup =
        new SettingsGroup(QStringLiteral("About you"),
                          QStringLiteral("Your name, where you work and what you do there."));
    QVBoxLayout* about = nullptr;
    QWidget* aboutStack = stackIn(aboutGroup, Spacing::l, &about);
    // Makes one text field bound to one QString of the form. The pointer to member picks the
    // target, so typing "Acme" in the field made with &ProfileForm::company sets m_form.company
    // and leaves the other three alone.
    auto field = [this, aboutStack](const char* label, const char* objectName,
                                    const QString& placeholder, QString ProfileForm::*slot) {
        auto* f = new SettingsFieldRow(QString::fromUtf8(label), placeholder, false, std::nullopt,
                                       aboutStack);
        f->setObjectName(QLatin1String(objectName));
        // `slot` is captured by value because this handler lives as long as the field, long after
        // buildForm() has returned.
        connect(f, &SettingsFieldRow::edited, this, [this, slot](const QString& text) {
            m_form.*slot = text;
            refresh();
        });
        return f;
    };
    // Both fields get stretch 1, so they share the width equally, and they line up at the top if
    // their heights differ.
    QHBoxLayout* names = row(Spacing::l, Qt::AlignTop);
    m_first = field("First name", "profileFirstName", {}, &ProfileForm::firstName);
    m_last = field("Last name", "profileLastName", {}, &ProfileForm::lastName);
    names->addWidget(m_first, 1);
    names->addWidget(m_last, 1);
    about->addLayout(names);
    QHBoxLayout* work = row(Spacing::l, Qt::AlignTop);
    m_company =
        field("Company", "profileCompany", QStringLiteral("Optional"), &ProfileForm::company);
    m_role = field("Role", "profileRole", QStringLiteral("Optional"), &ProfileForm::role);
    work->addWidget(m_company, 1);
    work->addWidget(m_role, 1);
    about->addLayout(work);

    // The consent, in one of two forms.
    const QUrl terms = SettingsWeb::page(QStringLiteral("legal/terms"));
    const QUrl privacy = SettingsWeb::page(QStringLiteral("legal/privacy"));
    QVBoxLayout* complete = nullptr;
    // Both consent forms are built and refresh() shows exactly one of them, so a profile that
    // becomes complete while the tab is open needs no rebuild.
    m_consentComplete = stackIn(aboutStack, Spacing::l, &complete);
    m_consentComplete->setObjectName(QStringLiteral("profileConsentComplete"));
    complete->addWidget(new SettingsAside(
        QStringLiteral("Saving confirms you still accept the Terms and the Privacy Policy — that "
                       "consent is the only way this server stores your name and company. The "
                       "date you first accepted them doesn't change."),
        m_consentComplete));
    QHBoxLayout* completeLinks = row(Spacing::l);
    completeLinks->addWidget(new SettingsLink(QStringLiteral("Terms"), terms, m_consentComplete));
    completeLinks->addWidget(
        new SettingsLink(QStringLiteral("Privacy Policy"), privacy, m_consentComplete));
    completeLinks->addStretch(1);
    complete->addLayout(completeLinks);
    about->addWidget(m_consentComplete);

    QVBoxLayout* needed = nullptr;
    m_consentNeeded = stackIn(aboutStack, Spacing::m, &needed);
    m_consentNeeded->setObjectName(QStringLiteral("profileConsentNeeded"));
    needed->addWidget(new SettingsProse(
        QStringLiteral("Varnu needs your agreement to these before it will store your profile."),
        m_consentNeeded));
    m_terms =
        new SettingsCheckbox(QStringLiteral("I accept the Terms of Service."), m_consentNeeded);
    m_terms->setObjectName(QStringLiteral("profileAcceptTerms"));
    m_privacy =
        new SettingsCheckbox(QStringLiteral("I accept the Privacy Policy."), m_consentNeeded);
    m_privacy->setObjectName(QStringLiteral("profileAcceptPrivacy"));
    // The tick is stored before refresh(), which asks canSaveProfile() again and so sets the Save
    // button from the new value.
    connect(m_terms, &QAbstractButton::toggled, this, [this](bool on) {
        m_form.acceptedTerms = on;
        refresh();
    });
    connect(m_privacy, &QAbstractButton::toggled, this, [this](bool on) {
        m_form.acceptedPrivacy = on;
        refresh();
    });
    needed->addWidget(m_terms);
    needed->addWidget(m_privacy);
    QHBoxLayout* neededLinks = row(Spacing::l);
    neededLinks->addWidget(
        new SettingsLink(QStringLiteral("Read the Terms"), terms, m_consentNeeded));
    neededLinks->addWidget(
        new SettingsLink(QStringLiteral("Read the Privacy Policy"), privacy, m_consentNeeded));
    neededLinks->addStretch(1);
    needed->addLayout(neededLinks);
    about->addWidget(m_consentNeeded);

    m_profileError = new SettingsNotice({}, Tone::failed, aboutStack);
    m_profileError->setObjectName(QStringLiteral("profileError"));
    about->addWidget(m_profileError);
    QHBoxLayout* saveRow = row(Spacing::l);
    m_saveProfile = new SettingsInkButton(
        QStringLiteral("Save"), QStringLiteral("Saving…"),
        [this, model] {
            QPointer<SettingsModel> m(model);
            // The whole form is copied as a parameter, so the four fields sent belong to the same
            // moment. As with the display name, the model is held by a QPointer and a null one
            // ends the coroutine quietly.
            detach(
                [](QPointer<SettingsModel> m, ProfileForm f) -> QCoro::Task<> {
                    if (!m)
                        co_return;
                    // The four text fields are the only arguments. The acceptance flags are in the
                    // copied form but are not passed on; on this tab they feed the check behind
                    // the Save button.
                    QCoro::Task<std::optional<QString>> saving =
                        m->saveProfile(f.firstName, f.lastName, f.company, f.role);
                    co_await std::move(saving);
                }(m, m_form),
                "save profile");
        },
        aboutStack);
    m_saveProfile->setObjectName(QStringLiteral("profileSave"));
    saveRow->addWidget(m_saveProfile);
    m_profileSaved = savedLabel(aboutStack, "profileSaved");
    saveRow->addWidget(m_profileSaved);
    saveRow->addStretch(1);
    about->addLayout(saveRow);
    m_namesRequired = new SettingsAside(
        QStringLiteral("First and last name are required — the server rejects the save without "
                       "them."),
        aboutStack);
    m_namesRequired->setObjectName(QStringLiteral("profileNamesRequired"));
    about->addWidget(m_namesRequired);
    aboutGroup->addWidget(aboutStack);
    formLayout->addWidget(aboutGroup);
}

// Copies m_form into the widgets, never the reverse. It needs the form to be built already, which
// follow() ensures.
void ProfileTab::fill() {
    m_displayName->setText(m_form.displayName);
    m_first->setText(m_form.firstName);
    m_last->setText(m_form.lastName);
    m_company->setText(m_form.company);
    m_role->setText(m_form.role);
    // setChecked() emits toggled when the state changes. Unblocked, changing the first box would
    // run refresh() while the second still showed its old state. Both blockers last until the end
    // of the function.
    const QSignalBlocker terms(m_terms);
    const QSignalBlocker privacy(m_privacy);
    m_terms->setChecked(m_form.acceptedTerms);
    m_privacy->setChecked(m_form.acceptedPrivacy);
}

// Recomputes all that depends on the user, the form and the two save actions. It doesn't write to
// the editable fields, so it can run on each keystroke without moving the cursor or losing text.
void ProfileTab::refresh() {
    // The settings model is connected from construction on, so a change can arrive before anyone
    // has signed in and before any widget exists.
    if (!m_formArea)
        return;
    const std::optional<MeResponse>& me = m_context.app.model.me();
    // After a sign-out the hidden form still exists, but there is no user left to compare it with.
    if (!me)
        return;
    const SettingsModel& model = m_context.model;
    m_email->setText(me->user.email);

    const SettingsActionState& name = model.action(SettingsAction::displayName);
    m_nameError->setMessage(name.failure);
    // The first argument is the busy state, the second whether the button is enabled. A display
    // name equal to the user's current one leaves nothing to save.
    m_saveName->set(name.busy, m_form.displayNameChanged(me));
    m_nameSaved->setVisible(name.succeeded);

    // A complete profile gets the reminder that saving confirms consent; an incomplete one gets
    // the two checkboxes.
    const bool complete = me->user.isProfileComplete();
    m_consentComplete->setVisible(complete);
    m_consentNeeded->setVisible(!complete);
    const SettingsActionState& profile = model.action(SettingsAction::profile);
    m_profileError->setMessage(profile.failure);
    const bool canSave = m_form.canSaveProfile(me);
    m_saveProfile->set(profile.busy, canSave);
    m_profileSaved->setVisible(profile.succeeded);
    // Shown only when missing names are part of what stops the save. With canSave false, no save
    // running and namesMissing() true it appears; if both names are given and something else
    // blocks the save, namesMissing() is false and it stays hidden.
    m_namesRequired->setVisible(!canSave && !profile.busy && m_form.namesMissing());
}

}  // namespace varnu
