/*
 * Fills three settings tabs: the Cursor key, the theme with the terminal colours for new
 * workspaces, and account deletion. The facts come from SettingsModel and AppModel, whose signals
 * run a follow() or refresh() that reads them again. Sections that are made anew keep a string
 * built from the state behind them and are rebuilt only when that string changes, which spares the
 * widgets on quiet announcements. Clicks start detached coroutines on the model, and their outcome
 * is drawn from the model's action state. Each constructor ends with a first pass, once the
 * widgets that pass touches exist.
 */
#include "features/organisation/ui/PersonalTabs.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SettingsWhy.h"
#include "design/ui/ThemedLabel.h"
#include "features/native/ui/NativeSettingsSection.h"
#include "features/organisation/PersonalTexts.h"
#include "features/organisation/ui/OrganisationViews.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsSelection.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
using OrganisationViews::box;
using OrganisationViews::boxLayout;
using OrganisationViews::clear;
using OrganisationViews::label;
using OrganisationViews::launching;
using OrganisationViews::mono;
using OrganisationViews::row;
using OrganisationViews::signedIn;

// Serves the danger zone twice: as the gap between bullets and as the gap between a dash and its
// text.
constexpr int kBullets = 8;

// launching() is read once, when the widget is made, so a caller has to rebuild the widget when
// that answer changes; the compare strings of its two callers include launching() for this. The
// reload handler does nothing once the model is gone.
QWidget* needsSession(SettingsPaneContext& context) {
    QPointer<AppModel> model(&context.app.model);
    return new SettingsNeedsSession(launching(context), [model] {
        if (model)
            detach(model->reload(), "settings reload");
    });
}

// The widgets need no parent beforehand: adding the row to a layout installed on a widget hands
// them to that widget. The trailing stretch takes the spare width, so they stay together at the
// leading edge.
void addRow(QVBoxLayout* layout, std::initializer_list<QWidget*> widgets,
            int spacing = Spacing::l) {
    QHBoxLayout* r = row(spacing);
    for (QWidget* w : widgets)
        r->addWidget(w);
    r->addStretch(1);
    layout->addLayout(r);
}
}  // namespace

// The agents tab.

QUrl AgentsTab::cursorLoginDocs() {
    return SettingsWeb::page(QStringLiteral("docs/agents/cursor-login"));
}

