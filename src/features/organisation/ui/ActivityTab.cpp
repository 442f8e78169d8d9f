/*
 * Shows who can use each agent, the requests waiting for a decision and the recent activity, and
 * keeps all of it in step with the activity model. Model signals lead to follow(), which loads
 * what the current organisation still needs and queues one refresh for the whole event loop turn.
 * The refresh compares what should be shown with what was last drawn, through a snapshot for the
 * access part and a text key for the recent part, and rebuilds only what differs. Buttons don't
 * change the display themselves: they start operations on the model, whose signals bring the
 * result back here.
 */
#include "features/organisation/ui/ActivityTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/HostFacts.h"
#include "features/hosts/ui/HostsConfirmationDialogs.h"
#include "features/hosts/ui/HostsDot.h"
#include "features/organisation/ActivityTexts.h"
#include "features/organisation/ui/ActivityEventList.h"
#include "features/organisation/ui/OrganisationViews.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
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

constexpr int kLines = 3;
constexpr int kButtons = 8;

QString nameOf(const AgentHost& host) {
    return ActivityModel::displayName(host);
}

// A small outlined label: the you-are chip.
class ActivityChip : public ThemedLabel {
public:
    ActivityChip(const QString& text, Role tint, bool mono, QWidget* parent)
        : ThemedLabel(text,
                      mono ? VarnuFont::monospace(TypeScale::caption)
                           : VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                      tint, parent) {
        setTextFormat(Qt::PlainText);
        setContentsMargins(Spacing::s, Spacing::xxs, Spacing::s, Spacing::xxs);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The outline's painter is ended before the base class paints, since a widget can have only
    // one active painter at a time.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = effectiveColor();
        c.setAlphaF(0.45);
        p.setPen(QPen(c, 1));
        // A pen one pixel wide is centred on its path, so the half pixel inset keeps the line
        // whole and inside: a chip 40 wide is outlined from 0.5 to 39.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.end();
        ThemedLabel::paintEvent(event);
    }
};

// One run of text, wrapping at full height.
ThemedLabel* runs(QWidget* parent, std::initializer_list<QString> parts) {
    QString text;
    for (const QString& part : parts)
        text += part;
    auto* label = OrganisationViews::label(text, TypeScale::caption, Role::TextDim,
                                           VarnuFont::Face::Regular, parent);
    label->setWordWrap(true);
    return label;
}
}  // namespace

ActivityTab::ActivityTab(SettingsPaneContext& context, ActivityModel& model, QWidget* parent)
    : SettingsPane(context, parent), m_model(model) {
    setObjectName(QStringLiteral("activityTab"));
    m_signedIn = box(Spacing::page);
    addWidget(m_signedIn);
    m_access = box(0, m_signedIn);
    m_access->setObjectName(QStringLiteral("activityAccess"));
    boxLayout(m_signedIn)->addWidget(m_access);
    boxLayout(m_signedIn)->addWidget(new SettingsHairline);

    auto* recent = new SettingsGroup(QStringLiteral("Recent activity"), std::nullopt);
    // The list sits between two places that refreshRecent() empties and fills again. It is outside
    // both, so rebuilding the header or the button below doesn't touch it.
    m_recentTop = box(Spacing::l, recent);
    recent->addWidget(m_recentTop);
    m_events = new ActivityEventList(recent);
    recent->addWidget(m_events);
    m_recentAfter = box(Spacing::l, recent);
    recent->addWidget(m_recentAfter);
    boxLayout(m_signedIn)->addWidget(recent);

    AppModel& app = context.app.model;
    connect(&app, &AppModel::changed, this, &ActivityTab::follow);
    connect(&app, &AppModel::phaseChanged, this, &ActivityTab::follow);
    connect(&m_model, &ActivityModel::changed, this, &ActivityTab::follow);
    // Only this signal marks the event rows as stale; the others refresh the rest and leave the
    // rows alone.
    connect(&m_model, &ActivityModel::auditChanged, this, [this] { refreshLater(true); });
    // What the model held was the old organisation's: this one's is asked for when shown,
    // even if the tab never saw the one in between.
    connect(&m_model, &ActivityModel::accountChanged, this, [this] {
        // Null keys mean that nothing was asked for yet, so load() asks again even if the new
        // organisation has the same hosts as the old one.
        m_accessHostsKey = QString();
        m_auditKey = QString();
        load();
    });
    // Marked stale so that the first refresh fills the list from whatever the model already holds.
    // The direct refresh() draws at once and takes the place of the one follow() may have queued.
    m_eventsStale = true;
    follow();
    refresh();
}

