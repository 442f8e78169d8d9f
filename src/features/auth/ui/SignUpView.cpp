/*
 * Shows sign-up as two pages in a stacked layout: the form, and a page that tells the person to
 * open the link they were sent. The constructor builds both pages, connects the model, renders
 * once and then starts the model. Input goes to SignUpModel, and its changed signal brings
 * render(), which rewrites the fields, hints, errors and the choice of page from the model. Since
 * render() touches widgets of both pages, neither may be built later than the first call.
 */
#include "features/auth/ui/SignUpView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/auth/AuthChecks.h"
#include "features/auth/AuthLegal.h"
#include "features/auth/SignUpModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthCheckbox.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthLegalLine.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"
#include "features/auth/ui/StyledText.h"

namespace varnu {

namespace {
constexpr int kNoticePadding = 10;
const char* const kSignUpViewEmailPlaceholder = "you@company.com";
const char* const kNamePlaceholder = "Ada Lovelace";

using InviteKind = SignUpModel::InviteState::Kind;

// The bordered box with the as-is notice.
class NoticeBox : public QWidget {
public:
    // The widget paints its own well behind a wrapped label. The padding keeps the text off the
    // border, since the label would otherwise fill the box to its edge.
    NoticeBox() {
        setObjectName(QStringLiteral("notice"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kNoticePadding, kNoticePadding, kNoticePadding, kNoticePadding);
        auto* text = new ThemedLabel(
            QStringLiteral("Varnu is provided as is, with no warranty, no support and no service "
                           "levels. It runs privileged on your machines. Don't use it on data you "
                           "have no backup of."),
            VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption), Role::TextMid, this);
        text->setWordWrap(true);
        layout->addWidget(text);
        // The box carries the label's words as its own accessible name, so a screen reader that
        // lands on the box can read the notice.
        setAccessibleName(text->text());
        followTheme(this);
    }

protected:
    // Looks the palette up at each paint instead of storing colours, so a repaint after a theme
    // change is enough to bring the new ones.
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = Theme::current().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Well::paint(p, QRectF(rect()), Radius::control, pal);
    }
};

// The terms checkbox with its sentence close under it, as the fields have theirs.
QWidget* withUnderTerms(QWidget* checkbox, QWidget* error) {
    // Has no parent yet; the layout the caller adds it to takes it over, as this box takes over
    // the two widgets.
    auto* box = new QWidget;
    auto* layout = BareBox::columnOf(box, Spacing::s);
    layout->addWidget(checkbox);
    layout->addWidget(error);
    return box;
}
}  // namespace

// The order of the body matters: both pages exist before changed is connected, and start() comes
// last, so a change it emits finds the widgets complete and render() already listening.
SignUpView::SignUpView(AuthService& service, Clock& clock, std::function<void()> onSignIn,
                       QWidget* parent)
    : AuthFormView("signUpView", ArrivalFocus::everyShow, parent),
      m_model(new SignUpModel(service, clock, this)),
      m_onSignIn(std::move(onSignIn)) {
    m_stack = new QStackedLayout(this);
    m_form = buildForm();
    // The cast holds because buildInbox() returns an AuthShell on its single path. It is
    // unchecked, so a different widget returned there would break render() with no error here.
    m_inbox = static_cast<AuthShell*>(buildInbox());
    m_stack->addWidget(m_form);
    m_stack->addWidget(m_inbox);
    connect(m_model, &SignUpModel::changed, this, &SignUpView::render);
    render();
    m_model->start();
}