AgentsTab::AgentsTab(SettingsPaneContext& context, QWidget* parent)
    : SettingsPane(context, parent) {
    setObjectName(QStringLiteral("agentsTab"));
    // One box holds the whole content of the tab, so follow() can hide it with a single call when
    // there is no session.
    m_signedIn = box(Spacing::page);
    addWidget(m_signedIn);
    QVBoxLayout* page = boxLayout(m_signedIn);

    auto* cursor = new SettingsGroup(
        QStringLiteral("Cursor API key"),
        QStringLiteral("Workspaces that run the Cursor CLI start with this key in their "
                       "environment. Without one, they don't start."));
    QWidget* stack = box(Spacing::l, cursor);
    QWidget* why = box(Spacing::m);
    boxLayout(why)->addWidget(new SettingsProse(QStringLiteral(
        "Cursor's own sign-in lives in the keyring, and a process the agent starts can't reach "
        "it. So the key travels to the workspace as CURSOR_API_KEY instead.")));
    boxLayout(why)->addWidget(
        new SettingsLink(QStringLiteral("The full explanation"), cursorLoginDocs()));
    boxLayout(stack)->addWidget(
        new SettingsWhy(QStringLiteral("Why Varnu has to hold this key"), why, stack));
    // The saved-key status has a box of its own, so refresh() can replace it without disturbing
    // the field below or the text typed there.
    m_state = box(0, stack);
    boxLayout(stack)->addWidget(m_state);
    m_key = new SettingsFieldRow(
        QStringLiteral("API key"), QStringLiteral("Paste your key"), true,
        QStringLiteral("Create one in your Cursor dashboard. Varnu never shows it again after you "
                       "save — only the last few characters, so you can tell two keys apart."),
        stack);
    m_key->setObjectName(QStringLiteral("agentsKey"));
    // Whether Save is enabled depends on the typed text, so an edit has to run refresh() too.
    connect(m_key, &SettingsFieldRow::edited, this, &AgentsTab::refresh);
    boxLayout(stack)->addWidget(m_key);
    m_error = new SettingsNotice({}, Tone::failed, stack);
    m_error->setObjectName(QStringLiteral("agentsError"));
    boxLayout(stack)->addWidget(m_error);
    // A save can still be running when the pane is closed, so the handler holds guarded pointers
    // instead of this.
    QPointer<SettingsModel> model(&context.model);
    QPointer<AgentsTab> self(this);
    m_save = new SettingsInkButton(
        QStringLiteral("Save key"), QStringLiteral("Saving…"),
        [model, self] {
            if (!model || !self)
                return;
            const QString typed = self->m_key->text();
            // A lambda coroutine's captures live in the lambda object, which is gone once the
            // statement ends, while its parameters are copied into the coroutine frame. That is
            // why the pointers and the text go in as arguments.
            detach(
                [](QPointer<SettingsModel> model, QPointer<AgentsTab> self,
                   QString typed) -> QCoro::Task<> {
                    QCoro::Task<std::optional<QString>> saving = model->saveCursorKey(typed);
                    // The tab may be destroyed during this wait, so self is tested again before
                    // each use. On a failure the text stays in the field for another try.
                    const std::optional<QString> failure = co_await std::move(saving);
                    // A stored key leaves nothing in the field.
                    if (!failure && self)
                        self->m_key->setText(QString());
                    if (self)
                        self->refresh();
                }(model, self, typed),
                "save cursor key");
        },
        stack);
    m_save->setObjectName(QStringLiteral("agentsSave"));
    m_remove = new SettingsDestructiveButton(
        QStringLiteral("Remove key"), QStringLiteral("Removing…"), [this] { confirmRemoval(); },
        stack);
    m_remove->setObjectName(QStringLiteral("agentsRemove"));
    m_saved = label(QStringLiteral("Saved."), TypeScale::footnote, Role::TextMid);
    m_saved->setObjectName(QStringLiteral("agentsSaved"));
    addRow(boxLayout(stack), {m_save, m_remove, m_saved});
    boxLayout(stack)->addWidget(new SettingsAside(
        QStringLiteral("The key is stored by Varnu, not on this computer, so it follows you to the "
                       "web app and your phone.")));
    cursor->addWidget(stack);
    page->addWidget(cursor);
    page->addWidget(new SettingsHairline);
    auto* others = new SettingsGroup(
        QStringLiteral("The other CLIs"),
        QStringLiteral("Claude Code, Codex, Gemini and opencode sign in on the agent itself. "
                       "There's nothing to put here for them."));
    others->addWidget(new SettingsWhy(
        QStringLiteral("If one of them won't start"),
        new SettingsProse(QStringLiteral(
            "They run as the UNIX user your workspaces run as, so the usual cause is that the CLI "
            "isn't installed for that user, or was never signed in on that agent. The workspace "
            "says which on its own row.")),
        others));
    page->addWidget(others);

    // A phase change needs follow(), which also settles visibility and loading; a change in the
    // settings model needs only the redraw.
    connect(&context.app.model, &AppModel::phaseChanged, this, &AgentsTab::follow);
    connect(&context.model, &SettingsModel::changed, this, &AgentsTab::refresh);
    // Has to come last, since the refresh() it runs uses the member widgets made above. The tab
    // isn't visible yet, so this pass loads nothing and the first load is left to showEvent().
    follow();
}

// A tab shown without a session loads nothing here; follow() makes up for it if the session
// arrives while the tab is on screen.
void AgentsTab::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    if (signedIn(m_context))
        detach(m_context.model.loadCursorKey(false), "cursor key");
}

void AgentsTab::follow() {
    const bool in = followSession(signedIn(m_context));
    m_signedIn->setVisible(in);
    // A hidden tab doesn't load on a phase change; showEvent() does it when the tab is next
    // opened.
    if (in && isVisible())
        detach(m_context.model.loadCursorKey(false), "cursor key");
    refresh();
}