void ActivityTab::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    // Approving or denying asks first, over this window.
    if (!m_dialogs)
        m_dialogs = new HostsConfirmationDialogs(m_model.agents(), window(), this);
    // Time has passed while the tab was hidden, so the relative times are brought up to date.
    m_events->setNow(m_context.app.clock.now());
    // Calls to load() made while the tab was hidden returned without asking, so this one catches
    // up.
    load();
}

// Asks the model for what the current organisation needs, once per key, and only while the tab is
// visible and someone is signed in. Each key is stored before its load starts, so signals sent
// during the load, which come back here through follow(), don't start it again.
void ActivityTab::load() {
    if (!signedIn(m_context) || !isVisible())
        return;
    const QString hosts = m_model.accessHostIds().join(u',');
    // QString treats null and empty as equal, so an organisation without hosts would look already
    // asked for. The null check forces the first load; the key then becomes empty but not null,
    // and the next call with no hosts does nothing.
    if (hosts != m_accessHostsKey || m_accessHostsKey.isNull()) {
        m_accessHostsKey = hosts.isNull() ? QStringLiteral("") : hosts;
        detach(m_model.loadAccess(false), "activity access");
    }
    // Without an account id the key is "-" and not empty, because an empty text would equal the
    // null key and the first load would be skipped.
    const QString audit = m_model.accountId().value_or(QStringLiteral("-"));
    if (audit != m_auditKey) {
        m_auditKey = audit;
        detach(m_model.loadAudit(false), "activity audit");
    }
}

void ActivityTab::follow() {
    // Without a session nothing is loaded or queued; the content is only hidden.
    if (!followSession(signedIn(m_context))) {
        m_signedIn->hide();
        return;
    }
    m_signedIn->show();
    load();
    refreshLater(false);
}

void ActivityTab::refreshLater(bool events) {
    // The mark is added to and never cleared here, so a plain request can't cancel an earlier one
    // for events. Three signals in one turn, with only the second about events, give a single
    // refresh that includes the events.
    m_eventsStale = m_eventsStale || events;
    if (m_refreshQueued)
        return;
    // The tab is the context of the queued call, so Qt drops the call if the tab is deleted first.
    m_refreshQueued = true;
    // A refresh made meanwhile (the first, as the tab is built) leaves nothing for this one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshQueued)
                refresh();
        },
        Qt::QueuedConnection);
}

void ActivityTab::refresh() {
    m_refreshQueued = false;
    // The mark is cleared before the rows are filled, so one set during the filling stays for the
    // next refresh.
    if (std::exchange(m_eventsStale, false))
        refreshEvents();
    if (signedIn(m_context)) {
        updateAccess();
        // refreshEvents() ends with this call too; the second run finds its key unchanged and
        // returns.
        refreshRecent();
    }
}

// Collects everything the access part draws, so that updateAccess() can find changes by
// comparison. Whatever a row or notice newly shows must be added here as well, or a change in it
// won't be redrawn. The lists run in parallel: the same index in the three pending lists means one
// request, and in the host lists one machine.
ActivityTab::AccessShown ActivityTab::accessShown() const {
    AccessShown shown;
    shown.manages = m_model.canManage();
    shown.refreshing = m_model.accessAsked() && !m_model.accessSettled();
    shown.knowsMe = m_context.app.model.me().has_value();
    shown.notice = m_model.agents().notice();
    if (shown.notice)
        shown.notice->id = QUuid();  // a new notice with the same words draws the same
    for (const ActivityModel::PendingRequest& request : m_model.pendingRequests()) {
        shown.pendingHosts.append(request.host);
        shown.pendingRows.append(request.row);
        shown.deciding.append(m_model.isDeciding(request));
    }
    // The count of requests still being read matters only until the first row arrives or the
    // reading settles; otherwise it keeps its default.
    if (shown.pendingRows.isEmpty() && !m_model.accessSettled())
        shown.readingRequests = m_model.declaredPending();
    shown.hosts = m_model.accessHosts();
    const QDateTime now = m_context.app.clock.now();
    for (const AgentHost& host : std::as_const(shown.hosts)) {
        // The words are compared rather than the time, so a row is made again only when the
        // passing of time changes what its tooltip says.
        shown.statusHelp.append(ActivityTexts::statusHelp(host, now));
        const std::optional<HostsModel::UsersState> state = m_model.mappings(host);
        // Three cases in one value: none while the mappings are unread, "loaded" when they are
        // there, and the failure's own text when reading failed. mappingLines() tells the same
        // cases apart.
        if (!state || !state->loaded)
            shown.mappingStates.append(std::nullopt);
        else
            shown.mappingStates.append(state->failure.value_or(QStringLiteral("loaded")));
        shown.mappings.append(m_model.visibleMappings(host));
    }
    return shown;
}

