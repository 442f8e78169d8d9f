/*
 * Shows one host as a scrolling column of sections made from the store's current record. Store
 * signals end in storeChanged, which gathers a burst of changes behind one zero-delay timer; when
 * it fires, either the people section is refreshed in place or rebuild swaps the whole page,
 * carrying over scroll position and keyboard focus. Sections reach back into the view through the
 * callbacks of a HostPageContext, which open one sheet at a time. Showing the view starts two
 * coroutines, one loading and one polling, and both stop once their visit ticket is no longer
 * current.
 */
#include "features/hosts/ui/HostDetailView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BareBox.h"
#include "design/ui/SheetHost.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/HostFacts.h"
#include "features/hosts/HostPageTexts.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/HostsTime.h"
#include "features/hosts/PeopleRights.h"
#include "features/hosts/ui/HostBrowseRootsSheet.h"
#include "features/hosts/ui/HostDetailSections.h"
#include "features/hosts/ui/HostEnrolSheet.h"
#include "features/hosts/ui/HostPageContext.h"
#include "features/hosts/ui/HostRenameSheet.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsDot.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/hosts/ui/HostsSection.h"
#include "features/hosts/ui/HostsText.h"
#include "platform/Clock.h"
#include "state/NavigationData.h"

namespace varnu {

namespace {
// The sections fill the page's width up to a line length that still reads as one column.
constexpr int kMaxWidth = 1200;

using HostsText::label;
using HostsText::mono;

// Restores the keyboard focus to the control of the same name after a rebuild.
struct FocusMemory {
    // Object name of the focused widget or of its nearest named ancestor; empty when the focus was
    // outside the page.
    QString name;
    // Position among the focusable widgets sharing that name, counted from 0; -1 when the named
    // widget takes no focus itself.
    int occurrence = -1;
    // Caret position, or -1 when the focused widget was not a line edit.
    int cursor = -1;
};

// Both the old and the new page are searched with this same filter, so an index taken in one list
// can be looked up in the other.
QList<QWidget*> named(QWidget* root, const QString& name) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->focusPolicy() != Qt::NoFocus)
            out << w;
    return out;
}
}  // namespace

HostDetailView::HostDetailView(HostsModel& model, Clock& clock, QString hostId, QWidget* parent)
    : QWidget(parent),
      m_model(&model),
      m_clock(clock),
      m_hostId(std::move(hostId)),
      m_people(std::make_shared<PeopleDraft>()) {
    setObjectName(QStringLiteral("hostDetailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("hostDetailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page is laid out to the viewport's width, as there is no horizontal bar to reach
    // anything wider.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unfilled, like the page set into it later, so that the glow drawn in paintEvent shows
    // through.
    m_scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(m_scroll);
    layout->addWidget(m_scroll);
    // The baseline for the first busyChanged: without it, tasks already running now would count as
    // newly started.
    m_busySeen = model.busy();
    // These two handlers only leave a flag for the changed signal that follows. A field without
    // such a handler leaves it false, and storeChanged then asks for the whole page.
    connect(&model, &HostsModel::usersChanged, this, [this] { m_peopleField = true; });
    connect(&model, &HostsModel::busyChanged, this, [this] { m_peopleField = busyOnlyOfPeople(); });
    // Announced after each field's own signal.
    connect(&model, &HostsModel::changed, this, &HostDetailView::storeChanged);
    rebuild();
    // A theme change concerns all sections, so it asks for the whole page and cannot end as a
    // refresh of the people alone.
    followTheme(this, [this] { scheduleRebuild(); });
}

// Cancelling makes the outstanding tickets stale. The sheet pointer is guarded, so it is null if
// the sheet has already gone, and deleting null does nothing.
HostDetailView::~HostDetailView() {
    m_visits.cancel();
    delete m_sheet;
}

QWidget* HostDetailView::sheet() const {
    return m_sheet ? m_sheet->card() : nullptr;
}

// The flag is set before storeChanged looks at the timer, so a people-only refresh already waiting
// is turned into a full rebuild.
void HostDetailView::scheduleRebuild() {
    m_wholePending = true;
    storeChanged();
}

void HostDetailView::storeChanged() {
    // Reading the flag also resets it, so each change has to claim anew that it is about people.
    // m_wholePending, in contrast, stays set until the timer fires: a people change followed by
    // another kind of change gives one full rebuild.
    if (!std::exchange(m_peopleField, false))
        m_wholePending = true;
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Runs once control is back in the event loop, after the signals of the current call. With the
    // view as context, the timer does nothing if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change announced during the rebuild schedules another pass
        // instead of being lost.
        m_rebuildPending = false;
        // The in-place refresh is tried only when nobody asked for the whole page, and its failure
        // falls back to a rebuild.
        if (std::exchange(m_wholePending, false) || !refreshPeople())
            rebuild();
    });
}