// The status row is rebuilt only when its compare string changes. The label, buttons and messages
// are set on each call, because they also depend on the typed text and on the running action.
void AgentsTab::refresh() {
    const SettingsModel& model = m_context.model;
    const SettingsLoad<CursorApiKeyStatus>& key = model.cursorKey();
    // value() is read only behind isLoaded(), here and below, so a load that is pending or failed
    // counts as no stored key.
    const bool stored = key.isLoaded() && key.value()->set;
    // For a loaded status with set true and the hint ab12, the string ends in "|1ab12". The flag
    // is a single digit, so it can't run into the hint.
    QString stateKey = QString::number(int(key.state())) + u'|' + key.failure();
    if (key.isLoaded())
        stateKey += u'|' + QString::number(key.value()->set) + key.value()->hint.value_or("-");
    if (stateKey != m_stateKey) {
        m_stateKey = stateKey;
        clear(m_state);
        QWidget* shown = nullptr;
        // Idle is drawn like loading, so the tab doesn't claim that no key is saved before
        // anything has been asked.
        if (key.isIdle() || key.isLoading()) {
            shown = new SettingsWorking(QStringLiteral("Checking for a saved key…"));
        } else if (key.isFailed()) {
            QPointer<SettingsModel> m(&m_context.model);
            shown = new SettingsLoadFailure(key.failure(), [m] {
                if (m)
                    detach(m->loadCursorKey(true), "cursor key");
            });
        } else if (!stored) {
            shown = new SettingsProse(QStringLiteral("No key saved yet."));
        } else {
            // A stored key may come without a hint; the row then reads "saved" instead of showing
            // the last characters.
            const std::optional<QString>& hint = key.value()->hint;
            shown = new SettingsFactRow(
                QStringLiteral("Saved key"),
                hint ? QStringLiteral("…") + *hint : QStringLiteral("saved"), false);
        }
        shown->setObjectName(QStringLiteral("agentsState"));
        boxLayout(m_state)->addWidget(shown);
    }
    m_key->setLabel(stored ? QStringLiteral("Replace key") : QStringLiteral("API key"));
    // Saving and removing share this one action, and the subject "clear" marks a removal. During a
    // removal only Remove is drawn as busy, and after it succeeds the "Saved." label stays hidden.
    // A failure of either kind lands in the same notice.
    const SettingsActionState& action = model.action(SettingsAction::cursorKey);
    m_error->setMessage(action.failure);
    // Spaces alone don't enable Save, since the test is made on the trimmed text.
    m_save->set(action.busy && action.subject != u"clear", !m_key->text().trimmed().isEmpty());
    m_remove->setVisible(stored);
    m_remove->set(action.busy && action.subject == u"clear", true);
    m_saved->setVisible(action.succeeded && action.subject != u"clear" && !action.busy);
}

// Only asks the question; the removal itself starts from the alert's handler.
void AgentsTab::confirmRemoval() {
    if (m_alert)
        return;
    QPointer<SettingsModel> model(&m_context.model);
    // The alert is shown on the window rather than inside this tab, so its handler captures the
    // model and not the tab: the removal works even if the tab has gone by then.
    m_alert = SettingsAlert::show(
        window(), QStringLiteral("Remove the saved Cursor key?"),
        QStringLiteral("Workspaces that run the Cursor CLI will stop starting until you save a key "
                       "again. Nothing already running is affected, and you can still paste a "
                       "one-off key when you start a workspace."),
        QStringLiteral("Remove"),
        [model] {
            if (model)
                detach(
                    [](QPointer<SettingsModel> model) -> QCoro::Task<> {
                        QCoro::Task<std::optional<QString>> clearing = model->clearCursorKey();
                        // The result is dropped here because refresh() takes a failure from the
                        // model's action and shows it in the notice under the field.
                        co_await std::move(clearing);
                    }(model),
                    "remove cursor key");
        },
        {});
}

// The appearance tab.

