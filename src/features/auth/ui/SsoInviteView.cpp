/*
 * Asks for an invite code after a single sign-on that needs one, and replaces the form with a
 * notice once the model reports that a verification link was sent. The code and the submit action
 * go to SsoInviteModel, which also holds the handoff and the provider; its changed signal runs
 * render(). The change to the notice is one-way: from then on render() leaves the form alone.
 */
#include "features/auth/ui/SsoInviteView.h"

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

// Shared by the form and the notice, so the way back has the same title and object name on both.
AuthTextButton* backButton(std::function<void()> onSignIn) {
    return authAction(QStringLiteral("Back to sign in"), "backToSignIn", std::move(onSignIn));
}

}  // namespace

SsoInviteView::SsoInviteView(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                             std::function<void()> onSignIn, QWidget* parent)
    : AuthFormView("ssoInviteView", ArrivalFocus::firstShow, parent),
      m_model(new SsoInviteModel(service, std::move(handoff), std::move(provider), this)),
      m_onSignIn(std::move(onSignIn)) {
    AuthFormColumn column;
    m_code = column.addInput(QStringLiteral("Invite code"),
                             {.name = "inviteCode",
                              .placeholder = QStringLiteral("VARNU-…"),
                              .monospace = TypeScale::body},
                             QStringLiteral("The code from the email that invited you."));
    m_error = column.addNote(Tone::failed, "errorNote");
    m_submit = column.addSubmit(QStringLiteral("Create my account"),
                                QStringLiteral("Creating account…"), "submit");
    // Passes the member without a move, because render() needs it again for the notice.
    column.addLeading(backButton(m_onSignIn));

    m_form = new AuthShell(QStringLiteral("Varnu is invitation only."), nullptr, column.widget());
    // Read back from the model, since the constructor's own `handoff` and `provider` were moved
    // into it and no longer hold their values.
    const SsoInviteHandoff& h = m_model->handoff();
    QList<StyledText::Run> subtitle{
        {QStringLiteral("You signed in with ") + m_model->provider().label, {}}};
    // The address can be missing or present but empty, and in both cases the " as " part is left
    // out, so the sentence goes straight from the provider's name to the full stop. The address is
    // a run of its own so that it alone gets the stronger text colour.
    if (h.email && !h.email->isEmpty()) {
        subtitle.append({QStringLiteral(" as "), {}});
        subtitle.append({*h.email, Role::Text});
    }
    subtitle.append({QStringLiteral(". We’re invitation only, so a new account needs an invite "
                                    "code. Not the address you were invited on? Go back and sign "
                                    "in with that one instead."),
                     {}});
    m_form->setSubtitle(subtitle);
    fill(m_form);

    connect(m_code, &VarnuField::textEdited, m_model, &SsoInviteModel::setCode);
    connect(m_code, &VarnuField::submitted, m_model, &SsoInviteModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &SsoInviteModel::submit);
    connect(m_model, &SsoInviteModel::changed, this, &SsoInviteView::render);
    render();
}

// Has two modes. Until a link has been sent it copies the model into the form; after that it makes
// sure the notice is there and returns before any form widget is updated.
void SsoInviteView::render() {
    const SsoInviteModel& m = *m_model;
    if (const auto sentTo = m.verificationSentTo()) {
        // The notice is built on the first render that finds an address, and later changes keep
        // it, with the text it got then. Without this test each change would add another one to
        // the layout.
        if (!m_notice) {
            // Once the account exists only the way back remains.
            AuthFormColumn column(0);
            column.addLeading(backButton(m_onSignIn));
            m_notice = new AuthShell(QStringLiteral("Account created."), nullptr, column.widget());
            m_notice->setObjectName(QStringLiteral("accountCreatedNotice"));
            // An address that is present but empty reads as "your email address", so the sentence
            // stays whole.
            m_notice->setSubtitle(
                {{QStringLiteral("Your invite is redeemed. ") + m.provider().label +
                      QStringLiteral(" didn’t confirm that "),
                  {}},
                 {sentTo->isEmpty() ? QStringLiteral("your email address") : *sentTo, Role::Text},
                 {QStringLiteral(" is yours, so we sent our own verification link there — open "
                                 "it and you’re in. It expires in 24 hours."),
                  {}}});
            // The notice joins the layout the form is in. The form is hidden and not deleted, so
            // m_code and the other pointers into it stay valid.
            layout()->addWidget(m_notice);
            m_form->hide();
        }
        return;
    }
    m_code->setText(m.code());
    m_code->setEditable(!m.busy());
    // An error colours the code field and also fills the note below; without one, both are cleared
    // in the same pass.
    m_code->setTint(m.error() ? std::optional(Role::Danger) : std::nullopt);
    m_error->setMessage(m.error());
    m_submit->setBusy(m.busy());
    m_submit->setEnabled(m.canSubmit());
    m_form->contentChanged();
}

// Goes straight to the model without looking at the button's state, and reports the key as handled
// whatever the model does with it.
bool SsoInviteView::submitFromKey() {
    m_model->submit();
    return true;
}

void SsoInviteView::focusOnArrival() {
    m_code->focusField();
}

}  // namespace varnu