// Compares the busy set with the one last seen and wants every task that came or went to be about
// people. From {leave} to {leave, userAdd} is true, as leave is in both; from there to {userAdd}
// is false, as leave has ended. The task's host is not considered, so a leave starting on another
// host also gives false.
bool HostDetailView::busyOnlyOfPeople() {
    const auto ofPeople = [](const HostsTask& task) {
        switch (task.kind) {
            case HostsTask::Kind::users:
            case HostsTask::Kind::candidates:
            case HostsTask::Kind::userStatus:
            case HostsTask::Kind::userRemove:
            case HostsTask::Kind::userAdd:
            case HostsTask::Kind::invites:
            case HostsTask::Kind::inviteSend:
            case HostsTask::Kind::inviteWithdraw:
                return true;
            default:
                return false;
        }
    };
    QSet<HostsTask> now = m_model ? m_model->busy() : QSet<HostsTask>();
    bool people = true;
    for (const HostsTask& task : std::as_const(now))
        people = people && (m_busySeen.contains(task) || ofPeople(task));
    for (const HostsTask& task : std::as_const(m_busySeen))
        people = people && (now.contains(task) || ofPeople(task));
    // Stored whatever the answer, so the next signal is judged only by what changed since this
    // one.
    m_busySeen = std::move(now);
    return people;
}

// Answers false when the section is gone or the host is no longer listed; the caller then
// rebuilds, which is how the page comes to say that the agent is gone.
bool HostDetailView::refreshPeople() {
    if (!m_model || !m_peopleSection)
        return false;
    const std::optional<AgentHost> host = m_model->host(m_hostId);
    return host && HostAgentUsersSection::refresh(m_peopleSection, context(*host));
}

