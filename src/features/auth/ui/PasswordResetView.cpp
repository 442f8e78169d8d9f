/*
 * Takes a password reset through three pages: asking for a link, the notice that it was sent, and
 * choosing the new password. The pages are built once and stay alive, so moving between them only
 * changes which one is in front. Fields and buttons feed a PasswordResetModel, whose changed
 * signal runs render() to write the model's state back into the pages. Focus moves only when the
 * stage changes, which m_shownStage keeps track of.
 */
#include "features/auth/ui/PasswordResetView.h"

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
constexpr int kButtonExtra = 4;
const char* const kEmailPlaceholder = "you@company.com";
const char* const kLinkPlaceholder = "https://app.varnu.dev/reset-password?token=…";

using Stage = PasswordResetModel::Stage;

// Two pages carry this button, so the caller supplies a name to tell them apart. The captured
// model is a child of the same view as the pages.
AuthTextButton* signInAction(PasswordResetModel* model, const char* name) {
    return authAction(QStringLiteral("Sign in"), name, [model] { model->leave(); });
}
}  // namespace

PasswordResetView::PasswordResetView(AuthService& service, std::optional<QString> token,
                                     PasswordResetModel::OnSignIn onSignIn, QWidget* parent)
    : AuthFormView("passwordResetView", ArrivalFocus::everyShow, parent),
      m_model(new PasswordResetModel(service, std::move(token), std::move(onSignIn), this)) {
    m_stack = new QStackedLayout(this);
    // All three pages must exist before the first render(), which writes to the widgets of each
    // one whatever the stage is.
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
    AuthFormColumn column;
    m_email =
        column.addInput(QStringLiteral("Email"),
                        {.name = "email", .placeholder = QString::fromLatin1(kEmailPlaceholder)});
    m_requestError = column.addNote(Tone::failed, "requestError");
    m_send = column.addSubmit(QStringLiteral("Send reset link"), QStringLiteral("Sending…"),
                              "sendLink", kButtonExtra);
    auto* haveLink =
        column.addLink(QStringLiteral("I already have a reset link"), "haveLink", kButtonExtra);

    connect(m_email, &VarnuField::textEdited, m_model, &PasswordResetModel::setEmail);
    // Submitting the field and clicking the button both reach requestLink(), so the model sees one
    // kind of request.
    connect(m_email, &VarnuField::submitted, m_model, &PasswordResetModel::requestLink);
    connect(m_send, &QAbstractButton::clicked, m_model, &PasswordResetModel::requestLink);
    connect(haveLink, &QAbstractButton::clicked, m_model, &PasswordResetModel::openConfirm);

    auto* shell = new AuthShell(QStringLiteral("Reset password."),
                                signInAction(m_model, "requestSignIn"), column.widget());
    shell->setObjectName(QStringLiteral("requestStage"));
    shell->setSubtitle(QStringLiteral("Enter your email and we'll send you a reset link."));
    return shell;
}

QWidget* PasswordResetView::buildSent() {
    AuthFormColumn column(Spacing::l);
    auto* paste = column.addLink(QStringLiteral("Paste the link here"), "pasteLink");
    auto* back = column.addLink(QStringLiteral("Back to sign in"), "backToSignIn");
    connect(paste, &QAbstractButton::clicked, m_model, &PasswordResetModel::openConfirm);
    connect(back, &QAbstractButton::clicked, m_model, &PasswordResetModel::leave);
    // Kept in a member because its subtitle names the address, which render() fills in once the
    // model has it. The way back to sign-in is a link in the content here, so the header gets no
    // action.
    m_sentShell = new AuthShell(QStringLiteral("Check your inbox."), nullptr, column.widget());
    m_sentShell->setObjectName(QStringLiteral("sentStage"));
    return m_sentShell;
}