// Compares the new snapshot with the last one and redraws the smallest part that covers the
// difference: nothing, one place of the frame, or single machine rows.
void ActivityTab::updateAccess() {
    AccessShown shown = accessShown();
    if (m_accessShown == shown)
        return;
    // The group's heading text depends on whether the person manages the organisation, so a change
    // there rebuilds the whole frame, as does the first call.
    const bool fresh = !m_accessShown || m_accessShown->manages != shown.manages;
    const AccessShown before = fresh ? AccessShown{} : *m_accessShown;
    // Stored before anything is filled, because fillPending() reads the count of requests being
    // read from it. The old snapshot has to be copied out first.
    m_accessShown = std::move(shown);
    const AccessShown& now = *m_accessShown;
    if (fresh)
        buildAccessFrame(now.manages);
    m_refreshAccess->set(now.refreshing, true);
    if (fresh || before.notice != now.notice)
        fillOutcome();
    if (fresh || before.pendingHosts != now.pendingHosts || before.pendingRows != now.pendingRows ||
        before.deciding != now.deciding || before.readingRequests != now.readingRequests)
        fillPending();
    // Single rows can be replaced only while a register exists and holds the same ids in the same
    // order. After an empty list there is no register, so this is false.
    const bool sameMachines =
        !fresh && m_register && before.hosts.size() == now.hosts.size() &&
        std::equal(before.hosts.cbegin(), before.hosts.cend(), now.hosts.cbegin(),
                   [](const AgentHost& a, const AgentHost& b) { return a.id == b.id; });
    if (!sameMachines) {
        // Unequal machines reach the first two tests; with no machines before or after, only
        // learning who the person is matters, as that changes the text shown for an empty list.
        if (fresh || before.hosts != now.hosts || before.knowsMe != now.knowsMe)
            fillHosts();
        return;
    }
    // The same machines in the same order: only the rows whose words changed are made again.
    QVBoxLayout* rows = boxLayout(m_register);
    for (qsizetype i = 0; i < now.hosts.size(); ++i) {
        if (before.hosts[i] == now.hosts[i] && before.statusHelp[i] == now.statusHelp[i] &&
            before.mappingStates[i] == now.mappingStates[i] &&
            before.mappings[i] == now.mappings[i])
            continue;
        // Hairlines take the odd places of the layout, so machine i is at 2 * i: the third machine
        // (i = 2) is item 4.
        QWidget* old = rows->itemAt(int(i) * 2)->widget();
        QWidget* row = hostRow(now.hosts[i], m_register);
        // replaceWidget() hands back the old layout item, which the caller must delete, and leaves
        // the old widget alive, so that is deleted separately.
        delete rows->replaceWidget(old, row);
        delete old;
        // A child added to a parent already on screen stays hidden until it is shown.
        row->show();
    }
}

// Empties the access part and makes its heading, refresh button and three empty places. The member
// pointers to the old ones are all set again here, and updateAccess() must fill the places
// afterwards.
void ActivityTab::buildAccessFrame(bool manages) {
    clear(m_access);
    auto* group = new SettingsGroup(
        QStringLiteral("Agent access"),
        manages
            ? QStringLiteral("Every agent connected to this organisation, and the UNIX user each "
                             "person's commands run as on it. Mappings are managed on the agent "
                             "itself, from its detail view.")
            : QStringLiteral(
                  "The agents you can use, and the UNIX user your commands run as on each."));
    boxLayout(m_access)->addWidget(group);
    QWidget* content = box(Spacing::l, group);
    group->addWidget(content);
    QVBoxLayout* stack = boxLayout(content);

    QHBoxLayout* top = row(0);
    top->addStretch(1);
    // The pointer turns null if the model is deleted, so a late click does nothing.
    QPointer<ActivityModel> model(&m_model);
    m_refreshAccess = new SettingsQuietButton(
        QStringLiteral("Refresh"),
        [model] {
            if (model)
                detach(model->loadAccess(true), "activity access");
        },
        content);
    m_refreshAccess->setObjectName(QStringLiteral("activityRefreshAccess"));
    top->addWidget(m_refreshAccess);
    stack->addLayout(top);

    // The outcome of the last decision, who waits, the machines: each a place of its own,
    // filled again alone, and out of the stack (with its spacing) while it has nothing.
    m_outcome = box(0, content);
    m_pending = box(0, content);
    m_hosts = box(0, content);
    // The old register went with the old frame; fillHosts() sets this again if there are machines.
    m_register = nullptr;
    for (QWidget* place : {m_outcome, m_pending, m_hosts})
        stack->addWidget(place);
    // Shown whole, at once: left to the layout, the group shows on the next turn and what
    // was added to it after, a turn later still, so a frame could draw it empty.
    group->show();
}