void HostDetailView::rebuild() {
    if (!m_model)
        return;
    // A menu open on the page (the person picker) would close under the person: rebuild
    // once it has gone.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // Only a menu whose parents lead up to this page postpones the rebuild; one opened
        // elsewhere does not hold it back.
        for (QWidget* w = menu->parentWidget(); w; w = w->parentWidget())
            if (w == m_content) {
                // Several attempts while the menu is open each add a connection, but
                // scheduleRebuild folds them into a single rebuild after it hides.
                connect(menu, &QMenu::aboutToHide, this, &HostDetailView::scheduleRebuild,
                        Qt::SingleShotConnection);
                return;
            }
    }
    // The person's place survives the rebuild: the scroll position and the focused control.
    FocusMemory focus;
    QWidget* focused = QApplication::focusWidget();
    if (m_content && focused && m_content->isAncestorOf(focused)) {
        QWidget* target = focused;
        // The focus may sit on an unnamed inner widget, so climb to the nearest ancestor with a
        // name to search for on the new page.
        while (target && target != m_content && target->objectName().isEmpty())
            target = target->parentWidget();
        if (target && target != m_content) {
            focus.name = target->objectName();
            // With three controls of one name and the focus on the last, this is 2.
            focus.occurrence = int(named(m_content, focus.name).indexOf(target));
            if (auto* edit = qobject_cast<QLineEdit*>(focused))
                focus.cursor = edit->cursorPosition();
        }
    }
    const int scroll = m_scroll->verticalScrollBar()->value();

    const std::optional<AgentHost> host = m_model->host(m_hostId);
    QWidget* page = nullptr;
    if (host) {
        page = buildPage(*host);
    } else {
        page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(Spacing::section, Spacing::section, Spacing::section,
                              Spacing::section);
        auto* gone = label(QStringLiteral("This agent is no longer listed."), TypeScale::footnote,
                           Role::TextDim);
        gone->setObjectName(QStringLiteral("hostGone"));
        l->addWidget(gone);
        l->addStretch(1);
    }
    page->setAutoFillBackground(false);
    // setWidget deletes the widget it replaces at once. Taking the old page out first hands it
    // back, so it can be deleted later from the event loop.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(page);
    m_content = page;
    if (old)
        old->deleteLater();
    // The new page's height settles with its layout: put the position back now and again
    // once that has run.
    m_scroll->verticalScrollBar()->setValue(scroll);
    QTimer::singleShot(0, m_scroll,
                       [bar = QPointer<QScrollBar>(m_scroll->verticalScrollBar()), scroll] {
                           if (bar)
                               bar->setValue(scroll);
                       });

    if (!focus.name.isEmpty()) {
        const QList<QWidget*> candidates = named(page, focus.name);
        if (!candidates.isEmpty()) {
            // An index that no longer fits, such as 2 when two controls are left, or -1, falls
            // back to the first of that name.
            QWidget* w = candidates.value(focus.occurrence, candidates.first());
            if (QWidget* proxy = w->focusProxy())
                w = proxy;
            if (auto* edit = w->findChild<QLineEdit*>(); edit && focus.cursor >= 0) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->setCursorPosition(focus.cursor);
            } else {
                w->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

// Dereferences m_model, so callers check it first, as rebuild and refreshPeople do. The time is
// read once, so ages worked out from it on one page share the same base. The three openers hold a
// guarded pointer and do nothing once the view is gone.
HostPageContext HostDetailView::context(const AgentHost& host) {
    QPointer<HostDetailView> self(this);
    return HostPageContext{*m_model,
                           host,
                           m_clock,
                           m_clock.now(),
                           [](QCoro::Task<> task) { detach(std::move(task), "host action"); },
                           [self] {
                               if (self)
                                   self->openRename();
                           },
                           [self] {
                               if (self)
                                   self->openRoots();
                           },
                           [self] {
                               if (self)
                                   self->openEnrol();
                           }};
}

QWidget* HostDetailView::buildPage(const AgentHost& host) {
    QPointer<HostDetailView> self(this);
    const HostPageContext c = context(host);
    auto* outer = new QWidget;
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(Spacing::section, Spacing::xxl, Spacing::section, Spacing::xxl);
    auto* column = new QWidget(outer);
    column->setObjectName(QStringLiteral("hostColumn"));
    column->setMaximumWidth(kMaxWidth);
    auto* stack = BareBox::columnOf(column, Spacing::section);
    // Lets a section answer null to be left out; the order of the calls below is the order on the
    // page.
    auto add = [stack](QWidget* w) {
        if (w)
            stack->addWidget(w);
    };
    add(header(c));
    add(HostDetailSections::actions(c));
    // Unknown ownership counts as owned: only a definite false shows this note and leaves out the
    // danger zone.
    if (!host.isOwner.value_or(true))
        add(new HostsRule(HostFacts::notYoursNote(host), HostsTone::quiet));
    add(noticeBanner());
    add(identity(c));
    add(HostDetailSections::orphanSessions(c));
    add(HostDetailSections::agent(c));
    add(HostDetailSections::codingAgents(c));
    add(HostDetailSections::browseRoots(c));
    // The draft belongs to the view and is shared with each new section, so what was being typed
    // outlives the widgets a rebuild throws away.
    m_peopleSection = HostAgentUsersSection::make(c, m_people, [self] {
        if (self)
            self->scheduleRebuild();
    });
    add(m_peopleSection);
    add(HostDetailSections::provenance(c));
    if (host.isOwner.value_or(true))
        add(HostDetailSections::dangerZone(c));
    stack->addStretch(1);
    // Aligned only at the top: a column aligned left too would keep its hinted width.
    outerLayout->addWidget(column, 1, Qt::AlignTop);
    outerLayout->addStretch(0);
    return outer;
}

QWidget* HostDetailView::header(const HostPageContext& c) {
    const AgentHost& host = c.host;
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("hostHeader"));
    auto* l = BareBox::columnOf(head, Spacing::xs);
    auto* title = new QHBoxLayout;
    title->setSpacing(Spacing::m);
    // The colour function is kept by the dot and can run after this call has returned, so it
    // captures its own copy of the host.
    const AgentHost copy = host;
    title->addWidget(HostsDot::statusDot(
        [copy](const Palette& pal) { return HostFacts::statusColor(copy, pal); }));
    auto* name = HostsText::semibold(hostDisplayName(host), TypeScale::title, Role::Text);
    name->setObjectName(QStringLiteral("hostTitle"));
    title->addWidget(name);
    title->addStretch(1);
    l->addLayout(title);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(Spacing::m);
    facts->addWidget(mono(host.hostname, TypeScale::caption, Role::TextDim));
    facts->addWidget(mono(QStringLiteral("·"), TypeScale::caption, Role::TextFaint));
    facts->addWidget(mono(HostFacts::statusWord(host), TypeScale::caption, Role::TextDim));
    // The text is fixed when built, measured against c.now, so the age moves on only with the next
    // full rebuild.
    auto* seen = mono(QStringLiteral("· last seen ") +
                          (host.lastSeenAt ? HostsTime::relative(*host.lastSeenAt, c.now)
                                           : QStringLiteral("never")),
                      TypeScale::caption, Role::TextDim);
    seen->setObjectName(QStringLiteral("hostLastSeen"));
    seen->setToolTip(host.lastSeenAt ? HostsTime::absolute(*host.lastSeenAt)
                                     : QStringLiteral("It has never checked in."));
    facts->addWidget(seen);
    if (const std::optional<QString> hardware = HostFacts::hardware(host)) {
        auto* hw = mono(QStringLiteral("· ") + *hardware, TypeScale::caption, Role::TextDim);
        hw->setToolTip(
            QStringLiteral("Recorded when the agent was enrolled and never refreshed "
                           "since."));
        facts->addWidget(hw);
    }
    if (const auto here = HostPageTexts::workspacesHere(c.model.workspaces(host.id).size(),
                                                        c.model.liveWorkspaces(host.id).size())) {
        auto* w = mono(QStringLiteral("· ") + here->text, TypeScale::caption, Role::TextDim);
        w->setObjectName(QStringLiteral("hostWorkspacesHere"));
        w->setToolTip(here->help);
        facts->addWidget(w);
    }
    facts->addStretch(1);
    l->addLayout(facts);
    return head;
}

QWidget* HostDetailView::identity(const HostPageContext& c) {
    // A copy, because the click handler below needs the host after the context has gone.
    const AgentHost host = c.host;
    auto* section = new HostsSection(QStringLiteral("You on this machine"));
    section->setObjectName(QStringLiteral("hostIdentity"));
    const HostFacts::Line line = HostFacts::identityDetail(host);
    section->addWidget(new HostsRule(line.text, line.tone));
    if (host.youAre) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Spacing::m);
        auto* leave =
            new HostsButton(QStringLiteral("Leave this machine"), HostsButton::Kind::quiet);
        leave->setObjectName(QStringLiteral("hostLeave"));
        leave->setAccessibleName(leave->text());
        // Off while a leave for this host is running, which prevents a second request. Since leave
        // is not a people task, its start and end each cause a full rebuild, and that is what
        // updates the button.
        leave->setEnabled(!c.model.isBusy({HostsTask::Kind::leave, host.id, {}}));
        QPointer<HostsModel> model(&c.model);
        auto run = c.run;
        connect(leave, &QAbstractButton::clicked, leave, [run, model, host] {
            if (model)
                run(model->leaveMachine(host));
        });
        row->addWidget(leave);
        row->addWidget(label(QStringLiteral("Removes your own access. The agent itself is "
                                            "untouched."),
                             TypeScale::footnote, Role::TextDim));
        row->addStretch(1);
        section->addLayout(row);
    }
    return section;
}