// Creates the form page and sets the members render() relies on, then makes the connections from
// its inputs to the model. The page has no parent until the constructor adds it to the stack.
QWidget* SignUpView::buildForm() {
    AuthFormColumn form(Spacing::l);
    QVBoxLayout* column = form.layout();
    // The last argument hands back the field around the input as well. render() needs both: the
    // input for text and tint, the field for the hint.
    m_invite = form.addInput(QStringLiteral("Invite code"),
                             {.name = "inviteCode",
                              .placeholder = QStringLiteral("VARNU-…"),
                              .monospace = TypeScale::body},
                             QString(), &m_inviteField);
    m_email = form.addInput(
        QStringLiteral("Email"),
        {.name = "email", .placeholder = QString::fromLatin1(kSignUpViewEmailPlaceholder)},
        QString(), &m_emailField);
    m_name = form.addInput(QStringLiteral("Name"),
                           {.name = "name", .placeholder = QString::fromLatin1(kNamePlaceholder)},
                           QStringLiteral("Optional — what your teammates will see."));

    // The two passwords share a row, so the button is in view in a window of the default size.
    auto* passwords = new QWidget;
    // Both fields have stretch 1, so they split the row evenly. Only the first has a hint below it
    // and is therefore taller; aligning to the top keeps the two inputs level, also when an error
    // appears under one of them.
    auto* passwordRow = BareBox::rowOf(passwords, Spacing::l);
    m_password = authInput({.name = "password", .secure = true});
    m_passwordField = new AuthField(QStringLiteral("Password"), m_password);
    m_passwordField->setHint(QStringLiteral("At least 12 characters."));
    passwordRow->addWidget(m_passwordField, 1, Qt::AlignTop);

    m_confirm = authInput({.name = "confirmPassword", .secure = true});
    m_confirmField = new AuthField(QStringLiteral("Confirm password"), m_confirm);
    passwordRow->addWidget(m_confirmField, 1, Qt::AlignTop);
    column->addWidget(passwords);

    column->addWidget(new NoticeBox);

    const QFont agreementFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
    // Runs with an empty second part are plain words, the two with an AuthLegal target are links.
    // The box and the sentence are separate widgets, which is why the box gets the whole sentence
    // as its accessible name below.
    m_accept =
        new AuthCheckbox(makeLinkedLine({{QStringLiteral("I accept the "), {}},
                                         {QStringLiteral("terms"), AuthLegal::terms()},
                                         {QStringLiteral(" and "), {}},
                                         {QStringLiteral("privacy policy"), AuthLegal::privacy()},
                                         {QStringLiteral("."), {}}},
                                        agreementFont));
    m_accept->setObjectName(QStringLiteral("acceptTerms"));
    m_accept->box()->setObjectName(QStringLiteral("acceptBox"));
    m_accept->box()->setAccessibleName(QStringLiteral("I accept the terms and privacy policy."));
    // AuthCheckbox is not placed in an AuthField, so its error needs a text of its own. It starts
    // hidden and render() shows it for errors that belong to the terms.
    m_acceptError =
        new StyledText(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption), Role::Danger);
    m_acceptError->setObjectName(QStringLiteral("acceptError"));
    m_acceptError->hide();
    column->addWidget(withUnderTerms(m_accept, m_acceptError));

    // For errors that name no input; those that do are shown beside it by render().
    m_error = form.addNote(Tone::failed, "errorNote");
    m_submit = form.addSubmit(QStringLiteral("Create account"), QStringLiteral("Creating account…"),
                              "submit");

    connect(m_invite, &VarnuField::textEdited, m_model, &SignUpModel::setInviteCode);
    connect(m_email, &VarnuField::textEdited, m_model, &SignUpModel::setEmail);
    connect(m_name, &VarnuField::textEdited, m_model, &SignUpModel::setDisplayName);
    connect(m_password, &VarnuField::textEdited, m_model, &SignUpModel::setPassword);
    connect(m_confirm, &VarnuField::textEdited, m_model, &SignUpModel::setConfirm);
    connect(m_accept, &AuthCheckbox::toggled, m_model, &SignUpModel::setAccepted);
    // Return walks the chain, also through the e-mail field while it is locked.
    auto focusNext = [](VarnuField* next) {
        return [next] { next->lineEdit()->setFocus(Qt::OtherFocusReason); };
    };
    // The chain runs invite code, email, name, password, confirmation and then submit. The terms
    // box is not a step in it, so Return in the last field can submit with the box unticked; an
    // error about that comes back under Input::terms.
    connect(m_invite, &VarnuField::submitted, this, focusNext(m_email));
    connect(m_email, &VarnuField::submitted, this, focusNext(m_name));
    connect(m_name, &VarnuField::submitted, this, focusNext(m_password));
    connect(m_password, &VarnuField::submitted, this, focusNext(m_confirm));
    connect(m_confirm, &VarnuField::submitted, m_model, &SignUpModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &SignUpModel::submit);

    // m_onSignIn is passed without a move because the inbox page needs it too.
    auto* signIn = authAction(QStringLiteral("Sign in"), "signIn", m_onSignIn);
    auto* shell = new AuthShell(QStringLiteral("Create an account."), signIn, form.widget());
    shell->setObjectName(QStringLiteral("signUpForm"));
    shell->setSubtitle(QStringLiteral("Start running coding agents on your own machines."));
    return shell;
}

// The page has no input, just the way back. Its subtitle is left to render(), since it contains
// the address the link went to, which is not known when the page is built.
QWidget* SignUpView::buildInbox() {
    AuthFormColumn column(0);
    column.addLeading(authAction(QStringLiteral("Back to sign in"), "backToSignIn", m_onSignIn));
    auto* shell = new AuthShell(QStringLiteral("Check your inbox."), nullptr, column.widget());
    shell->setObjectName(QStringLiteral("checkYourInbox"));
    return shell;
}