AppearanceTab::AppearanceTab(SettingsPaneContext& context, QWidget* parent)
    : SettingsPane(context, parent) {
    setObjectName(QStringLiteral("appearanceTab"));
    auto* themes = new SettingsGroup(QStringLiteral("Theme"), std::nullopt);
    QWidget* choices = box(Spacing::xs, themes);
    // The order Light, Dark, System is a contract: the row index picks from the modes arrays in
    // select() and refresh(), so all of these lists have to change together.
    const char* titles[] = {"Light", "Dark", "System"};
    const char* names[] = {"appearanceLight", "appearanceDark", "appearanceSystem"};
    for (int i = 0; i < 3; ++i) {
        m_rows[i] = new SettingsChoiceRow(
            QString::fromLatin1(titles[i]), std::nullopt, std::nullopt, [this, i] { select(i); },
            choices);
        m_rows[i]->setObjectName(QLatin1String(names[i]));
        boxLayout(choices)->addWidget(m_rows[i]);
    }
    themes->addWidget(choices);
    m_systemLine = new SettingsProse({}, themes);
    themes->addWidget(m_systemLine);
    addWidget(themes);
    addWidget(new SettingsHairline);
    // This box stays for the life of the tab, and refresh() swaps only its content. It keeps the
    // section in its place between the two hairlines.
    m_terminal = box(0);
    m_terminal->setObjectName(QStringLiteral("appearanceTerminal"));
    addWidget(m_terminal);
    addWidget(new SettingsHairline);
    // The computer's own rows.
    auto* here = new SettingsGroup(QStringLiteral("This computer"), std::nullopt);
    // The native services may be absent, and then no rows are added to this group.
    if (context.services.native)
        here->addWidget(new NativeSettingsSection(*context.services.native));
    addWidget(here);

    // The section depends on the theme, the session, the open workspaces and the stored colour, so
    // four signals lead to the same refresh(). None of them pushes a colour to the server.
    connect(&Theme::notifier(), &Theme::changed, this, &AppearanceTab::refresh);
    connect(&context.app.model, &AppModel::changed, this, &AppearanceTab::refresh);
    connect(&context.app.model, &AppModel::phaseChanged, this, &AppearanceTab::refresh);
    connect(&context.model, &SettingsModel::changed, this, &AppearanceTab::refresh);
    refresh();
}

// Picking the mode that is already active does nothing, so a repeated click sends no request. Any
// other pick applies locally first and then offers the resulting colour to the server.
void AppearanceTab::select(int index) {
    const Theme::Mode modes[] = {Theme::Mode::Light, Theme::Mode::Dark, Theme::Mode::System};
    Theme& theme = Theme::current();
    if (theme.mode() == modes[index])
        return;
    theme.set(modes[index]);
    // Comes after set(), because isDark() has to answer for the new mode. With System it gives
    // what the computer's setting resolves to, so the server is sent light or dark and not the
    // mode itself.
    push(theme.isDark());
}

// A push without a session, or while another is running, is dropped and not queued. The local
// theme keeps its new mode, and the button drawn by refresh() remains the way to send the colour
// later.
void AppearanceTab::push(bool dark) {
    if (!signedIn(m_context) || m_context.model.isBusy(SettingsAction::terminalTheme))
        return;
    detach(
        [](QPointer<SettingsModel> model, bool dark) -> QCoro::Task<> {
            if (!model)
                co_return;
            QCoro::Task<std::optional<QString>> pushing = model->pushTerminalTheme(dark);
            // The returned failure isn't used here; refresh() reads it from the terminalTheme
            // action and draws the notice.
            co_await std::move(pushing);
        }(&m_context.model, dark),
        "push terminal theme");
}