// Answers null unless the notice names this very host; a notice without a host is not shown here.
QWidget* HostDetailView::noticeBanner() {
    const std::optional<HostsNotice>& notice = m_model->notice();
    if (!notice || !notice->hostId || *notice->hostId != m_hostId)
        return nullptr;
    QPointer<HostsModel> model(m_model);
    // Dismissing clears the notice in the store, not just the widget, as the next rebuild would
    // otherwise bring the banner back.
    auto* rule = new HostsRule(notice->text, notice->tone, notice->detail,
                               {HostsRuleAction::make(QStringLiteral("Dismiss"), [model] {
                                   if (model)
                                       model->setNotice(std::nullopt);
                               })});
    rule->setObjectName(QStringLiteral("hostNotice"));
    return rule;
}

namespace {
// Takes down exactly the sheet it was made for: a rename that returns after its sheet was
// closed and another one opened leaves the other one up.
using SheetSlot = std::shared_ptr<QPointer<SheetHost>>;
// The closer has to exist before the SheetHost it closes, because it is passed to that
// constructor. The shared slot solves this: it starts out null and is filled once the host has
// been made.
std::function<void()> closerOf(SheetSlot slot) {
    return [slot] { SheetHost::takeDown(*slot); };
}
}  // namespace

void HostDetailView::closeSheet() {
    SheetHost::takeDown(m_sheet);
}

