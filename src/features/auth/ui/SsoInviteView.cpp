#include "features/auth/ui/SsoInviteView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/VarnuField.h"
#include "features/auth/SsoInviteModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

namespace {

AuthTextButton* backButton(std::function<void()> onSignIn) {
    auto* back = new AuthTextButton(QStringLiteral("Back to sign in"));
    back->setObjectName(QStringLiteral("backToSignIn"));
    QObject::connect(back, &QAbstractButton::clicked, back, [onSignIn = std::move(onSignIn)] {
        if (onSignIn)
            onSignIn();
    });
    return back;
}

}  // namespace

SsoInviteView::SsoInviteView(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                             std::function<void()> onSignIn, QWidget* parent)
    : QWidget(parent),
      m_model(new SsoInviteModel(service, std::move(handoff), std::move(provider), this)),
      m_onSignIn(std::move(onSignIn)) {
    setObjectName(QStringLiteral("ssoInviteView"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_code = new VarnuField;
    m_code->setObjectName(QStringLiteral("inviteCode"));
    m_code->setPlaceholder(QStringLiteral("VARNU-…"));
    m_code->setFieldFont(VarnuFont::monospace(TypeScale::body));
    auto* field = new AuthField(QStringLiteral("Invite code"), m_code);
    field->setHint(QStringLiteral("The code from the email that invited you."));
    column->addWidget(field);

    m_error = new AuthNote(Tone::failed, QString());
    m_error->setObjectName(QStringLiteral("errorNote"));
    column->addWidget(m_error);

    m_submit = new AuthInkButton(QStringLiteral("Create my account"));
    m_submit->setObjectName(QStringLiteral("submit"));
    column->addWidget(m_submit);
    column->addWidget(backButton(m_onSignIn), 0, Qt::AlignLeft);

    m_form = new AuthShell(QStringLiteral("Varnu is invitation only."), nullptr, content);
    const SsoInviteHandoff& h = m_model->handoff();
    QList<StyledText::Run> subtitle{
        {QStringLiteral("You signed in with ") + m_model->provider().label, {}}};
    if (h.email && !h.email->isEmpty()) {
        subtitle.append({QStringLiteral(" as "), {}});
        subtitle.append({*h.email, Role::Text});
    }
    subtitle.append({QStringLiteral(". We’re invitation only, so a new account needs an invite "
                                    "code. Not the address you were invited on? Go back and sign "
                                    "in with that one instead."),
                     {}});
    m_form->setSubtitle(subtitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);

    connect(m_code, &VarnuField::textEdited, m_model, &SsoInviteModel::setCode);
    connect(m_code, &VarnuField::submitted, m_model, &SsoInviteModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &SsoInviteModel::submit);
    connect(m_model, &SsoInviteModel::changed, this, &SsoInviteView::render);
    render();
}

void SsoInviteView::render() {
    const SsoInviteModel& m = *m_model;
    if (const auto sentTo = m.verificationSentTo()) {
        if (!m_notice) {
            // Once the account exists only the way back remains.
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(backButton(m_onSignIn), 0, Qt::AlignLeft);
            m_notice = new AuthShell(QStringLiteral("Account created."), nullptr, content);
            m_notice->setObjectName(QStringLiteral("accountCreatedNotice"));
            m_notice->setSubtitle(
                {{QStringLiteral("Your invite is redeemed. ") + m.provider().label +
                      QStringLiteral(" didn’t confirm that "),
                  {}},
                 {sentTo->isEmpty() ? QStringLiteral("your email address") : *sentTo, Role::Text},
                 {QStringLiteral(" is yours, so we sent our own verification link there — open "
                                 "it and you’re in. It expires in 24 hours."),
                  {}}});
            layout()->addWidget(m_notice);
            m_form->hide();
        }
        return;
    }
    m_code->setText(m.code());
    m_code->setEditable(!m.busy());
    m_code->setTint(m.error() ? std::optional(Role::Danger) : std::nullopt);
    m_error->setVisible(m.error().has_value());
    m_error->setText(m.error().value_or(QString()));
    m_submit->setTitle(m.busy() ? QStringLiteral("Creating account…")
                                : QStringLiteral("Create my account"));
    m_submit->setEnabled(m.canSubmit());
    m_form->contentChanged();
}

void SsoInviteView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SsoInviteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_code->focusField();
    }
}

}  // namespace varnu