// Works in two parts: the theme rows and the sentence about this computer are set on each call,
// then the terminal section is rebuilt only if its compare string differs.
void AppearanceTab::refresh() {
    const Theme& theme = Theme::current();
    const Theme::Mode modes[] = {Theme::Mode::Light, Theme::Mode::Dark, Theme::Mode::System};
    for (int i = 0; i < 3; ++i)
        m_rows[i]->set(theme.mode() == modes[i], true);
    // Asks systemIsDark() and not isDark(), because the sentence is about the computer's own
    // setting even while Light or Dark is picked here.
    m_systemLine->setText(
        QStringLiteral("“System” follows this computer as you change it, including the automatic "
                       "switch at sunset if you have that on. Right now this computer is set to ") +
        (theme.systemIsDark() ? QStringLiteral("dark") : QStringLiteral("light")) + u'.');

    const bool in = signedIn(m_context);
    const bool dark = theme.isDark();
    const std::optional<QString> stored = m_context.model.terminalThemeOnServer();
    const SettingsActionState& action = m_context.model.action(SettingsAction::terminalTheme);
    const std::optional<QString> note =
        AppearanceText::openWorkspacesNote(m_context.app.model.workspaces());
    // Signed in, not launching, dark, "auto" stored, idle, no failure and no note gives
    // "101|auto|0|". The "\x01" stands for no stored value, which keeps that case distinct from a
    // stored empty string. Whatever the section below comes to depend on has to be added here, or
    // it will show stale content.
    const QString key = QString::number(in) + QString::number(launching(m_context)) +
                        QString::number(dark) + u'|' + stored.value_or("\x01") + u'|' +
                        QString::number(action.busy) + action.failure.value_or(QString()) + u'|' +
                        note.value_or(QString());
    if (key == m_terminalKey)
        return;
    m_terminalKey = key;
    clear(m_terminal);
    auto* group = new SettingsGroup(
        QStringLiteral("Terminal colours for new workspaces"),
        QStringLiteral(
            "Varnu tells the agent which background to paint for when a workspace starts."));
    QWidget* stack = box(Spacing::l, group);
    QVBoxLayout* l = boxLayout(stack);
    if (!in) {
        l->addWidget(needsSession(m_context));
    } else if (!stored) {
        l->addWidget(
            new SettingsProse(QStringLiteral("Varnu hasn't told this computer which colours it has "
                                             "stored for you. Saving below sets "
                                             "it.")));
    } else {
        auto* fact = new SettingsFactRow(QStringLiteral("Varnu has"), *stored, false);
        fact->setObjectName(QStringLiteral("appearanceStored"));
        l->addWidget(fact);
        // "auto" gets its own explanation in place of the line about a differing colour, so at
        // most one of the two appears.
        if (*stored == u"auto")
            l->addWidget(new SettingsNotice(
                QStringLiteral("“auto” has no meaning on a machine with no screen: the agent "
                               "resolves it to dark. Saving a colour here replaces it with a real "
                               "one."),
                Tone::waiting));
        else if (AppearanceText::needsPush(stored, dark))
            l->addWidget(label(
                QStringLiteral("This computer is set to ") + AppearanceText::wanted(dark) + u'.',
                TypeScale::footnote, Role::TextMid));
    }
    // Drawn outside the session branches, so a failed push stays visible even if the session has
    // ended since.
    if (action.failure) {
        auto* failure =
            new SettingsNotice(AppearanceText::pushFailure(*action.failure), Tone::failed);
        failure->setObjectName(QStringLiteral("appearancePushError"));
        l->addWidget(failure);
    }
    if (in) {
        auto* button =
            new SettingsQuietButton(QStringLiteral("Use ") + AppearanceText::wanted(dark) +
                                        QStringLiteral(" for new workspaces"),
                                    [this] { push(Theme::current().isDark()); });
        button->setObjectName(QStringLiteral("appearancePush"));
        // The button stays visible but disabled when needsPush() says the stored colour already
        // serves. It receives the optional itself, so it also decides the case where nothing is
        // known to be stored.
        button->set(action.busy, AppearanceText::needsPush(stored, dark));
        if (action.busy)
            addRow(l, {button, new SettingsWorking(QStringLiteral("Saving…"))});
        else
            addRow(l, {button});
    }
    if (note)
        l->addWidget(new SettingsAside(*note));
    group->addWidget(stack);
    boxLayout(m_terminal)->addWidget(group);
}

// The danger zone.

DangerZoneTab::DangerZoneTab(SettingsPaneContext& context, QWidget* parent)
    : SettingsPane(context, parent) {
    setObjectName(QStringLiteral("dangerZoneTab"));
    m_content = box(Spacing::page);
    addWidget(m_content);
    // Account deletion depends on the session and the workspaces as well as on the action, so each
    // of these announcements runs follow(); its compare string keeps most of them from rebuilding
    // the page.
    connect(&context.app.model, &AppModel::changed, this, &DangerZoneTab::follow);
    connect(&context.app.model, &AppModel::phaseChanged, this, &DangerZoneTab::follow);
    connect(&context.model, &SettingsModel::changed, this, &DangerZoneTab::follow);
    follow();
}

