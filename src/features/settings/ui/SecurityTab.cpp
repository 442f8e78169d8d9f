/*
 * Shows the signed-in account's security settings and turns what is typed or pressed there into
 * calls on the settings model. The constructor sets up the models and listens to the session phase
 * and to the settings model. follow() then builds the widgets at the first signed-in phase and
 * afterwards only hides or shows them. refresh() is the one place where state reaches the password
 * and sign-out widgets: it reads m_password and the model's action states. The two actions run as
 * detached coroutines that outlast the click, and their outcome is read back through the model's
 * action state.
 */
#include "features/settings/ui/SecurityTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SettingsWhy.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2EDeviceRegistry.h"
#include "features/encryption/E2EEncryptionSectionsModel.h"
#include "features/encryption/ui/E2EEncryptionSections.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SignInMethods.h"
#include "features/settings/ui/SecurityDeviceKeys.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "features/settings/ui/SignInMethodsSection.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {}  // namespace

SecurityTab::SecurityTab(SettingsPaneContext& context, QWidget* parent)
    : SettingsPane(context, parent) {
    setObjectName(QStringLiteral("securityTab"));
    AppModel& app = context.app.model;
    // The address is looked up at each call, so a later change of account is seen. There is no
    // value while no account is loaded. The lambda holds a reference, so the app model has to
    // outlive m_methods.
    auto email = [&app]() -> std::optional<QString> {
        if (!app.me())
            return std::nullopt;
        return app.me()->user.email;
    };
    m_methods = new SignInMethods(SignInMethodsCalls::live(context.app.api, context.services.auth),
                                  context.app.clock, email, this);
    // All three services are needed, since two of them are dereferenced here. When one is absent
    // m_encryption stays null, and build() leaves the encryption sections out by testing it.
    if (context.services.registry && context.services.pins && context.services.encryption) {
        AppModel* model = &app;
        m_encryption =
            std::make_unique<E2EEncryptionSectionsModel>(E2EEncryptionSectionsModel::Services{
                *context.services.registry, *context.services.pins, context.services.encryption,
                context.app.clock, [model] { return model->hosts(); }});
    }
    // The signals report later changes only, so follow() is also called directly below for the
    // phase the app is already in.
    connect(&app, &AppModel::phaseChanged, this, &SecurityTab::follow);
    connect(&context.model, &SettingsModel::changed, this, &SecurityTab::refresh);
    follow();
}

// C++ destroys members before the QWidget base deletes its child widgets. Left to that order,
// m_encryption would be gone while the sections still held a reference to it. Deleting null is
// harmless if the groups were never built.
SecurityTab::~SecurityTab() {
    // The sections go before the model they read.
    delete m_groups;
    // refresh() tests this pointer, so a call arriving during the rest of the teardown returns at
    // once.
    m_groups = nullptr;
}

void SecurityTab::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    SettingsModel& model = m_context.model;
    // This computer's key, read again each time the tab comes on screen; none when it
    // cannot be read, and nothing is said about it here.
    if (E2EDeviceRegistry* registry = m_context.services.registry)
        model.setThisDeviceFingerprint(registry->fingerprintIfAvailable());
    // Device keys are requested only while signed in. The load is detached, so showing the tab
    // does not wait for it.
    if (signedInPhase(m_context.app.model))
        detach(model.loadDevices(false), "device keys");
}

// Brings the pane in line with the session phase. The order matters: the groups must exist before
// they are shown, and refresh() does nothing without them.
void SecurityTab::follow() {
    if (!followSession(signedInPhase(m_context.app.model))) {
        // The typed passwords stay: the groups come back with the phase.
        if (m_groups)
            m_groups->hide();
        return;
    }
    // Built once, then reused for each later signed-in phase, which is how the fields keep their
    // text while hidden.
    if (!m_groups)
        build();
    m_groups->show();
    refresh();
}

