#include "features/auth/ui/WelcomeAccountView.h"

#include <QKeyEvent>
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
    : QWidget(parent), m_model(new WelcomeAccountModel(service, this)) {
    setObjectName(QStringLiteral("welcomeAccountScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_name = new VarnuField;
    m_name->setObjectName(QStringLiteral("organisationName"));
    auto* field = new AuthField(QStringLiteral("Organisation name"), m_name);
    field->setHint(
        QStringLiteral("Your company, your team, or a project codename. You become its "
                       "owner, and it can be renamed later."));
    column->addWidget(field);

    m_retry = new AuthTextButton(QStringLiteral("Try again"));
    m_retry->setObjectName(QStringLiteral("tryAgain"));
    m_error = new AuthNote(Tone::failed, QString(), m_retry);
    m_error->setObjectName(QStringLiteral("errorNote"));
    column->addWidget(m_error);

    m_gated = new AuthNote(Tone::waiting,
                           QStringLiteral("Varnu created it, but this account still isn't pointing "
                                          "at an organisation. Try again — if it keeps happening, "
                                          "sign out and contact support."));
    m_gated->setObjectName(QStringLiteral("stillGatedNote"));
    column->addWidget(m_gated);

    m_submit = new AuthInkButton(QStringLiteral("Create organisation"));
    m_submit->setObjectName(QStringLiteral("submit"));
    column->addWidget(m_submit);

    m_hint = new ThemedLabel(
        QStringLiteral("Give it a name to continue — anything from 1 to 80 characters."),
        VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextDim);
    m_hint->setObjectName(QStringLiteral("nameHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    column->addWidget(new BillingHairline(Qt::Horizontal));
    auto* invited = new ThemedLabel(
        QStringLiteral("Were you invited to somebody else's organisation? Accept their invitation "
                       "instead — it puts you in theirs, with their agents. You don't need one of "
                       "your own."),
        VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextMid);
    invited->setWordWrap(true);
    column->addWidget(invited);
    m_invitation = new AuthTextButton(QStringLiteral("Open an invitation link"));
    m_invitation->setObjectName(QStringLiteral("openInvitation"));
    column->addWidget(m_invitation, 0, Qt::AlignLeft);

    auto* signOut = new AuthTextButton(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("signOut"));
    m_shell = new AuthShell(QStringLiteral("Welcome to Varnu."), signOut, content);
    m_shell->setSubtitle(QStringLiteral("Hi ") + m_model->greeting() +
                         QStringLiteral(" — one more step. An organisation is where your agents "
                                        "and your workspaces live; everything in Varnu belongs "
                                        "to one."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    connect(m_name, &VarnuField::textEdited, m_model, &WelcomeAccountModel::setName);
    connect(m_name, &VarnuField::submitted, m_model, &WelcomeAccountModel::submit);
    connect(m_submit, &QAbstractButton::clicked, m_model, &WelcomeAccountModel::submit);
    connect(m_retry, &QAbstractButton::clicked, m_model, &WelcomeAccountModel::retry);
    connect(signOut, &QAbstractButton::clicked, m_model, &WelcomeAccountModel::signOut);
    connect(m_invitation, &QAbstractButton::clicked, this,
            [openInvitation = std::move(openInvitation)] {
                if (openInvitation)
                    openInvitation();
            });
    connect(m_model, &WelcomeAccountModel::changed, this, &WelcomeAccountView::render);
    render();
}

void WelcomeAccountView::render() {
    const WelcomeAccountModel& m = *m_model;
    m_name->setText(m.name());
    m_name->setEditable(!m.busy());
    m_error->setVisible(m.error().has_value());
    m_error->setText(m.error().value_or(QString()));
    m_retry->setVisible(m.createdAwaitingReload());
    m_retry->setBusy(m.busy());
    m_gated->setVisible(m.createdButStillGated());
    m_submit->setTitle(m.busy() ? QStringLiteral("Creating…")
                                : QStringLiteral("Create organisation"));
    m_submit->setEnabled(m.canSubmit());
    m_hint->setVisible(!m.busy() && !m.canSubmit() && m.name().trimmed().isEmpty());
    m_invitation->setBusy(m.busy());
    m_shell->contentChanged();
}

void WelcomeAccountView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeAccountView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_name->focusField();
    }
}

}  // namespace varnu
