#include "features/auth/ui/SignInScreen.h"

#include <QKeyEvent>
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
constexpr int kSignInScreenSpacing = 14;
constexpr int kSubmitExtra = 4;
constexpr int kForgotExtra = 4;
const char* const kSignInScreenEmailPlaceholder = "you@company.com";
}  // namespace

SignInScreen::SignInScreen(AuthService& service, std::optional<QString> message,
                           std::optional<QString> doneNote, Callbacks callbacks, QWidget* parent,
                           QSettings* remembered)
    : QWidget(parent), m_model(new SignInModel(service, this)), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("signInScreen"));
    if (remembered)
        m_model->rememberIn(*remembered);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSignInScreenSpacing);

    if (doneNote) {
        auto* note = new AuthNote(Tone::done, *doneNote);
        note->setObjectName(QStringLiteral("doneNote"));
        column->addWidget(note);
    }

    m_email = new VarnuField;
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholder(QString::fromLatin1(kSignInScreenEmailPlaceholder));
    column->addWidget(new AuthField(QStringLiteral("Email"), m_email));

    m_password = new VarnuField;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setSecure(true);
    column->addWidget(new AuthField(QStringLiteral("Password"), m_password));

    m_error = new AuthNote(Tone::failed, QString());
    m_error->setObjectName(QStringLiteral("errorNote"));
    column->addWidget(m_error);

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
    m_unverified = new AuthNote(Tone::waiting, QStringLiteral("Email not verified yet."), trailing);
    m_unverified->setObjectName(QStringLiteral("unverifiedNote"));
    column->addWidget(m_unverified);

    m_submit = new AuthInkButton(QStringLiteral("Sign in"));
    m_submit->setObjectName(QStringLiteral("submit"));
    column->addWidget(withTopSpace(m_submit, kSubmitExtra));

    // While the browser is out on a single sign-on: it says nothing when its tab is
    // closed, so the person can stop waiting here.
    auto* cancelSso = new AuthTextButton(QStringLiteral("Cancel"));
    cancelSso->setObjectName(QStringLiteral("cancelSso"));
    m_waiting = new AuthNote(Tone::waiting, QString(), cancelSso);
    m_waiting->setObjectName(QStringLiteral("ssoWaitingNote"));
    column->addWidget(m_waiting);
    connect(cancelSso, &QAbstractButton::clicked, m_model, &SignInModel::cancelSso);

    m_sso = new SsoButtons(service,
                           [this](const SsoProvider& provider) { m_model->signInWith(provider); });
    column->addWidget(m_sso);
    connect(m_model, &SignInModel::needsInvite, this,
            [this](const SsoInviteHandoff& handoff, const SsoProvider& provider) {
                if (m_callbacks.onNeedsInvite)
                    m_callbacks.onNeedsInvite(handoff, provider);
            });

    auto* forgot = new AuthTextButton(QStringLiteral("Forgot password?"));
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    column->addWidget(withTopSpace(forgot, kForgotExtra), 0, Qt::AlignLeft);
    column->addWidget(new AuthLegalLine);

    auto* createAccount = new AuthTextButton(QStringLiteral("Create an account"));
    createAccount->setObjectName(QStringLiteral("createAccount"));
    m_shell = new AuthShell(QStringLiteral("Welcome back."), createAccount, content, this);
    m_shell->setSubtitle(
        QStringLiteral("One dashboard for the coding agents running on your own machines."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    connect(m_email, &VarnuField::textEdited, m_model, &SignInModel::setEmail);
    connect(m_password, &VarnuField::textEdited, m_model, &SignInModel::setPassword);
    connect(m_email, &VarnuField::submitted, m_password, &VarnuField::focusField);
    connect(m_password, &VarnuField::submitted, m_model, &SignInModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &SignInModel::submit);
    connect(m_resend, &QAbstractButton::clicked, m_model, &SignInModel::resend);
    connect(forgot, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onForgotPassword)
            m_callbacks.onForgotPassword();
    });
    connect(createAccount, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onCreateAccount)
            m_callbacks.onCreateAccount();
    });
    connect(m_model, &SignInModel::changed, this, &SignInScreen::render);

    m_model->arrive(message);
    render();
}

void SignInScreen::render() {
    const SignInModel& m = *m_model;
    m_email->setText(m.email());
    m_password->setText(m.password());
    m_email->setEditable(!m.busy());
    m_password->setEditable(!m.busy());
    m_error->setVisible(m.error().has_value());
    m_error->setText(m.error().value_or(QString()));
    m_unverified->setVisible(m.unverified());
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
    m_submit->setTitle(m.busy() ? QStringLiteral("Signing in…") : QStringLiteral("Sign in"));
    m_submit->setEnabled(m.canSubmit());
    m_shell->contentChanged();
    // While it was busy the fields could not hold focus; a failure hands it back to the
    // password, selected, so the next keys retype it (and never press a link instead).
    if (m_wasBusy && !m.busy() && m.error()) {
        m_password->focusField();
        m_password->lineEdit()->selectAll();
    }
    m_wasBusy = m.busy();
}

void SignInScreen::keyPressEvent(QKeyEvent* event) {
    // Return anywhere on the screen outside a field is the window's default action.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SignInScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focusedOnArrival) {
        m_focusedOnArrival = true;
        m_email->focusField();
    }
}

}  // namespace varnu