// Chooses one of three pages: deletion finished, no session, or the full form. If nothing behind
// the page has changed, only the delete button is brought up to date, which keeps the focus in the
// confirmation field.
void DangerZoneTab::follow() {
    const AppModel& app = m_context.app.model;
    const SettingsActionState& action = m_context.model.action(SettingsAction::deleteAccount);
    const bool done = action.succeeded && !action.busy;
    const bool in = signedIn(m_context);
    // Signed in, idle, no failure, worktrees with the ids a and b and no team hint gives
    // "010|0||a|b|". Busy is part of it, so starting and ending a deletion each rebuild the page.
    QString key =
        QString::number(done) + QString::number(in) + QString::number(launching(m_context)) + u'|' +
        QString::number(action.busy) + u'|' +
        (m_context.model.deleteFailure() ? m_context.model.deleteFailure()->message : QString());
    const QList<Workspace> trees = DangerZoneText::worktrees(app.workspaces());
    for (const Workspace& w : trees)
        key += u'|' + w.id;
    key += u'|' + DangerZoneText::ownedTeamsHint(app.me()).value_or(QString());
    if (key == m_contentKey) {
        refresh();
        return;
    }
    m_contentKey = key;
    clear(m_content);
    // clear() has just deleted the field, and two of the pages below return without making
    // another, so the pointer must not keep its old value.
    m_typed = nullptr;
    QVBoxLayout* page = boxLayout(m_content);
    // Tested before the session, because a finished deletion also signs this computer out; the
    // other order would show the sign-in page instead of the farewell.
    if (done) {
        auto* finished = new SettingsGroup(QStringLiteral("Account deleted"), std::nullopt);
        finished->addWidget(
            new SettingsProse(QStringLiteral("Your account is gone and this computer has been "
                                             "signed out. You can close this window.")));
        finished->addWidget(new SettingsAside(QStringLiteral(
            "If you had a subscription, it has been cancelled — there is nothing else to do.")));
        page->addWidget(finished);
        return;
    }
    if (!in) {
        page->addWidget(needsSession(m_context));
        return;
    }
    // The navigation buttons capture this pointer, so the selection has to outlive the page.
    SettingsSelection* selection = &m_context.selection;
    auto* signpost =
        new SettingsGroup(QStringLiteral("Looking for the organisation?"), std::nullopt);
    signpost->addWidget(
        new SettingsProse(QStringLiteral("Leaving an organisation, and deleting one you own, are "
                                         "in Account. This pane deletes YOU.")));
    auto* openAccount = new SettingsQuietButton(
        QStringLiteral("Open Account"), [selection] { selection->select(SettingsTab::account); });
    openAccount->setObjectName(QStringLiteral("dangerOpenAccount"));
    QHBoxLayout* accountRow = row(Spacing::l);
    accountRow->addWidget(openAccount);
    accountRow->addStretch(1);
    signpost->addLayout(accountRow);
    page->addWidget(signpost);
    page->addWidget(new SettingsHairline);

    auto* consequences = new SettingsGroup(
        QStringLiteral("Delete your account"),
        QStringLiteral(
            "This is permanent. Varnu has no undo for it and support cannot reverse it."));
    QWidget* bullets = box(kBullets, consequences);
    // Top alignment keeps the dash beside the first line when the text wraps, and the stretch
    // factor gives the text the remaining width.
    auto bullet = [bullets](const QString& text) {
        QHBoxLayout* r = row(kBullets, Qt::AlignTop);
        r->addWidget(label(QStringLiteral("—"), TypeScale::footnote, Role::TextFaint), 0,
                     Qt::AlignTop);
        r->addWidget(new SettingsProse(text), 1);
        boxLayout(bullets)->addLayout(r);
    };
    bullet(
        QStringLiteral("Every workspace, agent, project and audit record belonging to an "
                       "organisation you alone own is deleted."));
    bullet(QStringLiteral(
        "Any subscription is cancelled. Time already paid for is lost, not refunded."));
    bullet(QStringLiteral(
        "You're removed from organisations that other people own. Their work stays."));
    bullet(DangerZoneText::worktreeBullet(trees.size()));
    if (!trees.isEmpty()) {
        QWidget* listed = box(Spacing::xxs, bullets);
        boxLayout(listed)->setContentsMargins(Spacing::xl, 0, 0, 0);
        // The lines drawn and the closing remark are decided separately: worktreeMore() gets the
        // full count, as the bullet above does, and may return nothing.
        for (const QString& line : DangerZoneText::worktreeLines(trees)) {
            auto* l = mono(line, Role::TextDim, listed);
            l->setObjectName(QStringLiteral("dangerWorktree"));
            boxLayout(listed)->addWidget(l);
        }
        if (const std::optional<QString> more = DangerZoneText::worktreeMore(trees.size()))
            boxLayout(listed)->addWidget(new SettingsAside(*more));
        boxLayout(bullets)->addWidget(listed);
    }
    consequences->addWidget(bullets);
    if (const std::optional<QString> hint = DangerZoneText::ownedTeamsHint(app.me())) {
        auto* owned = new SettingsNotice(*hint, Tone::waiting);
        owned->setObjectName(QStringLiteral("dangerOwned"));
        consequences->addWidget(owned);
    }
    page->addWidget(consequences);
    page->addWidget(new SettingsHairline);

    auto* confirmation = new SettingsGroup(QStringLiteral("Confirm"), std::nullopt);
    QWidget* stack = box(Spacing::l, confirmation);
    m_typed = new SettingsFieldRow(
        QStringLiteral("Type DELETE to confirm"), QStringLiteral("DELETE"), false,
        QStringLiteral(
            "Exactly that word, in capitals — it's the literal string the server checks."),
        stack);
    m_typed->setObjectName(QStringLiteral("dangerTyped"));
    // A rebuild makes a new, empty field, so the typed word is put back from m_typedText. This
    // happens before the connection below, so restoring it can't run the edit handler.
    m_typed->setText(m_typedText);
    // An edit changes no part of the compare string, so updating the button is enough and the
    // field under the cursor survives.
    connect(m_typed, &SettingsFieldRow::edited, this, [this](const QString& text) {
        m_typedText = text;
        refresh();
    });
    boxLayout(stack)->addWidget(m_typed);
    // A refused deletion is explained next to the button that caused it. The way to the Team tab
    // is offered only when the failure says that it would help.
    if (const auto& failure = m_context.model.deleteFailure()) {
        auto* notice = new SettingsNotice(failure->message, Tone::failed);
        notice->setObjectName(QStringLiteral("dangerFailure"));
        boxLayout(stack)->addWidget(notice);
        if (failure->teamPaneWouldHelp) {
            auto* openTeam = new SettingsQuietButton(
                QStringLiteral("Open Team"), [selection] { selection->select(SettingsTab::team); });
            openTeam->setObjectName(QStringLiteral("dangerOpenTeam"));
            addRow(boxLayout(stack), {openTeam});
        }
    }
    auto* remove = new SettingsDestructiveButton(
        QStringLiteral("Delete my account"), QStringLiteral("Deleting…"), [this] { confirm(); });
    // refresh() finds the button by this name, so the two strings have to stay the same.
    remove->setObjectName(QStringLiteral("dangerDelete"));
    addRow(boxLayout(stack), {remove});
    confirmation->addWidget(stack);
    page->addWidget(confirmation);
    // The new button has to be given its busy and enabled state at once; a word restored from
    // before the rebuild may already confirm.
    refresh();
}