// Writes the whole state of both pages on each change, including the one not on show. No step
// depends on what an earlier render left behind, so a new kind of state has to reset whatever
// another branch may have set.
void SignUpView::render() {
    const SignUpModel& m = *m_model;
    const bool editable = !m.busy();
    m_invite->setText(m.inviteCode());
    m_email->setText(m.email());
    m_name->setText(m.displayName());
    m_password->setText(m.password());
    m_confirm->setText(m.confirm());
    m_invite->setEditable(editable);
    // A locked address is read-only but stays in the Return chain (focus, not editing).
    m_email->setEditable(editable);
    // Locking is separate from being editable: after a request ends the fields become editable
    // again, while an address fixed by the invite stays locked.
    m_email->setLocked(m.lockedEmail().has_value());
    m_name->setEditable(editable);
    m_password->setEditable(editable);
    m_confirm->setEditable(editable);
    // No locked address means no hint, which also removes the sentence if a different code lifts
    // the lock.
    m_emailField->setHint(m.lockedEmail() ? std::optional(QStringLiteral(
                                                "Locked to the address this invite was sent to."))
                                          : std::nullopt);
    m_accept->setOn(m.accepted());
    m_accept->setBoxEnabled(editable);

    const auto& invite = m.invite();
    // Each case sets both hint and tint, so nothing lingers from the last state: going from valid
    // to checking drops the green along with the welcome. Both invalid and unknown show the
    // model's text, but only invalid is coloured as an error, because unknown is no verdict on the
    // code.
    switch (invite.kind) {
        case InviteKind::idle:
            m_inviteField->setHint(QStringLiteral("Varnu is invitation only right now."));
            m_invite->setTint(std::nullopt);
            break;
        case InviteKind::checking:
            m_inviteField->setHint(QStringLiteral("Checking…"));
            m_invite->setTint(std::nullopt);
            break;
        case InviteKind::valid:
            m_inviteField->setHint(QStringLiteral("You're invited — welcome to Varnu."),
                                   Role::Success);
            m_invite->setTint(Role::Success);
            break;
        case InviteKind::invalid:
            m_inviteField->setHint(invite.text, Role::Danger);
            m_invite->setTint(Role::Danger);
            break;
        case InviteKind::unknown:
            m_inviteField->setHint(invite.text);
            m_invite->setTint(std::nullopt);
            break;
    }

    // A local check's sentence sits under its input; the control plane's above the button.
    using Input = AuthChecks::SignUpInput;
    // Gives the error to the one input it names and nothing to the rest. With errorInput() at
    // password, the password field gets the sentence, while email, confirm and terms get nullopt,
    // which clears what they showed before. An empty errorInput() equals none of them.
    const auto errorFor = [&m](Input input) {
        return m.errorInput() == input ? m.error() : std::nullopt;
    };
    m_emailField->setError(errorFor(Input::email));
    m_passwordField->setError(errorFor(Input::password));
    m_confirmField->setError(errorFor(Input::confirm));
    const std::optional<QString> terms = errorFor(Input::terms);
    m_acceptError->setText(terms.value_or(QString()));
    m_acceptError->setVisible(terms.has_value());
    // An error that names an input is already shown there, so the general note stays empty and the
    // sentence is not shown twice.
    const bool general = m.error() && !m.errorInput();
    m_error->setMessage(general ? m.error() : std::nullopt);
    m_submit->setBusy(m.busy());
    // Disabled only during a request. An incomplete form can still be sent to the model, whose
    // answer then says which input is wrong.
    m_submit->setEnabled(!m.busy());

    // Set on each render, also while the form is showing. By the time done() brings this page up,
    // the same call has already put the address in.
    m_inbox->setSubtitle({{QStringLiteral("We sent a verification link to "), std::nullopt},
                          {m.sentAddress(), Role::Text},
                          {QStringLiteral(". Click it to finish creating your account — the link "
                                          "expires in 24 hours."),
                           std::nullopt}});
    // done() alone decides the page; the view keeps no flag of its own that could disagree with
    // the model.
    m_stack->setCurrentWidget(m.done() ? static_cast<QWidget*>(m_inbox) : m_form);
    // The search is recursive and finds the shells of both pages, so the hidden one is told about
    // its new content too.
    for (auto* shell : findChildren<AuthShell*>())
        shell->contentChanged();
}

// On the inbox page there is nothing to submit, so the key is reported as not handled and a
// finished sign-up is not sent again.
bool SignUpView::submitFromKey() {
    if (m_model->done())
        return false;
    m_model->submit();
    return true;
}

// The inbox page has no field to focus, so the focus is left alone there.
void SignUpView::focusOnArrival() {
    if (!m_model->done())
        m_invite->focusField();
}

}  // namespace varnu