void ActivityTab::fillOutcome() {
    clear(m_outcome);
    const std::optional<HostsNotice>& notice = m_model.agents().notice();
    m_outcome->setVisible(notice.has_value());
    if (!notice)
        return;
    QWidget* shown = nullptr;
    switch (notice->tone) {
        case Tone::failed:
            // Only a failure shows its detail, on a line of its own under the text.
            shown = new SettingsNotice(
                notice->detail ? notice->text + u'\n' + *notice->detail : notice->text,
                Tone::failed, m_outcome);
            break;
        case Tone::waiting:
            shown = new SettingsNotice(notice->text, Tone::waiting, m_outcome);
            break;
        case Tone::done:
        case Tone::quiet:
            shown = new SettingsProse(notice->text, m_outcome);
            break;
    }
    shown->setObjectName(QStringLiteral("activityOutcome"));
    boxLayout(m_outcome)->addWidget(shown);
    shown->show();
}

void ActivityTab::fillPending() {
    clear(m_pending);
    QWidget* shown = nullptr;
    // The requests are read from the model again because their rows need the whole request, which
    // the buttons pass on; the snapshot holds only its parts.
    const QList<ActivityModel::PendingRequest> pending = m_model.pendingRequests();
    if (!pending.isEmpty()) {
        QWidget* queue = box(Spacing::m, m_pending);
        queue->setObjectName(QStringLiteral("activityPending"));
        boxLayout(queue)->addWidget(label(ActivityTexts::waitingHeader(pending.size()),
                                          TypeScale::footnote, Role::Warning,
                                          VarnuFont::Face::Regular));
        QWidget* rows = box(0, queue);
        for (qsizetype i = 0; i < pending.size(); ++i) {
            boxLayout(rows)->addWidget(pendingRow(pending[i], rows));
            // A hairline goes between rows and not after the last, so three requests get two.
            if (i + 1 < pending.size())
                boxLayout(rows)->addWidget(new SettingsHairline);
        }
        boxLayout(queue)->addWidget(rows);
        shown = queue;
    } else if (m_accessShown->readingRequests > 0) {
        shown = new SettingsWorking(ActivityTexts::readingRequests(m_accessShown->readingRequests),
                                    m_pending);
    }
    m_pending->setVisible(shown != nullptr);
    if (!shown)
        return;
    boxLayout(m_pending)->addWidget(shown);
    shown->show();
}

void ActivityTab::fillHosts() {
    clear(m_hosts);
    m_register = nullptr;
    QWidget* shown = nullptr;
    const QList<AgentHost> hosts = m_model.accessHosts();
    if (hosts.isEmpty()) {
        // Until the person is known, an empty list may only mean that nothing has been read yet,
        // so it is not presented as having no agents.
        if (!m_context.app.model.me())
            shown = new SettingsWorking(QStringLiteral("Reading your agents…"), m_hosts);
        else
            shown = new SettingsProse(
                QStringLiteral("No agents connected yet. Connect one from the main window to give "
                               "this organisation a machine to work on."),
                m_hosts);
    } else {
        // Holds nothing but rows with a hairline between each two, which updateAccess() relies on
        // to find a row by its index.
        m_register = box(0, m_hosts);
        m_register->setObjectName(QStringLiteral("activityHosts"));
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            boxLayout(m_register)->addWidget(hostRow(hosts[i], m_register));
            if (i + 1 < hosts.size())
                boxLayout(m_register)->addWidget(new SettingsHairline);
        }
        shown = m_register;
    }
    boxLayout(m_hosts)->addWidget(shown);
    shown->show();
}