// The button is looked up instead of kept as a member, so there is no pointer to go stale after
// clear(). On the finished and signed-out pages the search gives null and nothing is done.
void DangerZoneTab::refresh() {
    auto* remove = m_content->findChild<SettingsDestructiveButton*>(QStringLiteral("dangerDelete"));
    if (remove)
        remove->set(m_context.model.isBusy(SettingsAction::deleteAccount),
                    DangerZoneText::confirms(m_typedText));
}

// Reached from the delete button, which refresh() enables only when confirms() accepts the typed
// word. The alert is the second step, and nothing is sent before it is accepted.
void DangerZoneTab::confirm() {
    // A second press is ignored while m_alert is set, so alerts don't stack.
    if (m_alert)
        return;
    QPointer<SettingsModel> model(&m_context.model);
    m_alert = SettingsAlert::show(
        window(), QStringLiteral("Delete your Varnu account?"),
        DangerZoneText::alertMessage(m_context.app.model.workspaces()),
        QStringLiteral("Delete my account"),
        [model] {
            // Checked when the alert is accepted, not when it opens: the model may have gone or a
            // deletion may have begun in between, and a second request must not start.
            if (!model || model->isBusy(SettingsAction::deleteAccount))
                return;
            detach(
                [](QPointer<SettingsModel> model) -> QCoro::Task<> {
                    QCoro::Task<std::optional<SettingsModel::DeleteAccountFailure>> deleting =
                        model->deleteAccount();
                    // The failure isn't handled here; follow() reads it from deleteFailure() and
                    // rebuilds the page with the notice.
                    co_await std::move(deleting);
                }(model),
                "delete account");
        },
        {});
}

}  // namespace varnu