// Creates the groups from top to bottom and wires their signals. Call refresh() afterwards: the
// mismatch notice, "Password changed." and "Signed out everywhere else." carry their text from the
// start, and only refresh() decides whether they are visible.
void SecurityTab::build() {
    m_groups = new QWidget;
    m_groups->setObjectName(QStringLiteral("securityGroups"));
    QVBoxLayout* groups = columnOf(m_groups, Spacing::page);
    addWidget(m_groups);

    // Password.
    auto* passwordGroup = new SettingsGroup(QStringLiteral("Password"), std::nullopt);
    auto* passwordStack = new QWidget;
    QVBoxLayout* password = columnOf(passwordStack, Spacing::l);
    // Makes one secure field tied to one member of PasswordChange through a pointer to member.
    // With &PasswordChange::replacement, for example, each edit writes m_password.replacement. The
    // slot is captured by value because the connection lives on after build() returns.
    auto field = [this, passwordStack](const QString& label, const char* name,
                                       std::optional<QString> hint, QString PasswordChange::*slot) {
        auto* f = new SettingsFieldRow(label, {}, true, std::move(hint), passwordStack);
        f->setObjectName(QLatin1String(name));
        connect(f, &SettingsFieldRow::edited, this, [this, slot](const QString& text) {
            m_password.*slot = text;
            // Runs on each edit, so the notices and the button follow the typing.
            refresh();
        });
        return f;
    };
    m_current = field(QStringLiteral("Current password"), "currentPassword", std::nullopt,
                      &PasswordChange::current);
    m_new = field(QStringLiteral("New password"), "newPassword",
                  QStringLiteral("At least %1 characters.").arg(PasswordChange::kMinimumLength),
                  &PasswordChange::replacement);
    m_repeat = field(QStringLiteral("Repeat the new password"), "repeatPassword", std::nullopt,
                     &PasswordChange::confirmation);
    password->addWidget(m_current);
    password->addWidget(m_new);
    password->addWidget(m_repeat);
    m_mismatch = new SettingsNotice(QStringLiteral("The two new passwords don't match."),
                                    Tone::waiting, passwordStack);
    m_mismatch->setObjectName(QStringLiteral("passwordMismatch"));
    password->addWidget(m_mismatch);
    // Starts without a message; refresh() supplies the one from lengthNotice().
    m_length = new SettingsNotice({}, Tone::waiting, passwordStack);
    m_length->setObjectName(QStringLiteral("passwordLength"));
    password->addWidget(m_length);
    m_passwordError = new SettingsNotice({}, Tone::failed, passwordStack);
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    password->addWidget(m_passwordError);
    auto* changeRow = new QHBoxLayout;
    changeRow->setSpacing(Spacing::l);
    m_change = new SettingsInkButton(
        QStringLiteral("Change password"), QStringLiteral("Changing…"),
        [this] { changePassword(); }, passwordStack);
    m_change->setObjectName(QStringLiteral("changePassword"));
    changeRow->addWidget(m_change);
    m_changed = new ThemedLabel(QStringLiteral("Password changed."),
                                VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                                Role::TextMid, passwordStack);
    m_changed->setObjectName(QStringLiteral("passwordChanged"));
    changeRow->addWidget(m_changed);
    changeRow->addStretch(1);
    password->addLayout(changeRow);
    password->addWidget(new SettingsProse(
        QStringLiteral("Changing it does not sign out your other sessions. Use “Sign out "
                       "everywhere else” below to do that."),
        passwordStack));
    passwordGroup->addWidget(passwordStack);
    groups->addWidget(passwordGroup);
    groups->addWidget(new SettingsHairline);

    // Sign-in methods: with its own group and hairline when it shows anything.
    AppModel* app = &m_context.app.model;
    // The section gets a predicate instead of a fixed answer, so it can ask for the phase anew
    // whenever it needs it.
    auto* methods = new SignInMethodsSection(
        *m_methods, [app] { return signedInPhase(*app); }, m_groups);
    groups->addWidget(methods);

    // Device keys.
    auto* devicesGroup = new SettingsGroup(
        QStringLiteral("Devices and encryption keys"),
        QStringLiteral("A zero-knowledge workspace is encrypted for one key per device. These are "
                       "the keys registered to you."));
    devicesGroup->addWidget(new SecurityDeviceKeys(m_context.model));
    groups->addWidget(devicesGroup);

    // Other devices.
    auto* othersGroup = new SettingsGroup(
        QStringLiteral("Other devices"),
        QStringLiteral("Signs out every other browser, phone and computer. This computer stays "
                       "signed in."));
    auto* othersStack = new QWidget;
    QVBoxLayout* others = columnOf(othersStack, Spacing::l);
    others->addWidget(new SettingsProse(
        QStringLiteral("Change the password above too, or whoever has it can simply sign in "
                       "again."),
        othersStack));
    others->addWidget(new SettingsWhy(
        QStringLiteral("What else this clears"),
        new SettingsProse(QStringLiteral(
            "The encryption keys and notification tokens those devices had registered are "
            "forgotten too, so each of them has to be trusted again before it can open a "
            "zero-knowledge workspace.")),
        othersStack));
    m_othersError = new SettingsNotice({}, Tone::failed, othersStack);
    m_othersError->setObjectName(QStringLiteral("signOutOthersError"));
    others->addWidget(m_othersError);
    m_othersDone = new SettingsProse(QStringLiteral("Signed out everywhere else."), othersStack);
    m_othersDone->setObjectName(QStringLiteral("signedOutOthers"));
    others->addWidget(m_othersDone);
    // The button only opens the question; the sessions are revoked from the alert's action.
    m_signOutOthers = new SettingsQuietButton(
        QStringLiteral("Sign out everywhere else"), [this] { askSignOutOthers(); }, othersStack);
    m_signOutOthers->setObjectName(QStringLiteral("signOutOthers"));
    others->addWidget(m_signOutOthers, 0, Qt::AlignLeft);
    othersGroup->addWidget(othersStack);
    groups->addWidget(othersGroup);

    // This computer's encryption.
    if (m_encryption) {
        groups->addWidget(new SettingsHairline);
        // The sections keep working on the model owned by m_encryption, which is why the
        // destructor removes the groups first.
        groups->addWidget(new E2EEncryptionSections(*m_encryption));
    }
}