QWidget* ActivityTab::pendingRow(const ActivityModel::PendingRequest& request, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("activityRequest"));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, Spacing::m, 0, Spacing::m);
    line->setSpacing(Spacing::l);
    line->setAlignment(Qt::AlignTop);
    QWidget* texts = box(kLines, w);
    const AgentUserRow& person = request.row;
    boxLayout(texts)->addWidget(label(person.displayName ? *person.displayName : person.email,
                                      TypeScale::body, Role::Text));
    boxLayout(texts)->addWidget(
        runs(texts, {QStringLiteral("wants to use "), nameOf(request.host), QStringLiteral(" as "),
                     person.unixUsername,
                     QStringLiteral(" (uid ") + QString::number(person.unixUid) +
                         QStringLiteral(") — proved by running the join as that UNIX user")}));
    // The email is already the heading when there is no display name, so it gets a line of its own
    // only beside one.
    if (person.displayName)
        boxLayout(texts)->addWidget(mono(person.email, Role::TextFaint, texts));
    // Either sign is enough: an account with another name but uid 0 gets the warning too.
    if (person.unixUid == 0 || person.unixUsername == u"root") {
        auto* root =
            label(QStringLiteral("That UNIX user is root. Everything they open on this agent "
                                 "runs as root and writes root-owned files."),
                  TypeScale::caption, Role::Warning, VarnuFont::Face::Regular, texts);
        root->setWordWrap(true);
        boxLayout(texts)->addWidget(root);
    }
    line->addWidget(texts, 1);
    QHBoxLayout* buttons = row(kButtons);
    QPointer<ActivityModel> model(&m_model);
    // The button keeps a copy of the request, so it doesn't depend on the list this row was built
    // from.
    auto* deny = new SettingsQuietButton(
        QStringLiteral("Deny"),
        [model, request] {
            if (model)
                detach(model->agents().deny(request.row, request.host), "deny access");
        },
        w);
    deny->setObjectName(QStringLiteral("activityDeny"));
    auto* approve = new SettingsInkButton(
        QStringLiteral("Approve"), QStringLiteral("Approving…"),
        [model, request] {
            if (model)
                detach(model->agents().approve(request.row, request.host), "approve access");
        },
        w);
    approve->setObjectName(QStringLiteral("activityApprove"));
    // Both buttons turn busy together, whichever was pressed. The flag is part of the snapshot, so
    // the row is made again when the decision starts and when it ends.
    const bool deciding = m_model.isDeciding(request);
    deny->set(deciding, true);
    approve->set(deciding, true);
    buttons->addWidget(deny);
    buttons->addWidget(approve);
    line->addLayout(buttons);
    return w;
}

QWidget* ActivityTab::hostRow(const AgentHost& host, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("activityHost"));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, Spacing::m, 0, Spacing::m);
    line->setSpacing(Spacing::l);
    line->setAlignment(Qt::AlignTop);
    QWidget* texts = box(kLines, w);
    auto* head = new QWidget(texts);
    auto* headRow = BareBox::rowOf(head, kButtons);
    // The dot's colour function is kept beyond this call, when the host passed in may be gone, so
    // it holds a copy of its own.
    const AgentHost copy = host;
    headRow->addWidget(HostsDot::statusDot(
        [copy](const Palette& p) { return HostFacts::statusColor(copy, p); }, head));
    headRow->addWidget(
        label(nameOf(host), TypeScale::body, Role::Text, VarnuFont::Face::Regular, head));
    // An online machine has only its dot; any other status is also written out, in the warning
    // colour while enrolling.
    if (host.status != u"online")
        headRow->addWidget(label(host.status, TypeScale::caption,
                                 host.status == u"enrolling" ? Role::Warning : Role::TextDim,
                                 VarnuFont::Face::Regular, head));
    headRow->addStretch(1);
    // Worked out for the present moment; the row is replaced when a later refresh finds that these
    // words have changed.
    head->setToolTip(ActivityTexts::statusHelp(host, m_context.app.clock.now()));
    boxLayout(texts)->addWidget(head);
    boxLayout(texts)->addWidget(mappingLines(host, texts));
    line->addWidget(texts, 1);

    // Who the person is on it.
    const QString machine = nameOf(host);
    ActivityChip* chip = nullptr;
    // Three cases: no mapping at all, an active one, and one with any other status. The last shows
    // the UNIX name like an active one, but in the warning colour and with its status in the
    // tooltip.
    if (!host.youAre) {
        chip = new ActivityChip(QStringLiteral("no access"), Role::Warning, false, w);
        chip->setToolTip(QStringLiteral("You have no UNIX mapping on ") + machine +
                         QStringLiteral(", so you can't start anything on it."));
    } else if (host.youAre->status == u"active") {
        chip = new ActivityChip(host.youAre->username, Role::TextMid, true, w);
        chip->setToolTip(QStringLiteral("Your commands on ") + machine +
                         QStringLiteral(" run as ") + host.youAre->username +
                         QStringLiteral(" (uid ") + QString::number(host.youAre->uid) +
                         QStringLiteral(")."));
    } else {
        chip = new ActivityChip(host.youAre->username, Role::Warning, true, w);
        chip->setToolTip(
            QStringLiteral("Your mapping on ") + machine + QStringLiteral(" is ") +
            host.youAre->status +
            QStringLiteral(": nothing you start here will run until an admin approves it."));
    }
    chip->setObjectName(QStringLiteral("activityYouAre"));
    line->addWidget(chip, 0, Qt::AlignTop);
    return w;
}

