#include "features/auth/ui/PasswordResetView.h"

#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/VarnuField.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

namespace {
constexpr int kSpacing = 14;
constexpr int kButtonExtra = 4;
const char* const kEmailPlaceholder = "you@company.com";
const char* const kLinkPlaceholder = "https://app.varnu.dev/reset-password?token=…";

using Stage = PasswordResetModel::Stage;

QVBoxLayout* columnOf(QWidget* content, int spacing) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

AuthTextButton* signInAction(PasswordResetModel* model, const char* name) {
    auto* button = new AuthTextButton(QStringLiteral("Sign in"));
    button->setObjectName(QString::fromLatin1(name));
    QObject::connect(button, &QAbstractButton::clicked, model, &PasswordResetModel::leave);
    return button;
}
}  // namespace

PasswordResetView::PasswordResetView(AuthService& service, std::optional<QString> token,
                                     PasswordResetModel::OnSignIn onSignIn, QWidget* parent)
    : QWidget(parent),
      m_model(new PasswordResetModel(service, std::move(token), std::move(onSignIn), this)) {
    setObjectName(QStringLiteral("passwordResetView"));
    m_stack = new QStackedLayout(this);
    m_requestPage = buildRequest();
    m_sentPage = buildSent();
    m_confirmPage = buildConfirm();
    m_stack->addWidget(m_requestPage);
    m_stack->addWidget(m_sentPage);
    m_stack->addWidget(m_confirmPage);
    connect(m_model, &PasswordResetModel::changed, this, &PasswordResetView::render);
    render();
}

QWidget* PasswordResetView::buildRequest() {
    auto* content = new QWidget;
    auto* column = columnOf(content, kSpacing);
    m_email = new VarnuField;
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholder(QString::fromLatin1(kEmailPlaceholder));
    column->addWidget(new AuthField(QStringLiteral("Email"), m_email));
    m_requestError = new AuthNote(Tone::failed, QString());
    m_requestError->setObjectName(QStringLiteral("requestError"));
    column->addWidget(m_requestError);
    m_send = new AuthInkButton(QStringLiteral("Send reset link"));
    m_send->setObjectName(QStringLiteral("sendLink"));
    column->addWidget(withTopSpace(m_send, kButtonExtra));
    auto* haveLink = new AuthTextButton(QStringLiteral("I already have a reset link"));
    haveLink->setObjectName(QStringLiteral("haveLink"));
    column->addWidget(withTopSpace(haveLink, kButtonExtra), 0, Qt::AlignLeft);

    connect(m_email, &VarnuField::textEdited, m_model, &PasswordResetModel::setEmail);
    connect(m_email, &VarnuField::submitted, m_model, &PasswordResetModel::requestLink);
    connect(m_send, &QAbstractButton::clicked, m_model, &PasswordResetModel::requestLink);
    connect(haveLink, &QAbstractButton::clicked, m_model, &PasswordResetModel::openConfirm);

    auto* shell = new AuthShell(QStringLiteral("Reset password."),
                                signInAction(m_model, "requestSignIn"), content);
    shell->setObjectName(QStringLiteral("requestStage"));
    shell->setSubtitle(QStringLiteral("Enter your email and we'll send you a reset link."));
    return shell;
}

QWidget* PasswordResetView::buildSent() {
    auto* content = new QWidget;
    auto* column = columnOf(content, Spacing::l);
    auto* paste = new AuthTextButton(QStringLiteral("Paste the link here"));
    paste->setObjectName(QStringLiteral("pasteLink"));
    auto* back = new AuthTextButton(QStringLiteral("Back to sign in"));
    back->setObjectName(QStringLiteral("backToSignIn"));
    column->addWidget(paste, 0, Qt::AlignLeft);
    column->addWidget(back, 0, Qt::AlignLeft);
    connect(paste, &QAbstractButton::clicked, m_model, &PasswordResetModel::openConfirm);
    connect(back, &QAbstractButton::clicked, m_model, &PasswordResetModel::leave);
    m_sentShell = new AuthShell(QStringLiteral("Check your inbox."), nullptr, content);
    m_sentShell->setObjectName(QStringLiteral("sentStage"));
    return m_sentShell;
}