// Sets the widgets from current state alone, so it can be called any number of times. The settings
// model may change before the first sign-in, when there are no groups yet, hence the early return.
void SecurityTab::refresh() {
    if (!m_groups)
        return;
    const SettingsModel& model = m_context.model;
    const SettingsActionState& change = model.action(SettingsAction::password);
    m_mismatch->setVisible(m_password.mismatch());
    const std::optional<QString> tooShort = m_password.lengthNotice();
    m_length->setMessage(tooShort);
    m_passwordError->setMessage(change.failure);
    // Busy and enabled are passed separately, and the busy flag also takes part in canChange().
    // changePassword() repeats the same test before it sends anything.
    m_change->set(change.busy, m_password.canChange(change.busy));
    m_changed->setVisible(change.succeeded);

    const SettingsActionState& others = model.action(SettingsAction::revokeOthers);
    m_othersError->setMessage(others.failure);
    // A failure wins over a success: if both were set, only the error would show.
    m_othersDone->setVisible(!others.failure && others.succeeded);
    m_signOutOthers->set(others.busy, !others.busy);
}

// Sends the typed passwords and empties the fields after a success. The test is made again here,
// so a call that arrives while a change is running, or with unfit input, does nothing.
void SecurityTab::changePassword() {
    if (!m_password.canChange(m_context.model.isBusy(SettingsAction::password)))
        return;
    // The tab or the model may be destroyed while the request is under way, so the coroutine holds
    // guarded pointers that turn null. They are passed as parameters, not captured: parameters are
    // kept in the coroutine's frame, while captures would die with the temporary lambda.
    QPointer<SecurityTab> self(this);
    QPointer<SettingsModel> model(&m_context.model);
    detach(
        [](QPointer<SecurityTab> self, QPointer<SettingsModel> model,
           PasswordChange typed) -> QCoro::Task<> {
            if (!model)
                co_return;
            // "typed" is a copy in the coroutine's frame. It stays valid across the wait, and
            // edits made meanwhile do not alter what is sent.
            QCoro::Task<std::optional<QString>> changing =
                model->changePassword(typed.current, typed.replacement);
            const std::optional<QString> failure = co_await std::move(changing);
            // Only a change that worked empties the fields; a failure keeps them as typed.
            if (failure || !self || !model || !model->action(SettingsAction::password).succeeded)
                co_return;
            // m_password is reset along with the fields because refresh() judges by it and not by
            // the text on screen.
            self->m_password = PasswordChange{};
            self->m_current->setText({});
            self->m_new->setText({});
            self->m_repeat->setText({});
            self->refresh();
        }(self, model, m_password),
        "change password");
}

// Asks before signing out the other sessions. A second press is ignored while the alert is visible
// or a revocation is running.
void SecurityTab::askSignOutOthers() {
    if ((m_alert && m_alert->isVisible()) || m_context.model.isBusy(SettingsAction::revokeOthers))
        return;
    QPointer<SettingsModel> model(&m_context.model);
    m_alert = SettingsAlert::show(
        window(), QStringLiteral("Sign out everywhere else?"),
        QStringLiteral("Every other browser, phone and computer signed into this account will be "
                       "signed out, and the encryption keys and notification tokens they had "
                       "registered will be forgotten. This computer stays signed in."),
        QStringLiteral("Sign out others"),
        [model] {
            // The answer can come long after the question, so the model is tested now and once
            // more inside the coroutine. The tab itself is not needed: if it still exists,
            // refresh() shows the outcome.
            if (!model)
                return;
            detach(
                [](QPointer<SettingsModel> m) -> QCoro::Task<> {
                    if (!m)
                        co_return;
                    QCoro::Task<std::optional<QString>> revoking = m->revokeOtherSessions();
                    // The returned failure is not used here, since refresh() takes it from the
                    // action state for revokeOthers.
                    co_await std::move(revoking);
                }(model),
                "sign out everywhere else");
        },
        {});
}

}  // namespace varnu