// Says who can use the machine, or the one reason why that can't be listed. The first case that
// fits wins, so the order matters: ownership, then still reading, then failure, then an empty
// list.
QWidget* ActivityTab::mappingLines(const AgentHost& host, QWidget* parent) {
    QWidget* lines = box(0, parent);
    auto say = [&](const QString& text, Role role) {
        auto* l = label(text, TypeScale::caption, role, VarnuFont::Face::Regular, lines);
        l->setWordWrap(true);
        boxLayout(lines)->addWidget(l);
    };
    // An unset owner flag counts as owned, so only a clear no hides the mappings.
    if (!host.isOwner.value_or(true)) {
        say(QStringLiteral(
                "Belongs to another organisation. You can use it; who else can is managed "
                "there."),
            Role::TextDim);
        return lines;
    }
    const std::optional<HostsModel::UsersState> state = m_model.mappings(host);
    // Checked before the list itself, so that mappings not yet read don't appear as nobody being
    // mapped.
    if (!state || !state->loaded) {
        say(QStringLiteral("Reading who can use it…"), Role::TextFaint);
        return lines;
    }
    if (state->failure) {
        say(QStringLiteral("Couldn't read the people on this agent — ") + *state->failure,
            Role::Warning);
        return lines;
    }
    const QList<AgentUserRow> visible = m_model.visibleMappings(host);
    if (visible.isEmpty()) {
        // An empty list reads differently for a person without access, who is told what they need,
        // than for one who has a mapping of their own.
        if (!host.youAre)
            say(QStringLiteral(
                    "No mapping — you can't start a workspace here until an admin maps you "
                    "to a UNIX user."),
                Role::Warning);
        else
            say(QStringLiteral("Nobody is mapped on this agent yet."), Role::TextDim);
        return lines;
    }
    for (const AgentUserRow& row : visible) {
        // Gives, for instance, "Ana → ana (1001)", with " · pending" added when that is the
        // status. The email stands in for a missing display name.
        QString text = (row.displayName ? *row.displayName : row.email) + QStringLiteral(" → ") +
                       row.unixUsername + QStringLiteral(" (") + QString::number(row.unixUid) +
                       u')';
        if (row.status != u"active")
            text += QStringLiteral(" · ") + row.status;
        say(text, row.status != u"active" ? Role::Warning : Role::TextMid);
    }
    return lines;
}