QWidget* PasswordResetView::buildConfirm() {
    auto* content = new QWidget;
    auto* column = columnOf(content, kSpacing);
    m_link = new VarnuField;
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setPlaceholder(QString::fromUtf8(kLinkPlaceholder));
    m_link->setFieldFont(VarnuFont::monospace(TypeScale::caption));
    m_linkField = new AuthField(QStringLiteral("Reset link"), m_link);
    m_linkField->setHint(
        QStringLiteral("Paste the whole link from the email — only the token in it is used."));
    column->addWidget(m_linkField);
    m_password = new VarnuField;
    m_password->setObjectName(QStringLiteral("newPassword"));
    m_password->setSecure(true);
    auto* passwordField = new AuthField(QStringLiteral("New password"), m_password);
    passwordField->setHint(QStringLiteral("At least 12 characters."));
    column->addWidget(passwordField);
    m_confirm = new VarnuField;
    m_confirm->setObjectName(QStringLiteral("confirmPassword"));
    m_confirm->setSecure(true);
    column->addWidget(new AuthField(QStringLiteral("Confirm new password"), m_confirm));
    m_confirmError = new AuthNote(Tone::failed, QString());
    m_confirmError->setObjectName(QStringLiteral("confirmError"));
    column->addWidget(m_confirmError);
    m_save = new AuthInkButton(QStringLiteral("Save password"));
    m_save->setObjectName(QStringLiteral("savePassword"));
    column->addWidget(withTopSpace(m_save, kButtonExtra));
    auto* newLink = new AuthTextButton(QStringLiteral("Request a new link"));
    newLink->setObjectName(QStringLiteral("requestNewLink"));
    column->addWidget(withTopSpace(newLink, kButtonExtra), 0, Qt::AlignLeft);

    connect(m_link, &VarnuField::textEdited, m_model, &PasswordResetModel::setLink);
    connect(m_password, &VarnuField::textEdited, m_model, &PasswordResetModel::setPassword);
    connect(m_confirm, &VarnuField::textEdited, m_model, &PasswordResetModel::setConfirm);
    connect(m_link, &VarnuField::submitted, m_password, &VarnuField::focusField);
    connect(m_password, &VarnuField::submitted, m_confirm, &VarnuField::focusField);
    connect(m_confirm, &VarnuField::submitted, m_model, &PasswordResetModel::savePassword);
    connect(m_save, &QAbstractButton::clicked, m_model, &PasswordResetModel::savePassword);
    connect(newLink, &QAbstractButton::clicked, m_model, &PasswordResetModel::requestNewLink);

    auto* shell = new AuthShell(QStringLiteral("Choose a new password."),
                                signInAction(m_model, "confirmSignIn"), content);
    shell->setObjectName(QStringLiteral("confirmStage"));
    return shell;
}

void PasswordResetView::render() {
    const PasswordResetModel& m = *m_model;
    const bool editable = !m.busy();
    m_email->setText(m.email());
    m_email->setEditable(editable);
    m_requestError->setVisible(m.error().has_value());
    m_requestError->setText(m.error().value_or(QString()));
    m_send->setTitle(m.busy() ? QStringLiteral("Sending…") : QStringLiteral("Send reset link"));
    m_send->setEnabled(!m.busy());

    m_sentShell->setSubtitle({{QStringLiteral("If "), std::nullopt},
                              {m.sentTo(), Role::Text},
                              {QStringLiteral(" matches an account, we just sent a reset link. It "
                                              "expires in one hour."),
                               std::nullopt}});

    m_linkField->setVisible(!m.tokenFromLink());
    m_link->setText(m.link());
    m_password->setText(m.password());
    m_confirm->setText(m.confirm());
    for (VarnuField* f : {m_link, m_password, m_confirm})
        f->setEditable(editable);
    m_confirmError->setVisible(m.error().has_value());
    m_confirmError->setText(m.error().value_or(QString()));
    m_save->setTitle(m.busy() ? QStringLiteral("Saving…") : QStringLiteral("Save password"));
    m_save->setEnabled(!m.busy());

    QWidget* page = m.stage() == Stage::request ? m_requestPage
                    : m.stage() == Stage::sent  ? m_sentPage
                                                : m_confirmPage;
    m_stack->setCurrentWidget(page);
    for (auto* shell : findChildren<AuthShell*>())
        shell->contentChanged();
    if (m_shownStage != m.stage()) {
        m_shownStage = m.stage();
        focusStage();
    }
}

void PasswordResetView::focusStage() {
    switch (m_model->stage()) {
        case Stage::request:
            m_email->focusField();
            break;
        case Stage::confirm:
            (m_model->tokenFromLink() ? m_password : m_link)->focusField();
            break;
        case Stage::sent:
            break;
    }
}

void PasswordResetView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_model->stage() == Stage::request)
            m_model->requestLink();
        else if (m_model->stage() == Stage::confirm)
            m_model->savePassword();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PasswordResetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusStage();
}

}  // namespace varnu
