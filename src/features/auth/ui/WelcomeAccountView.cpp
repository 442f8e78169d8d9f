/*
 * Builds the form that names a first organisation and keeps it in step with its model. Edits,
 * submits and retries go from the widgets to the model; the model's changed signal comes back to
 * render(), which copies the whole state into the widgets. The widgets therefore hold no state of
 * their own that decides what is shown. The invitation button runs the callback given by the
 * caller, and signing out goes to the model.
 */
#include "features/auth/ui/WelcomeAccountView.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/auth/WelcomeAccountModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

WelcomeAccountView::WelcomeAccountView(AuthService& service, std::function<void()> openInvitation,
                                       QWidget* parent)
    : AuthFormView("welcomeAccountScreen", ArrivalFocus::firstShow, parent),
      m_model(new WelcomeAccountModel(service, this)) {
    AuthFormColumn column;
    m_name = column.addInput(QStringLiteral("Organisation name"), {.name = "organisationName"},
                             QStringLiteral("Your company, your team, or a project codename. You "
                                            "become its owner, and it can be renamed later."));

    // Created before the error note because the note takes it as its action; render() decides when
    // it shows.
    m_retry = new AuthTextButton(QStringLiteral("Try again"));
    m_retry->setObjectName(QStringLiteral("tryAgain"));
    m_error = column.addNote(Tone::failed, "errorNote", QString(), m_retry);
    m_gated = column.addNote(
        Tone::waiting, "stillGatedNote",
        QStringLiteral("Varnu created it, but this account still isn't pointing at an "
                       "organisation. Try again — if it keeps happening, sign out and contact "
                       "support."));
    m_submit = column.addSubmit(QStringLiteral("Create organisation"), QStringLiteral("Creating…"),
                                "submit");

    m_hint = new ThemedLabel(
        QStringLiteral("Give it a name to continue — anything from 1 to 80 characters."),
        VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextDim);
    m_hint->setObjectName(QStringLiteral("nameHint"));
    m_hint->setWordWrap(true);
    column.add(m_hint);

    column.add(new BillingHairline(Qt::Horizontal));
    auto* invited = new ThemedLabel(
        QStringLiteral("Were you invited to somebody else's organisation? Accept their invitation "
                       "instead — it puts you in theirs, with their agents. You don't need one of "
                       "your own."),
        VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextMid);
    invited->setWordWrap(true);
    column.add(invited);
    m_invitation = authAction(QStringLiteral("Open an invitation link"), "openInvitation",
                              std::move(openInvitation));
    column.addLeading(m_invitation);

    // The lambda holds a copy of the model pointer; the model is constructed with this view as its
    // parent.
    auto* signOut =
        authAction(QStringLiteral("Sign out"), "signOut", [model = m_model] { model->signOut(); });
    m_shell = new AuthShell(QStringLiteral("Welcome to Varnu."), signOut, column.widget());
    // The greeting is read once here; render() does not refresh the subtitle.
    m_shell->setSubtitle(QStringLiteral("Hi ") + m_model->greeting() +
                         QStringLiteral(" — one more step. An organisation is where your agents "
                                        "and your workspaces live; everything in Varnu belongs "
                                        "to one."));
    fill(m_shell);

    connect(m_name, &VarnuField::textEdited, m_model, &WelcomeAccountModel::setName);
    connect(m_name, &VarnuField::submitted, m_model, &WelcomeAccountModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &WelcomeAccountModel::submit);
    connect(m_retry, &QAbstractButton::clicked, m_model, &WelcomeAccountModel::retry);
    connect(m_model, &WelcomeAccountModel::changed, this, &WelcomeAccountView::render);
    // The signal only reports later changes, so the initial state has to be drawn by hand, after
    // every widget that render() touches exists.
    render();
}

// Safe to repeat at any time, since each call sets every state-dependent widget from the model and
// not from what changed.
void WelcomeAccountView::render() {
    const WelcomeAccountModel& m = *m_model;
    m_name->setText(m.name());
    m_name->setEditable(!m.busy());
    m_error->setMessage(m.error());
    m_retry->setVisible(m.createdAwaitingReload());
    m_retry->setBusy(m.busy());
    m_gated->setVisible(m.createdButStillGated());
    m_submit->setBusy(m.busy());
    m_submit->setEnabled(m.canSubmit());
    // Shown only for a blank name while idle: "" and "   " both bring it up, whereas "Acme" hides
    // it even if the model cannot submit for another reason.
    m_hint->setVisible(!m.busy() && !m.canSubmit() && m.name().trimmed().isEmpty());
    m_invitation->setBusy(m.busy());
    // Comes last, after the notes and the hint have taken their new visibility, which can alter
    // the height of the content.
    m_shell->contentChanged();
}

// Goes to the model without consulting canSubmit(), as the field's submitted signal does; only the
// button is disabled by render(). The result is true whatever the model does with the call.
bool WelcomeAccountView::submitFromKey() {
    m_model->submit();
    return true;
}

void WelcomeAccountView::focusOnArrival() {
    m_name->focusField();
}

}  // namespace varnu
