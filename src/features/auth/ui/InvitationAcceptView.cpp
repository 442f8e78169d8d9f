/*
 * Draws the invitation card from the state of an InvitationAcceptModel and sends typed text and
 * button presses back to that model. Each change signal runs render(), which sets title and
 * subtitle, then compares a text key of the state with the previous key and calls rebuild() only
 * when they differ. rebuild() swaps the content below the subtitle, taking it from linkForm() or
 * invitationBody() where the stage needs a form or the invitation's details. The link form is the
 * exception to swapping: updatePasteForm() adjusts it in place. The model is started when the card
 * is shown, not when it is built.
 */
#include "features/auth/ui/InvitationAcceptView.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "design/ui/Wordmark.h"
#include "features/auth/InvitationAcceptModel.h"
#include "features/auth/SsoCopy.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthForm.h"
#include "features/auth/ui/AuthNote.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
constexpr int kWidth = 380;
using Stage = InvitationAcceptModel::Stage;
using IdentityKind = InvitationAcceptModel::Identity::Kind;

ThemedLabel* line(const QString& text, qreal size, Role role) {
    auto* label = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, size), role);
    label->setWordWrap(true);
    return label;
}

// Each row has a layout of its own, so the fixed 92 for the name is what lines up the values of
// separate rows. The value takes the remaining width, and top alignment keeps the name beside its
// first line when it wraps.
QWidget* factRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = BareBox::rowOf(row, 12);
    auto* name = line(label, 12, Role::TextDim);
    name->setFixedWidth(92);
    auto* text = line(value, 13, Role::Text);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// Returns an empty string when the invitation has no expiry, which invitationBody() takes as the
// sign to leave the row out. Otherwise the moment is moved to the local time zone first, so the
// reader sees their own clock time in their locale's short format.
QString expiryText(const InvitationPreview& p) {
    if (!p.expiresAt)
        return {};
    const QDateTime local = p.expiresAt->toLocalTime();
    return QLocale().toString(local, QLocale::ShortFormat);
}
}  // namespace

// The model is a child of the view and lives as long as it does. `onClose` is kept in a member
// because every rebuild hands it to new buttons, while `onSignInNeeded` is needed by one
// connection only and moves into its lambda.
InvitationAcceptView::InvitationAcceptView(
    AuthService& service, std::optional<QString> token, std::function<void()> onClose,
    std::function<void(std::optional<QString>)> onSignInNeeded, QWidget* parent)
    : QWidget(parent),
      m_model(new InvitationAcceptModel(service, std::move(token), this)),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("invitationAcceptView"));
    followTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::page, Spacing::page, Spacing::page, Spacing::page);
    outer->setSpacing(0);
    outer->addWidget(new Wordmark, 0, Qt::AlignLeft);
    outer->addSpacing(20);
    m_title =
        new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::SemiBold, 20), Role::Text);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    outer->addWidget(m_title);
    outer->addSpacing(8);
    m_subtitle = line(QString(), 15, Role::TextMid);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    outer->addWidget(m_subtitle);
    outer->addSpacing(20);
    // The slot that rebuild() fills. It is separate from the title and subtitle so that those two
    // labels survive a rebuild, and the stretch after it keeps short content at the top of the
    // card.
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_column);
    outer->addStretch(1);

    // Signals sent before this connection would not arrive, so the constructor ends with a direct
    // render() to draw the initial state.
    connect(m_model, &InvitationAcceptModel::changed, this, &InvitationAcceptView::render);
    connect(m_model, &InvitationAcceptModel::signInNeeded, this,
            [onSignInNeeded = std::move(onSignInNeeded)](const std::optional<QString>& held) {
                // Calling an empty std::function throws, so a view built without this callback has
                // to skip the call.
                if (onSignInNeeded)
                    onSignInNeeded(held);
            });
    render();
}

QSize InvitationAcceptView::sizeHint() const {
    // kWidth is the width of the content alone. The outer layout takes Spacing::page from each
    // side, so adding it twice leaves the full 380 for text and fields.
    return {kWidth + 2 * Spacing::page, QWidget::sizeHint().height()};
}

void InvitationAcceptView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show event, so start() can be reached more than once in the life of one view.
    m_model->start();
}

