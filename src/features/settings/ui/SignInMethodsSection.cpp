/*
 * Lists the ways into the account and rebuilds the whole list from the SignInMethods model
 * whenever that changes. Buttons do not edit the rows: they call the model, and its `changed`
 * signal runs `rebuild` for the content and `followPending` for the confirmation. Loading starts
 * from the parent's show event, seen through an event filter. Disconnecting takes two steps: the
 * row's button asks, and the alert's answer carries it out or cancels it.
 */
#include "features/settings/ui/SignInMethodsSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "features/auth/SsoCopy.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/SignInMethods.h"
#include "features/settings/ui/SettingsPane.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr int kSignInMethodsSectionTextGap = 3;

ThemedLabel* wrapped(const QString& text, qreal points, Role role, QWidget* parent) {
    return ThemedLabel::wrapping(text, VarnuFont::font(VarnuFont::Face::Regular, points), role,
                                 parent);
}
}  // namespace

SignInMethodsSection::SignInMethodsSection(SignInMethods& methods, std::function<bool()> signedIn,
                                           QWidget* parent)
    : QWidget(parent), m_methods(methods), m_signedIn(std::move(signedIn)) {
    setObjectName(QStringLiteral("signInMethods"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&methods, &SignInMethods::changed, this, &SignInMethodsSection::rebuild);
    connect(&methods, &SignInMethods::changed, this, &SignInMethodsSection::followPending);
    // The model may already hold a result before this section exists, so the first build does not
    // wait for a signal.
    rebuild();
    // Only the page around it coming on screen starts a load. The section hides itself while
    // it has nothing to show, loading included, and shows itself again with a failure: were
    // its own showing to load, a failing request would be asked again at once, for ever.
    if (parent)
        parent->installEventFilter(this);
}

void SignInMethodsSection::loadIfSignedIn() {
    // With no predicate given, the load goes ahead as if someone were signed in.
    if (!m_signedIn || m_signedIn())
        detach(m_methods.load(false), "sign-in methods");
}

bool SignInMethodsSection::eventFilter(QObject* watched, QEvent* event) {
    // The check is against the present parent: after a move to another parent, the old one still
    // carries the filter but no longer starts loads.
    if (watched == parentWidget() && event->type() == QEvent::Show)
        loadIfSignedIn();
    // The base class returns false, so the parent still handles its own show event; this filter
    // only listens.
    return QWidget::eventFilter(watched, event);
}

// Builds one row, with the title, captions and asides stacked on the left and the button, if there
// is one, at the top right. The row has no parent yet and the caller has to put it in a layout;
// the button becomes the row's child.
QWidget* SignInMethodsSection::providerRow(const QString& title, const QStringList& lines,
                                           const QStringList& asides, QWidget* button) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, Spacing::l, 0, Spacing::l);
    line->setSpacing(Spacing::l);
    auto* text = new QVBoxLayout;
    text->setSpacing(kSignInMethodsSectionTextGap);
    text->addWidget(wrapped(title, TypeScale::body, Role::Text, row));
    for (const QString& l : lines)
        text->addWidget(wrapped(l, TypeScale::caption, Role::TextFaint, row));
    for (const QString& a : asides)
        text->addWidget(new SettingsAside(a, row));
    line->addLayout(text, 1);
    if (button) {
        button->setParent(row);
        line->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

// Replaces the whole content. A click on a button inside the old content can lead here through the
// model's signal, so that content must not be destroyed on the spot.
void SignInMethodsSection::rebuild() {
    dropLater(m_content);
    // Visibility is set before the early return, so a section with nothing to list is hidden and
    // takes no room on the page.
    setVisible(m_methods.shows());
    if (!m_methods.shows())
        return;
    const SignInMethods::Section& section = m_methods.section();
    auto* content = new QWidget(this);
    auto* outer = BareBox::columnOf(content, Spacing::page);
    auto* group = new SettingsGroup(
        QStringLiteral("Sign-in methods"),
        QStringLiteral("Every way this account can be opened. Varnu won't let you remove the "
                       "last one — an account with no way in can't be recovered from the "
                       "outside."),
        content);
    outer->addWidget(group);
    outer->addWidget(new SettingsHairline(content));
    // The callbacks below share this guarded pointer, so a click that arrives after the model is
    // destroyed does nothing.
    QPointer<SignInMethods> methods(&m_methods);
    // After a failed load only the message and its retry are shown; the section's model is not
    // read.
    if (section.kind == SignInMethods::Kind::failed) {
        group->addWidget(new SettingsLoadFailure(section.failure, [methods] {
            if (methods)
                methods->reload();
        }));
    } else {
        const SignInMethods::Model& model = section.model;
        if (const auto& problem = m_methods.problem()) {
            auto* notice = new SettingsNotice(problem->text, Tone::failed);
            notice->setObjectName(QStringLiteral("signInProblem"));
            group->addWidget(notice);
            if (problem->action)
                group->addWidget(new SettingsLink(problem->action->title, problem->action->url));
        }
        if (const auto& done = m_methods.done()) {
            auto* said = wrapped(*done, TypeScale::footnote, Role::TextMid, nullptr);
            said->setObjectName(QStringLiteral("signInDone"));
            group->addWidget(said);
        }
        auto* rows = new QWidget;
        auto* list = BareBox::columnOf(rows, 0);
        const QString password =
            model.links.hasPassword
                ? QStringLiteral("Set. Change it in the section above.")
                : QStringLiteral(
                      "Not set — you sign in with a provider. The form above can't "
                      "create the first one: it asks for your current password. Use "
                      "“Forgot password” at ") +
                      SsoCopy::webHost() + QStringLiteral(" instead.");
        list->addWidget(providerRow(QStringLiteral("Password"), {password}, {}, nullptr));
        // Holds the id of the provider being connected or disconnected, and is empty when nothing
        // is in progress. An empty optional equals no id, so the comparisons below need no
        // separate check.
        const std::optional<QString>& busy = m_methods.busy();
        for (const SsoLinkRow& link : model.links.links) {
            const QString label = SignInMethods::label(link.provider, model.offered);
            const bool only = SignInMethods::isOnlyWayIn(link.provider, model.links);
            QStringList asides;
            if (only)
                asides << QStringLiteral(
                    "Your only way in. Set a password before you can "
                    "disconnect this.");
            // Without a list of offered providers nothing can be said about this one, so the start
            // value is true and the aside is left out. With a list it starts false and one
            // matching id makes it true: a link to `b` when only `a` is offered gets the aside.
            bool stillOffered = !model.offered;
            if (model.offered)
                for (const SsoProvider& p : *model.offered)
                    stillOffered = stillOffered || p.id == link.provider;
            if (!stillOffered)
                asides << QStringLiteral("This Varnu server isn't set up for ") + label +
                              QStringLiteral(
                                  " any more, so it can't open a new session — but "
                                  "the connection is still on your account.");
            // Copied for the callback, since `link` refers into the model's section and a reload
            // can replace that before the click.
            const QString provider = link.provider;
            auto* button = new SettingsDestructiveButton(QStringLiteral("Disconnect"),
                                                         QStringLiteral("Disconnecting…"),
                                                         [methods, provider] {
                                                             if (methods)
                                                                 methods->askToDisconnect(provider);
                                                         });
            button->setObjectName(QStringLiteral("disconnect_") + provider);
            // The first flag is true only for the provider in progress; the second is false for
            // every row meanwhile, and for the only way in. With links `a` and `b` and `a` in
            // progress, `a` gets (true, false) and `b` (false, false). With nothing in progress, a
            // removable link gets (false, true).
            button->set(busy == provider, !busy && !only);
            list->addWidget(new SettingsHairline);
            list->addWidget(providerRow(
                label, {QStringLiteral("Connected ") + SettingsFormat::day(link.linkedAt)}, asides,
                button));
        }
        for (const SsoProvider& offered : SignInMethods::unconnected(model)) {
            // The provider is captured as a copy, because the list being looped over is a
            // temporary that ends with the loop.
            auto* button = new SettingsQuietButton(QStringLiteral("Connect"), [methods, offered] {
                if (methods)
                    methods->connect(offered);
            });
            button->setObjectName(QStringLiteral("connect_") + offered.id);
            button->set(busy == offered.id, !busy);
            list->addWidget(new SettingsHairline);
            list->addWidget(
                providerRow(offered.label, {QStringLiteral("Not connected")}, {}, button));
        }
        group->addWidget(rows);
        // A missing list differs from an empty one: only the missing list gets this note.
        if (!model.offered)
            group->addWidget(new SettingsAside(QStringLiteral(
                "Varnu couldn't load which providers this server offers, so there's nothing to "
                "connect from here right now. The list above is current.")));
        auto* refreshRow = new QHBoxLayout;
        refreshRow->addStretch(1);
        auto* refresh = new SettingsQuietButton(QStringLiteral("Refresh"), [methods] {
            if (methods)
                methods->reload();
        });
        refresh->setObjectName(QStringLiteral("refreshSignInMethods"));
        // Refresh has its own progress flag, but a running connect or disconnect holds it back
        // too.
        refresh->set(m_methods.refreshing(), !busy);
        refreshRow->addWidget(refresh);
        group->addLayout(refreshRow);
    }
    // Remembered so that the next rebuild can drop it; the failure view and the full list both end
    // here.
    m_content = content;
    m_column->addWidget(content);
}

// Brings the confirmation in line with the model's pending disconnect. It runs at every `changed`,
// so it has to cope with being called repeatedly in the same state.
void SignInMethodsSection::followPending() {
    const std::optional<SignInMethods::Pending>& pending = m_methods.pending();
    if (!pending) {
        // Nothing is pending any more, so an alert that is still open would ask about a request
        // that no longer stands. The pointer is null if the alert is already gone.
        if (m_confirmation)
            SheetHost::takeDown(m_confirmation);
        return;
    }
    // The model can change for other reasons while the question is open; without this check each
    // change would put up another alert.
    if (m_confirmation && m_confirmation->isVisible())
        return;
    QPointer<SignInMethods> methods(&m_methods);
    // A copy, because `pending` refers into the model and may be cleared while the alert is open.
    // The answer then applies to the request the alert described.
    const SignInMethods::Pending asked = *pending;
    m_confirmation = SettingsAlert::show(
        window(), QStringLiteral("Disconnect this provider?"),
        SignInMethods::confirmationMessage(asked), QStringLiteral("Disconnect"),
        [methods, asked] {
            if (methods)
                methods->disconnect(asked);
        },
        [methods] {
            if (methods)
                methods->cancelDisconnect();
        });
}

}  // namespace varnu