// Rebuilds what stands above and below the event list, for each state of the audit load. The rows
// themselves come from refreshEvents(); here the list is only shown or hidden.
void ActivityTab::refreshRecent() {
    const SettingsLoad<ActivityModel::AuditPage>& audit = m_model.audit();
    // Made again only when what they show changed.
    const QString key = QString::number(int(audit.state())) + u'|' + audit.failure() + u'|' +
                        QString::number(m_model.readableEvents().size()) + u'|' +
                        QString::number(m_model.unlistedCount()) + u'|' +
                        m_model.moreFailure().value_or(QString()) + u'|' +
                        QString::number(m_model.loadingMore()) +
                        QString::number(m_model.canLoadMore());
    // The key holds counts and not the events, which is enough because the header shows only
    // numbers. A newly used value must join the key, or its changes won't appear.
    if (key == m_recentKey)
        return;
    m_recentKey = key;
    // Both places are emptied before any of the early returns below, so a load button or an error
    // from an earlier state never stays behind.
    clear(m_recentTop);
    clear(m_recentAfter);
    QPointer<ActivityModel> model(&m_model);
    // Shared by the refresh button and the failure message, so both start the same load.
    auto reload = [model] {
        if (model)
            detach(model->loadAudit(true), "activity audit");
    };
    QHBoxLayout* header = row(0, Qt::AlignBaseline);
    if (audit.isLoaded()) {
        auto* count =
            new SettingsAside(ActivityTexts::countLine(qsizetype(m_model.readableEvents().size()),
                                                       m_model.unlistedCount()),
                              m_recentTop);
        count->setObjectName(QStringLiteral("activityCount"));
        count->setToolTip(
            m_model.unlistedCount() < 1
                ? QStringLiteral("Everything Varnu recorded here can be said in a sentence.")
                : QStringLiteral("Varnu only lists what it can say in a sentence. The rest — token "
                                 "registrations, cleanup passes, platform bookkeeping — is counted "
                                 "here and kept in the full trail."));
        header->addWidget(count, 1);
    } else {
        // Without a count the stretch takes its place and keeps the button at the trailing edge.
        header->addStretch(1);
    }
    m_refreshAudit = new SettingsQuietButton(QStringLiteral("Refresh"), reload, m_recentTop);
    m_refreshAudit->setObjectName(QStringLiteral("activityRefreshAudit"));
    m_refreshAudit->set(audit.isLoading(), true);
    header->addWidget(m_refreshAudit);
    boxLayout(m_recentTop)->addLayout(header);

    // Set before the states are told apart, so each return below leaves the list hidden unless it
    // has loaded rows to show.
    m_events->setVisible(audit.isLoaded() && !m_model.readableEvents().empty());
    // Idle means that nothing was asked for yet, as before the tab is first shown; it reads as
    // loading, since load() asks once the tab is visible.
    if (audit.isIdle() || audit.isLoading()) {
        boxLayout(m_recentTop)
            ->addWidget(
                new SettingsWorking(QStringLiteral("Reading what has happened…"), m_recentTop));
        return;
    }
    if (audit.isFailed()) {
        boxLayout(m_recentTop)
            ->addWidget(new SettingsLoadFailure(audit.failure(), reload, m_recentTop));
        return;
    }
    if (m_model.readableEvents().empty()) {
        boxLayout(m_recentTop)
            ->addWidget(new SettingsProse(
                m_model.unlistedCount() < 1
                    ? QStringLiteral("Nothing has happened on this account yet.")
                    : QStringLiteral(
                          "Nothing that can be put into a sentence has happened here yet."),
                m_recentTop));
        return;
    }
    // A failure to load older events leaves the loaded ones in place, so it is told under them and
    // doesn't replace the list.
    if (m_model.moreFailure()) {
        auto* failure = new SettingsNotice(*m_model.moreFailure(), Tone::failed, m_recentAfter);
        failure->setObjectName(QStringLiteral("activityMoreFailure"));
        boxLayout(m_recentAfter)->addWidget(failure);
    }
    if (m_model.canLoadMore()) {
        auto* more = new SettingsQuietButton(
            QStringLiteral("Load older"),
            [model] {
                if (model)
                    detach(model->loadMore(), "activity older");
            },
            m_recentAfter);
        more->setObjectName(QStringLiteral("activityLoadOlder"));
        // While older events load the button stays in place and shows as busy; the loading flag is
        // part of the key, so it is rebuilt when that ends.
        more->set(m_model.loadingMore(), true);
        QHBoxLayout* moreRow = row(0);
        moreRow->addWidget(more);
        moreRow->addStretch(1);
        boxLayout(m_recentAfter)->addLayout(moreRow);
    }
}

// Puts all readable events into words again, which is why it runs only when the rows are marked
// stale and not at each refresh.
void ActivityTab::refreshEvents() {
    std::vector<ActivityRow> rows;
    rows.reserve(m_model.readableEvents().size());
    for (const AuditEvent& e : m_model.readableEvents())
        rows.push_back(ActivityRow::of(e, m_model.actorName(e)));
    // The time is set before the rows, so new rows are never paired with an old time.
    m_events->setNow(m_context.app.clock.now());
    m_events->setRows(std::move(rows));
    refreshRecent();
}

}  // namespace varnu