void InvitationAcceptView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::current().palette().bg);
}

// The title and subtitle are set on every call because that is cheap and keeps their widgets. The
// content below is replaced only on a changed key, since replacing it loses focus and cursor
// position.
void InvitationAcceptView::render() {
    const InvitationAcceptModel& m = *m_model;
    QString title;
    QString subtitle;
    switch (m.stage()) {
        case Stage::needsLink:
            title = QStringLiteral("Open an invitation");
            subtitle = QStringLiteral(
                "Paste the link from your invitation email. Varnu reads the "
                "invitation out of it — the link itself opens a browser, which "
                "is why it is pasted here instead.");
            break;
        case Stage::notFound:
            title = QStringLiteral("Invitation not found");
            subtitle = QStringLiteral(
                "This link is invalid, or the invitation was revoked. Ask "
                "whoever invited you to send a new one — or paste the link from "
                "the email again.");
            break;
        case Stage::loading:
            title = QStringLiteral("Invitation");
            break;
        case Stage::loaded:
            title = QStringLiteral("You're invited");
            // The preview is dereferenced without a test, here and in invitationBody(), so the
            // model must hold one before it reports this stage.
            subtitle = InvitationAcceptModel::headline(*m.preview());
            break;
        case Stage::joined:
            title = QStringLiteral("You're in");
            subtitle = InvitationAcceptModel::joinedSentence(m.joinedName(), m.joined());
            break;
        case Stage::unreachable:
            title = QStringLiteral("Can't load this invitation");
            subtitle = QStringLiteral(
                "Varnu couldn't be reached, so nothing is known about this "
                "invitation yet. It hasn't been accepted and it hasn't been "
                "refused.");
            break;
    }
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // The loading stage leaves the subtitle empty; hiding the label then keeps it from taking up a
    // blank line.
    m_subtitle->setVisible(!subtitle.isEmpty());

    const auto identity = m.identity();
    // The key joins the values whose change calls for new widgets. When working() turns true, for
    // instance, its part goes from 0 to 1 and the accept button is built again in its busy form.
    // The pasted text is left out, because a rebuild at each keystroke would replace the field
    // being typed in. A new changeable value shown by the content belongs in this key, or the card
    // will go on showing the old one.
    const QString shape = QString::number(int(m.stage())) + u'|' +
                          QString::number(int(identity.kind)) + u'|' + identity.email + u'|' +
                          QString::number(m.working()) + u'|' +
                          (m.refusal() ? m.refusal()->text : QString()) + u'|' + m.message() +
                          u'|' + (m.preview() ? m.preview()->status : QString());
    // m_shape starts empty while the key holds at least its separators, so the first render()
    // builds the content.
    if (shape != m_shape) {
        m_shape = shape;
        rebuild();
    }
    // Has to come after rebuild(), which may just have created the fields this call fills.
    updatePasteForm();
    updateGeometry();
}

