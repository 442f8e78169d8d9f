/*
 * Builds the form for a user's names, optional company and role, and the two agreements, and
 * mirrors a model in it. Edits and ticks go to the model, whose changed signal leads back to
 * render(), which rewrites every widget from the model's state. The four text fields live in an
 * array indexed by the model's Field values, so building, wiring and rendering can loop over them.
 * Both the constructor and refreshUser() seed the model first and render afterwards.
 */
#include "features/auth/ui/WelcomeProfileView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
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
    : AuthFormView("welcomeProfileScreen", ArrivalFocus::firstShow, parent),
      m_model(new WelcomeProfileModel(service, this)) {
    AuthFormColumn form;
    QVBoxLayout* column = form.layout();
    // The order must match the numeric values of Field: the loops below cast an index to Field,
    // and the layout code casts Field back to an index. Swapping two entries would put a
    // placeholder and object name on the wrong field.
    const AuthInputOptions inputs[] = {
        {.name = "firstName", .placeholder = QStringLiteral("Alex")},
        {.name = "lastName", .placeholder = QStringLiteral("Morgan")},
        {.name = "company"},
        {.name = "role"}};
    for (int i = 0; i < 4; ++i)
        m_fields[i] = authInput(inputs[i]);
    auto* names2 = new QWidget;
    auto* row = BareBox::rowOf(names2, 12);
    // Equal stretch factors share the row's width evenly between the two names, and top alignment
    // keeps them level if one grows taller.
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
    // The visible label is assembled from separate text and link pieces, so the box itself is
    // given the full sentence for screen readers. Keep the two wordings in step.
    m_terms->box()->setAccessibleName(
        QStringLiteral("I have read and agree to the Terms of Service."));
    column->addWidget(m_terms);
    // The sentence is longer than the column: its link line, then the rest below it.
    auto* privacyLabel = new QWidget;
    auto* privacyLines = BareBox::columnOf(privacyLabel, 2);
    privacyLines->addWidget(
        makeLinkedLine({{QStringLiteral("I acknowledge the "), {}},
                        {QStringLiteral("Privacy Policy"), AuthLegal::privacy()},
                        {QStringLiteral(" and consent to my data"), {}}},
                       small));
    privacyLines->addWidget(
        new ThemedLabel(QStringLiteral("being processed as it describes."), small, Role::TextDim));
    m_privacy = new AuthCheckbox(privacyLabel);
    m_privacy->setObjectName(QStringLiteral("acceptPrivacy"));
    // Joins the sentence that is split over two labels above, so it is announced as one.
    m_privacy->box()->setAccessibleName(
        QStringLiteral("I acknowledge the Privacy Policy and consent to my data being processed "
                       "as it describes."));
    column->addWidget(m_privacy);

    m_error = form.addNote(Tone::failed, "errorNote");
    m_gated = form.addNote(Tone::waiting, "stillGatedNote",
                           QStringLiteral("Varnu saved that, but it still doesn't consider your "
                                          "profile complete. Try again — if it keeps happening, "
                                          "sign out and contact support."));
    m_submit = form.addSubmit(QStringLiteral("Continue"), QStringLiteral("Saving…"), "submit");
    // Starts empty; render() fills it with the model's reason and hides it when there is none.
    m_blocker = new ThemedLabel(QString(), small, Role::TextDim);
    m_blocker->setObjectName(QStringLiteral("blocker"));
    m_blocker->setWordWrap(true);
    column->addWidget(m_blocker);

    auto* signOut =
        authAction(QStringLiteral("Sign out"), "signOut", [model = m_model] { model->signOut(); });
    m_shell = new AuthShell(QStringLiteral("Tell us about yourself."), signOut, form.widget());
    fill(m_shell);

    // Submitting a field moves the focus onward: 0 to 1, 1 to 2, 2 to 3. The last field, role, has
    // no successor and submits the form instead, through the connection after the loop.
    for (int i = 0; i < 4; ++i) {
        const Field field = Field(i);
        // The model is the context object, so the connection ends with it. The lambda takes its
        // own copy of field, which keeps each connection tied to its own index.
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
    connect(m_model, &WelcomeProfileModel::changed, this, &WelcomeProfileView::render);
    // Seeded after the connections are in place and before the first render, so the fields open
    // with the model's values. The explicit render() does not rely on seed() emitting changed.
    m_model->seed();
    render();
}

// Renders even if seeding leaves the fields alone, because the subtitle also shows the user's
// e-mail.
void WelcomeProfileView::refreshUser() {
    m_model->seed();
    render();
}

void WelcomeProfileView::render() {
    const WelcomeProfileModel& m = *m_model;
    // Set on each render and not just once in the constructor, since the e-mail can differ after
    // refreshUser(). It is the only run with a role of its own, so it stands out from the base
    // colour.
    m_shell->setSubtitle({{QStringLiteral("Signing in as "), {}},
                          {m.email(), Role::Text},
                          {QStringLiteral(". Varnu needs your name and your agreement to the "
                                          "policies before anything else opens — a one-time "
                                          "step."),
                           {}}});
    // Fields are locked while a request is under way, as are the two boxes below, so the values on
    // screen stay those the model holds.
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setText(m.text(Field(i)));
        m_fields[i]->setEditable(!m.busy());
    }
    m_terms->setOn(m.acceptedTerms());
    m_privacy->setOn(m.acceptedPrivacy());
    m_terms->setBoxEnabled(!m.busy());
    m_privacy->setBoxEnabled(!m.busy());
    m_error->setMessage(m.error());
    m_gated->setVisible(m.savedButStillGated());
    m_submit->setBusy(m.busy());
    m_submit->setEnabled(m.canSubmit());
    // An optional reason: without a value the label is hidden and its text cleared, so no old
    // reason lingers.
    const auto blocker = m.blocker();
    m_blocker->setVisible(blocker.has_value());
    m_blocker->setText(blocker.value_or(QString()));
    // Called after all visibility and text changes, so the shell is told once about the finished
    // content.
    m_shell->contentChanged();
}

// Calls the model directly, whatever the button's enabled state, and reports the key as handled in
// every case.
bool WelcomeProfileView::submitFromKey() {
    m_model->submit();
    return true;
}

void WelcomeProfileView::focusOnArrival() {
    m_fields[int(Field::first)]->focusField();
}

}  // namespace varnu