QWidget* PasswordResetView::buildConfirm() {
    AuthFormColumn column;
    // The last argument receives the widget that render() hides when the token came with the link,
    // while m_link is the input itself.
    m_link = column.addInput(
        QStringLiteral("Reset link"),
        {.name = "link",
         .placeholder = QString::fromUtf8(kLinkPlaceholder),
         .monospace = TypeScale::caption},
        QStringLiteral("Paste the whole link from the email — only the token in it is used."),
        &m_linkField);
    m_password =
        column.addInput(QStringLiteral("New password"), {.name = "newPassword", .secure = true},
                        QStringLiteral("At least 12 characters."));
    m_confirm = column.addInput(QStringLiteral("Confirm new password"),
                                {.name = "confirmPassword", .secure = true});
    m_confirmError = column.addNote(Tone::failed, "confirmError");
    m_save = column.addSubmit(QStringLiteral("Save password"), QStringLiteral("Saving…"),
                              "savePassword", kButtonExtra);
    auto* newLink =
        column.addLink(QStringLiteral("Request a new link"), "requestNewLink", kButtonExtra);

    connect(m_link, &VarnuField::textEdited, m_model, &PasswordResetModel::setLink);
    connect(m_password, &VarnuField::textEdited, m_model, &PasswordResetModel::setPassword);
    connect(m_confirm, &VarnuField::textEdited, m_model, &PasswordResetModel::setConfirm);
    // Submitting moves from the link to the password and on to the confirmation, and only the last
    // field saves.
    connect(m_link, &VarnuField::submitted, m_password, &VarnuField::focusField);
    connect(m_password, &VarnuField::submitted, m_confirm, &VarnuField::focusField);
    connect(m_confirm, &VarnuField::submitted, m_model, &PasswordResetModel::savePassword);
    connect(m_save, &QAbstractButton::clicked, m_model, &PasswordResetModel::savePassword);
    connect(newLink, &QAbstractButton::clicked, m_model, &PasswordResetModel::requestNewLink);

    auto* shell = new AuthShell(QStringLiteral("Choose a new password."),
                                signInAction(m_model, "confirmSignIn"), column.widget());
    shell->setObjectName(QStringLiteral("confirmStage"));
    return shell;
}

// Refreshes the hidden pages along with the visible one, so a page is already up to date when it
// comes to the front. The model's text wins over whatever a field holds.
void PasswordResetView::render() {
    const PasswordResetModel& m = *m_model;
    const bool editable = !m.busy();
    m_email->setText(m.email());
    m_email->setEditable(editable);
    // The model has a single error, written here and to the note on the confirm page; the reader
    // sees the one on the page in front.
    m_requestError->setMessage(m.error());
    m_send->setBusy(m.busy());
    m_send->setEnabled(!m.busy());

    m_sentShell->setSubtitle({{QStringLiteral("If "), std::nullopt},
                              {m.sentTo(), Role::Text},
                              {QStringLiteral(" matches an account, we just sent a reset link. It "
                                              "expires in one hour."),
                               std::nullopt}});

    // When the token came with the link there is nothing to paste, so only the two password fields
    // remain.
    m_linkField->setVisible(!m.tokenFromLink());
    m_link->setText(m.link());
    m_password->setText(m.password());
    m_confirm->setText(m.confirm());
    for (VarnuField* f : {m_link, m_password, m_confirm})
        f->setEditable(editable);
    m_confirmError->setMessage(m.error());
    m_save->setBusy(m.busy());
    m_save->setEnabled(!m.busy());

    // Any stage other than request and sent falls through to the confirm page.
    QWidget* page = m.stage() == Stage::request ? m_requestPage
                    : m.stage() == Stage::sent  ? m_sentPage
                                                : m_confirmPage;
    m_stack->setCurrentWidget(page);
    // Notes and fields may have been shown, hidden or reworded above, so the shells are told only
    // after all of that is done.
    for (auto* shell : findChildren<AuthShell*>())
        shell->contentChanged();
    // Without this test each render() would move focus, pulling the cursor out of the field in
    // use. The new stage is stored before focusOnArrival() runs, so a nested render() would not
    // repeat the move.
    if (m_shownStage != m.stage()) {
        m_shownStage = m.stage();
        focusOnArrival();
    }
}

void PasswordResetView::focusOnArrival() {
    switch (m_model->stage()) {
        case Stage::request:
            m_email->focusField();
            break;
        // Starts at the password when the token came with the link, because the link field is
        // hidden then and could not usefully take focus.
        case Stage::confirm:
            (m_model->tokenFromLink() ? m_password : m_link)->focusField();
            break;
        case Stage::sent:
            break;
    }
}

// Picks the same model call as the main button of the current page. The sent page has nothing to
// submit, yet the result is still true there.
bool PasswordResetView::submitFromKey() {
    if (m_model->stage() == Stage::request)
        m_model->requestLink();
    else if (m_model->stage() == Stage::confirm)
        m_model->savePassword();
    return true;
}

}  // namespace varnu