void InvitationAcceptView::rebuild() {
    if (m_content) {
        // A button inside the old content may be the sender of the signal that led here, so the
        // widget is only hidden now and deleted once control is back in the event loop.
        m_content->hide();
        m_content->deleteLater();
    }
    // These three point into the content being thrown away. They stay null unless linkForm() sets
    // them again, and updatePasteForm() relies on that.
    m_paste = nullptr;
    m_pasteNote = nullptr;
    m_open = nullptr;
    AuthFormColumn form;
    m_content = form.widget();
    QVBoxLayout* column = form.layout();
    const InvitationAcceptModel& m = *m_model;
    InvitationAcceptModel* model = m_model;
    auto close = m_onClose;
    switch (m.stage()) {
        case Stage::needsLink:
        // Shares the form with needsLink, so another link can be pasted straight away after one
        // that led nowhere.
        case Stage::notFound:
            column->addWidget(linkForm());
            break;
        case Stage::loading: {
            column->addWidget(line(QStringLiteral("Loading invitation…"), 15, Role::TextMid));
            break;
        }
        case Stage::loaded:
            column->addWidget(invitationBody());
            break;
        case Stage::joined: {
            const auto previous = m.previousAccountName();
            // The note appears only when an earlier account is known and its name differs from the
            // one joined. Going from A to B shows it; going from A to A, or having no earlier
            // account, does not.
            if (previous && *previous != m.joinedName())
                column->addWidget(line(
                    QStringLiteral("Everything Varnu shows you now belongs to ") + m.joinedName() +
                        QStringLiteral(". Anything you had open from ") + *previous +
                        QStringLiteral(" — workspaces, agents, projects — has "
                                       "stopped resolving."),
                    12, Role::TextDim));
            auto* done = form.addSubmit(QStringLiteral("Done"), QString(), "done");
            // The lambda holds its own copy of the callback and tests it, as an empty one would
            // throw when called.
            connect(done, &QAbstractButton::clicked, this, [close] {
                if (close)
                    close();
            });
            break;
        }
        case Stage::unreachable: {
            // The subtitle for this stage is a fixed sentence, so the model's own message is added
            // here when there is one, selectable so that it can be copied.
            if (!m.message().isEmpty()) {
                auto* message = new ThemedLabel(
                    m.message(), VarnuFont::monospace(TypeScale::caption), Role::TextDim);
                message->setWordWrap(true);
                message->setTextInteractionFlags(Qt::TextSelectableByMouse);
                column->addWidget(message);
            }
            auto* retry = form.addSubmit(QStringLiteral("Try again"), QString(), "tryAgain");
            connect(retry, &QAbstractButton::clicked, model, &InvitationAcceptModel::retry);
            form.addLeading(authAction(QStringLiteral("Close"), "close", close));
            break;
        }
    }
    // Adding the content to the layout also makes this view its parent, so it is freed with the
    // view if no rebuild comes first.
    m_column->addWidget(m_content);
}

// Sets m_paste, m_pasteNote and m_open together, which lets updatePasteForm() test only the first.
// Submitting the field and clicking the button lead to the same model call.
QWidget* InvitationAcceptView::linkForm() {
    AuthFormColumn column;
    m_paste = column.addInput(
        QStringLiteral("Invitation link"),
        {.name = "invitationLink",
         .placeholder = SsoCopy::webOrigin().toString() + QStringLiteral("/invitations/…"),
         .monospace = TypeScale::caption});
    // Filled from the model, so text already pasted is still there when the form is rebuilt, as on
    // the way from needsLink to notFound.
    m_paste->setText(m_model->pasted());
    // The wording is fixed here; updatePasteForm() only switches the note's visibility.
    m_pasteNote = column.addNote(
        Tone::failed, "pasteNote",
        QStringLiteral("That doesn't look like an invitation link. The one in the email ends "
                       "with /invitations/ followed by a long code."));
    m_open = column.addSubmit(QStringLiteral("Open invitation"), QString(), "openInvitation");
    column.addLeading(authAction(QStringLiteral("Close"), "close", m_onClose));
    connect(m_paste, &VarnuField::textEdited, m_model, &InvitationAcceptModel::setPasted);
    connect(m_paste, &VarnuField::submitted, m_model, &InvitationAcceptModel::openPasted);
    connect(m_open, &QAbstractButton::clicked, m_model, &InvitationAcceptModel::openPasted);
    return column.widget();
}

void InvitationAcceptView::updatePasteForm() {
    // Null means that another kind of content is showing, and then the note and the button are
    // null as well.
    if (!m_paste)
        return;
    const InvitationAcceptModel& m = *m_model;
    m_paste->setText(m.pasted());
    // The tint and the note depend on the same answer, so the red field and its explanation come
    // and go together.
    m_paste->setTint(m.pasteLooksWrong() ? std::optional(Role::Danger) : std::nullopt);
    m_pasteNote->setVisible(m.pasteLooksWrong());
    m_open->setEnabled(m.canOpenPasted());
}

