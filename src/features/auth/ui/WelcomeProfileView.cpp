#include "features/auth/ui/WelcomeProfileView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/auth/AuthLegal.h"
#include "features/auth/WelcomeProfileModel.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthCheckbox.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthLegalLine.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

namespace {
using Field = WelcomeProfileModel::Field;
}  // namespace

WelcomeProfileView::WelcomeProfileView(AuthService& service, QWidget* parent)
    : QWidget(parent), m_model(new WelcomeProfileModel(service, this)) {
    setObjectName(QStringLiteral("welcomeProfileScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    const char* names[] = {"firstName", "lastName", "company", "role"};
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new VarnuField;
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    m_fields[int(Field::first)]->setPlaceholder(QStringLiteral("Alex"));
    m_fields[int(Field::last)]->setPlaceholder(QStringLiteral("Morgan"));
    auto* names2 = new QWidget;
    auto* row = new QHBoxLayout(names2);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new AuthField(QStringLiteral("First name"), m_fields[int(Field::first)]), 1,
                   Qt::AlignTop);
    row->addWidget(new AuthField(QStringLiteral("Last name"), m_fields[int(Field::last)]), 1,
                   Qt::AlignTop);
    column->addWidget(names2);
    auto* company = new AuthField(QStringLiteral("Company"), m_fields[int(Field::company)]);
    company->setHint(
        QStringLiteral("Optional — leave it blank if Varnu is for your own projects."));
    column->addWidget(company);
    auto* role = new AuthField(QStringLiteral("Role"), m_fields[int(Field::role)]);
    role->setHint(QStringLiteral("Optional — your title where you work."));
    column->addWidget(role);

    const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
    m_terms =
        new AuthCheckbox(makeLinkedLine({{QStringLiteral("I have read and agree to the "), {}},
                                         {QStringLiteral("Terms of Service"), AuthLegal::terms()},
                                         {QStringLiteral("."), {}}},
                                        small));
    m_terms->setObjectName(QStringLiteral("acceptTerms"));
    m_terms->box()->setAccessibleName(
        QStringLiteral("I have read and agree to the Terms of Service."));
    column->addWidget(m_terms);
    // The sentence is longer than the column: its link line, then the rest below it.
    auto* privacyLabel = new QWidget;
    auto* privacyLines = new QVBoxLayout(privacyLabel);
    privacyLines->setContentsMargins(0, 0, 0, 0);
    privacyLines->setSpacing(2);
    privacyLines->addWidget(
        makeLinkedLine({{QStringLiteral("I acknowledge the "), {}},
                        {QStringLiteral("Privacy Policy"), AuthLegal::privacy()},
                        {QStringLiteral(" and consent to my data"), {}}},
                       small));
    privacyLines->addWidget(
        new ThemedLabel(QStringLiteral("being processed as it describes."), small, Role::TextDim));
    m_privacy = new AuthCheckbox(privacyLabel);
    m_privacy->setObjectName(QStringLiteral("acceptPrivacy"));
    m_privacy->box()->setAccessibleName(
        QStringLiteral("I acknowledge the Privacy Policy and consent to my data being processed "
                       "as it describes."));
    column->addWidget(m_privacy);

    m_error = new AuthNote(Tone::failed, QString());
    m_error->setObjectName(QStringLiteral("errorNote"));
    column->addWidget(m_error);
    m_gated = new AuthNote(Tone::waiting,
                           QStringLiteral("Varnu saved that, but it still doesn't consider your "
                                          "profile complete. Try again — if it keeps happening, "
                                          "sign out and contact support."));
    m_gated->setObjectName(QStringLiteral("stillGatedNote"));
    column->addWidget(m_gated);

    m_submit = new AuthInkButton(QStringLiteral("Continue"));
    m_submit->setObjectName(QStringLiteral("submit"));
    column->addWidget(m_submit);
    m_blocker = new ThemedLabel(QString(), small, Role::TextDim);
    m_blocker->setObjectName(QStringLiteral("blocker"));
    m_blocker->setWordWrap(true);
    column->addWidget(m_blocker);

    auto* signOut = new AuthTextButton(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("signOut"));
    m_shell = new AuthShell(QStringLiteral("Tell us about yourself."), signOut, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    for (int i = 0; i < 4; ++i) {
        const Field field = Field(i);
        connect(m_fields[i], &VarnuField::textEdited, m_model,
                [this, field](const QString& text) { m_model->setText(field, text); });
        if (i < 3)
            connect(m_fields[i], &VarnuField::submitted, m_fields[i + 1], &VarnuField::focusField);
    }
    connect(m_fields[int(Field::role)], &VarnuField::submitted, m_model,
            &WelcomeProfileModel::submit);
    connect(m_terms, &AuthCheckbox::toggled, m_model, &WelcomeProfileModel::setAcceptedTerms);
    connect(m_privacy, &AuthCheckbox::toggled, m_model, &WelcomeProfileModel::setAcceptedPrivacy);
    connect(m_submit, &QAbstractButton::clicked, m_model, &WelcomeProfileModel::submit);
    connect(signOut, &QAbstractButton::clicked, m_model, &WelcomeProfileModel::signOut);
    connect(m_model, &WelcomeProfileModel::changed, this, &WelcomeProfileView::render);
    m_model->seed();
    render();
}

void WelcomeProfileView::refreshUser() {
    m_model->seed();
    render();
}

void WelcomeProfileView::render() {
    const WelcomeProfileModel& m = *m_model;
    m_shell->setSubtitle({{QStringLiteral("Signing in as "), {}},
                          {m.email(), Role::Text},
                          {QStringLiteral(". Varnu needs your name and your agreement to the "
                                          "policies before anything else opens — a one-time "
                                          "step."),
                           {}}});
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setText(m.text(Field(i)));
        m_fields[i]->setEditable(!m.busy());
    }
    m_terms->setOn(m.acceptedTerms());
    m_privacy->setOn(m.acceptedPrivacy());
    m_terms->setBoxEnabled(!m.busy());
    m_privacy->setBoxEnabled(!m.busy());
    m_error->setVisible(m.error().has_value());
    m_error->setText(m.error().value_or(QString()));
    m_gated->setVisible(m.savedButStillGated());
    m_submit->setTitle(m.busy() ? QStringLiteral("Saving…") : QStringLiteral("Continue"));
    m_submit->setEnabled(m.canSubmit());
    const auto blocker = m.blocker();
    m_blocker->setVisible(blocker.has_value());
    m_blocker->setText(blocker.value_or(QString()));
    m_shell->contentChanged();
}

void WelcomeProfileView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_fields[int(Field::first)]->focusField();
    }
}

}  // namespace varnu
