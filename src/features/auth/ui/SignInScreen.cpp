/*
 * Builds the sign-in form once, in the constructor, and from then on keeps it in step with
 * SignInModel. Edits, presses and Return go to the model; its changed signal runs render(), which
 * copies the model's state back into the widgets. The one piece of progress kept on this side is
 * m_wasBusy, which lets render() notice the moment a request ends. Ways out to other screens go
 * through the Callbacks, which may be empty and are checked before they are called.
 */
#include "features/auth/ui/SignInScreen.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/auth/SignInModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthLegalLine.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"
#include "features/auth/ui/SsoButtons.h"

namespace varnu {

namespace {
constexpr int kSubmitExtra = 4;
constexpr int kForgotExtra = 4;
const char* const kSignInScreenEmailPlaceholder = "you@company.com";
}  // namespace

// The order of the calls on `column` is the order in which the parts are added to the form. The
// model is made in the initializer list because the lambdas and connections below already use it.
SignInScreen::SignInScreen(AuthService& service, std::optional<QString> message,
                           std::optional<QString> doneNote, Callbacks callbacks, QWidget* parent,
                           QSettings* remembered)
    : AuthFormView("signInScreen", ArrivalFocus::firstShow, parent),
      m_model(new SignInModel(service, this)),
      m_callbacks(std::move(callbacks)) {
    // Attached before arrive() and the first render(), so both run with the store in place. A null
    // pointer leaves the model without one.
    if (remembered)
        m_model->rememberIn(*remembered);

    AuthFormColumn column;
    // Built only when there is something to say. No member keeps it, so render() does not touch it
    // and it stays as long as the form does.
    if (doneNote)
        column.addNote(Tone::done, "doneNote", *doneNote);
    m_email = column.addInput(
        QStringLiteral("Email"),
        {.name = "email", .placeholder = QString::fromLatin1(kSignInScreenEmailPlaceholder)});
    m_password = column.addInput(QStringLiteral("Password"), {.name = "password", .secure = true});
    m_error = column.addNote(Tone::failed, "errorNote");

    // A note takes a single trailing widget, so the "Sent" text and the resend button share this
    // one; render() shows one of the two at a time.
    auto* trailing = new QWidget;
    auto* trailingRow = new QVBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    m_sent = new ThemedLabel(QStringLiteral("Sent — check your inbox."),
                             VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                             Role::TextMid);
    m_sent->setObjectName(QStringLiteral("resentText"));
    m_resend = new AuthTextButton(QStringLiteral("Resend the verification link"));
    m_resend->setObjectName(QStringLiteral("resend"));
    trailingRow->addWidget(m_sent);
    trailingRow->addWidget(m_resend);
    m_unverified = column.addNote(Tone::waiting, "unverifiedNote",
                                  QStringLiteral("Email not verified yet."), trailing);

    m_submit = column.addSubmit(QStringLiteral("Sign in"), QStringLiteral("Signing in…"), "submit",
                                kSubmitExtra);

    // While the browser is out on a single sign-on: it says nothing when its tab is
    // closed, so the person can stop waiting here.
    auto* cancelSso = authAction(QStringLiteral("Cancel"), "cancelSso",
                                 [model = m_model] { model->cancelSso(); });
    // Starts without text because the provider is not known yet; render() fills it in when a
    // single sign-on is under way.
    m_waiting = column.addNote(Tone::waiting, "ssoWaitingNote", QString(), cancelSso);

    m_sso = new SsoButtons(service,
                           [this](const SsoProvider& provider) { m_model->signInWith(provider); });
    column.add(m_sso);
    connect(m_model, &SignInModel::needsInvite, this,
            [this](const SsoInviteHandoff& handoff, const SsoProvider& provider) {
                if (m_callbacks.onNeedsInvite)
                    m_callbacks.onNeedsInvite(handoff, provider);
            });

    column.addLeading(authAction(QStringLiteral("Forgot password?"), "forgotPassword",
                                 [this] {
                                     if (m_callbacks.onForgotPassword)
                                         m_callbacks.onForgotPassword();
                                 }),
                      kForgotExtra);
    column.add(new AuthLegalLine);

    auto* createAccount = authAction(QStringLiteral("Create an account"), "createAccount", [this] {
        if (m_callbacks.onCreateAccount)
            m_callbacks.onCreateAccount();
    });
    m_shell = new AuthShell(QStringLiteral("Welcome back."), createAccount, column.widget(), this);
    m_shell->setSubtitle(
        QStringLiteral("One dashboard for the coding agents running on your own machines."));
    fill(m_shell);

    // Return in the email field moves on to the password, and Return there submits, the same slot
    // the button uses.
    connect(m_email, &VarnuField::textEdited, m_model, &SignInModel::setEmail);
    connect(m_password, &VarnuField::textEdited, m_model, &SignInModel::setPassword);
    connect(m_email, &VarnuField::submitted, m_password, &VarnuField::focusField);
    connect(m_password, &VarnuField::submitted, m_model, &SignInModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &SignInModel::submit);
    connect(m_resend, &QAbstractButton::clicked, m_model, &SignInModel::resend);
    connect(m_model, &SignInModel::changed, this, &SignInScreen::render);

    // The direct render() puts the first state on screen whether or not arrive() emitted changed.
    m_model->arrive(message);
    render();
}

// Runs on each model change and sets everything again from the model, so it does not matter which
// part changed. The fields get their text back too: what the model holds wins over what is in the
// widget.
void SignInScreen::render() {
    const SignInModel& m = *m_model;
    m_email->setText(m.email());
    m_password->setText(m.password());
    m_email->setEditable(!m.busy());
    m_password->setEditable(!m.busy());
    m_error->setMessage(m.error());
    m_unverified->setVisible(m.unverified());
    // Without a provider the note is only hidden and keeps its old text, which is replaced before
    // the note shows again.
    const auto waiting = m.waitingFor();
    m_waiting->setVisible(waiting.has_value());
    if (waiting)
        m_waiting->setText(QStringLiteral("Finish signing in with ") + waiting->label +
                           QStringLiteral(" in your browser. Varnu comes back here when you’re "
                                          "done."));
    m_sso->setButtonsEnabled(!m.busy());
    m_sent->setVisible(m.showsResent());
    m_resend->setVisible(!m.showsResent());
    m_resend->setBusy(m.busy());
    m_submit->setBusy(m.busy());
    m_submit->setEnabled(m.canSubmit());
    // Called after the texts and visibilities above are set, so the shell hears of the finished
    // content.
    m_shell->contentChanged();
    // While it was busy the fields could not hold focus; a failure hands it back to the
    // password, selected, so the next keys retype it (and never press a link instead).
    if (m_wasBusy && !m.busy() && m.error()) {
        m_password->focusField();
        m_password->lineEdit()->selectAll();
    }
    // Updated last, because the test above needs the value from the previous render. Busy, then
    // idle with an error, moves the focus once; the next render with the same error finds false
    // here and leaves the focus where the person put it.
    m_wasBusy = m.busy();
}

// The button's enabled state is not consulted here, so whether an attempt starts is up to the
// model. The key counts as handled either way.
bool SignInScreen::submitFromKey() {
    // Return anywhere on the screen outside a field is the window's default action.
    m_model->submit();
    return true;
}

void SignInScreen::focusOnArrival() {
    m_email->focusField();
}

}  // namespace varnu