// Lists the facts, then returns early for each case in which accepting is not on offer: a closed
// invitation, a session still being checked, and no session. Only the signed-in case gets past
// those returns, and there the two addresses can be compared.
QWidget* InvitationAcceptView::invitationBody() {
    const InvitationAcceptModel& m = *m_model;
    InvitationAcceptModel* model = m_model;
    const InvitationPreview& p = *m.preview();
    AuthFormColumn form;
    QWidget* body = form.widget();
    QVBoxLayout* column = form.layout();
    auto* facts = new QWidget;
    auto* factColumn = BareBox::columnOf(facts, 4);
    factColumn->addWidget(factRow(QStringLiteral("Organisation"), p.accountName));
    factColumn->addWidget(factRow(QStringLiteral("Invited by"), p.invitedBy));
    factColumn->addWidget(factRow(QStringLiteral("Role"), p.role));
    factColumn->addWidget(factRow(QStringLiteral("For"), p.email));
    if (const QString expiry = expiryText(p); !expiry.isEmpty())
        factColumn->addWidget(
            factRow(p.expired ? QStringLiteral("Expired") : QStringLiteral("Expires"), expiry));
    column->addWidget(facts);
    auto close = m_onClose;
    // Expiry is tested before status when the wording is chosen. An expired invitation whose
    // status is still "pending" gets the expired sentence, and one that is not expired but has
    // another status gets closedSentence().
    if (p.expired || p.status != u"pending") {
        const QString text = p.expired ? QStringLiteral("This invitation has expired. Ask ") +
                                             p.invitedBy + QStringLiteral(" to send a new one.")
                                       : InvitationAcceptModel::closedSentence(p);
        form.addNote(Tone::failed, "closedNote", text,
                     authAction(QStringLiteral("Close"), "close", close));
        return body;
    }
    const auto identity = m.identity();
    // Until the session is known there is no address to compare, so the card shows neither sign-in
    // nor accept.
    if (identity.kind == IdentityKind::checking) {
        column->addWidget(line(QStringLiteral("Checking your session…"), 12, Role::TextDim));
        return body;
    }
    if (identity.kind == IdentityKind::noSession) {
        form.addNote(Tone::waiting, "signInNote",
                     QStringLiteral("Sign in as ") + p.email +
                         QStringLiteral(" to accept — or create that account first. Varnu holds "
                                        "on to this invitation while you do."));
        auto* signIn = form.addSubmit(QStringLiteral("Sign in"), QString(), "signIn");
        connect(signIn, &QAbstractButton::clicked, model, &InvitationAcceptModel::signIn);
        form.addLeading(authAction(QStringLiteral("Cancel"), "cancel", close));
        return body;
    }
    const bool same = identity.email.toLower() == p.email.toLower();
    if (same) {
        column->addWidget(
            line(QStringLiteral("Signed in as ") + identity.email + QStringLiteral("."), 12,
                 Role::TextDim));
    } else {
        auto* signOut = new AuthTextButton(m.working() ? QStringLiteral("Signing out…")
                                                       : QStringLiteral("Sign out"));
        signOut->setObjectName(QStringLiteral("signOutAndHold"));
        // The same working() flag drives this button and the accept button below, and it is part
        // of the key in render(), so both are rebuilt when it changes.
        signOut->setBusy(m.working());
        connect(signOut, &QAbstractButton::clicked, model, &InvitationAcceptModel::signOutAndHold);
        form.addNote(Tone::waiting, "mismatchNote",
                     QStringLiteral("This invitation is for ") + p.email +
                         QStringLiteral(", but you're signed in as ") + identity.email +
                         QStringLiteral(". Accepting will be refused until you sign "
                                        "in with that address."),
                     signOut);
    }
    if (const auto refusal = m.refusal()) {
        QWidget* trailing = nullptr;
        // Only this refusal code gets a button beside its text; with any other code the note is
        // built with a null trailing widget.
        if (refusal->code == u"already_in_org")
            trailing = authAction(QStringLiteral("Open Varnu in the browser"), "openWeb",
                                  [] { ExternalLinks::open(SsoCopy::webOrigin()); });
        form.addNote(Tone::failed, "refusalNote", refusal->text, trailing);
    }
    auto* accept =
        form.addSubmit(QStringLiteral("Accept invitation"), QStringLiteral("Accepting…"), "accept");
    accept->setBusy(m.working());
    // With a mismatched address the button stays in view but disabled, under the note that says
    // why. While the model is working it is disabled too, so a second click cannot send the
    // request again.
    accept->setEnabled(same && !m.working());
    connect(accept, &QAbstractButton::clicked, model, &InvitationAcceptModel::accept);
    form.addLeading(authAction(QStringLiteral("Cancel"), "cancel", close));
    return body;
}

}  // namespace varnu