// Reads the host afresh, as the page can lag behind the store, and does nothing when it is no
// longer listed. The sheet already up is closed first, since m_sheet tracks only one.
void HostDetailView::openRename() {
    const std::optional<AgentHost> host = m_model ? m_model->host(m_hostId) : std::nullopt;
    if (!host)
        return;
    closeSheet();
    auto slot = std::make_shared<QPointer<SheetHost>>();
    m_sheet =
        new SheetHost(this, new HostRenameSheet(*m_model, *host, closerOf(slot)), closerOf(slot));
    *slot = m_sheet;
}

void HostDetailView::openRoots() {
    const std::optional<AgentHost> host = m_model ? m_model->host(m_hostId) : std::nullopt;
    if (!host)
        return;
    closeSheet();
    auto slot = std::make_shared<QPointer<SheetHost>>();
    m_sheet = new SheetHost(this, new HostBrowseRootsSheet(*m_model, *host, closerOf(slot)),
                            closerOf(slot));
    *slot = m_sheet;
}

void HostDetailView::openEnrol() {
    const std::optional<AgentHost> host = m_model ? m_model->host(m_hostId) : std::nullopt;
    if (!host)
        return;
    closeSheet();
    auto slot = std::make_shared<QPointer<SheetHost>>();
    m_sheet = new SheetHost(this, new HostEnrolSheet(*m_model, m_clock, host, true, closerOf(slot)),
                            closerOf(slot));
    *slot = m_sheet;
}

// Both coroutines get the same ticket, so one cancel ends both.
void HostDetailView::showEvent(QShowEvent*) {
    const Generation::Ticket visit = m_visits.begin();
    detach(firstLoads(visit), "host page loads");
    detach(pollOrphans(visit), "orphan sessions");
}

// Nothing is interrupted here: each coroutine finds its ticket stale when its current wait
// returns, and stops there.
void HostDetailView::hideEvent(QHideEvent*) {
    m_visits.cancel();
}

// Loads one thing after another. The view or the model may be destroyed during any wait, so each
// step checks self before it touches m_visits, which is a member of the view; swapping those tests
// would read freed memory.
QCoro::Task<> HostDetailView::firstLoads(Generation::Ticket visit) {
    QPointer<HostDetailView> self(this);
    QPointer<HostsModel> model = m_model;
    const QString id = m_hostId;
    if (!model)
        co_return;
    QCoro::Task<> users = model->loadUsers(id, false);
    co_await std::move(users);
    if (!self || !model || !m_visits.isCurrent(visit))
        co_return;
    QCoro::Task<> roots = model->loadRoots(id, false);
    co_await std::move(roots);
    if (!self || !model || !m_visits.isCurrent(visit))
        co_return;
    QCoro::Task<> clis = model->loadCLIs(id, false);
    co_await std::move(clis);
    if (!self || !model || !m_visits.isCurrent(visit))
        co_return;
    // The people section's invitations, for those who may manage them.
    const std::optional<AgentHost> host = model->host(id);
    // Ownership is read again from the store here, because the record may have changed during the
    // loads above.
    if (host && PeopleRights::of(host->isOwner, model->canAdminister()).loadsInvites) {
        QCoro::Task<> invites = model->loadInvites(id);
        co_await std::move(invites);
    }
}

QCoro::Task<> HostDetailView::pollOrphans(Generation::Ticket visit) {
    QPointer<HostDetailView> self(this);
    QPointer<HostsModel> model = m_model;
    Clock& clock = m_clock;
    const QString id = m_hostId;
    while (self && model && m_visits.isCurrent(visit)) {
        QCoro::Task<> fetch = model->loadOrphans(id);
        co_await std::move(fetch);
        // The model is not tested here, as the pause needs only the clock; the loop condition
        // tests it before the next fetch.
        if (!self || !m_visits.isCurrent(visit))
            co_return;
        // The pause begins when the fetch has ended, so a fetch of 2 s puts the starts 17 s apart,
        // and two fetches of one visit never overlap.
        QCoro::Task<> pause = clock.sleep(kOrphanPause);
        co_await std::move(pause);
    }
}

// Reads the theme on each paint and covers the whole view, so the glow stays still while the page
// scrolls over it.
void HostDetailView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::current();
    AtmosphereGlow::paintOn(p, QRectF(rect()), theme.isDark(), theme.palette().bgSoft);
}

}  // namespace varnu
