/*
 * Builds the people section of a host page and keeps it current. make() lays out the header, the
 * intro, the list or its substitute, and then what the viewer's rights allow, while refresh()
 * updates an existing section in place if its PeopleShape still matches the store, and otherwise
 * reports false. Typed text, open panels, scroll offset and keyboard position live in the shared
 * PeopleDraft, so they outlast the widgets. Clicks start HostsModel requests through the context's
 * `run`, with the model held by a QPointer because it may be gone by then.
 */
#include "features/hosts/ui/HostAgentUsersSection.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "design/ui/WellBox.h"
#include "features/hosts/BrowseRootsEditor.h"
#include "features/hosts/HostPageTexts.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/PeopleRights.h"
#include "features/hosts/ui/HostPageContext.h"
#include "features/hosts/ui/HostPeopleList.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsCard.h"
#include "features/hosts/ui/HostsMenuBox.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/hosts/ui/HostsSection.h"
#include "features/hosts/ui/HostsText.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
constexpr int kEmailWidth = 200;
constexpr int kUnixWidth = 180;
constexpr int kMenuWidth = 200;

using HostsText::label;
using HostsText::mono;

// The quiet rounded panel the invitation and mapping blocks open into.
class PeoplePanel : public WellBox {
public:
    PeoplePanel() : WellBox(Radius::box) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
        l->setSpacing(Spacing::m);
    }
    void add(QWidget* w) { layout()->addWidget(w); }
    // A form's inputs and its button, in a row from the leading edge.
    void addEntry(std::initializer_list<QWidget*> widgets) {
        auto* entry = BareBox::row(Spacing::m);
        for (QWidget* w : widgets)
            entry->layout()->addWidget(w);
        // QLayout itself has no addStretch, so the cast relies on BareBox::row having made a
        // QHBoxLayout.
        static_cast<QHBoxLayout*>(entry->layout())->addStretch(1);
        add(entry);
    }
};

// The line between two invitations. The colour is read from the palette at each paint, so a
// repaint after a theme change picks up the new one.
class Hairline : public QWidget {
public:
    Hairline() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentPalette().hairline);
    }
};

// Judges the trimmed text, the same form in which sendInvite receives its fields, so the button is
// not enabled by input that trims to nothing.
bool filled(const QString& text) {
    return !BrowseRootsEditor::trimmed(text).isEmpty();
}

// The row and the host are taken by value because a coroutine keeps copies of its value parameters
// in its frame; references could dangle once the click handler has returned.
QCoro::Task<> rowAction(QPointer<HostsModel> model, PeopleRights::Op op, AgentUserRow row,
                        AgentHost host) {
    if (!model)
        co_return;
    // This lambda is no coroutine itself: it runs at once and hands back the model's task, so
    // capturing by reference is enough.
    QCoro::Task<> task = [&]() -> QCoro::Task<> {
        switch (op) {
            case PeopleRights::Op::approve:
                return model->approve(row, host);
            case PeopleRights::Op::deny:
                return model->deny(row, host);
            case PeopleRights::Op::suspend:
                return model->suspend(row, host);
            case PeopleRights::Op::restore:
                return model->restore(row, host);
            case PeopleRights::Op::remove:
                // Leaves the switch for the removal below, which gives the lambda a return on
                // every path.
                break;
        }
        return model->removeMapping(row, host);
    }();
    co_await std::move(task);
}

// Everything needed after the wait is a parameter: the draft is kept alive by its shared pointer
// and the model is not touched again, since it may be destroyed while the request runs.
QCoro::Task<> sendInvite(QPointer<HostsModel> model, AgentHost host, QString email, QString unix,
                         std::shared_ptr<PeopleDraft> draft, std::function<void()> redraw) {
    if (!model)
        co_return;
    QCoro::Task<bool> sending = model->sendInvite(host, email, unix);
    // A refused invitation keeps what was typed, to be corrected rather than typed again.
    if (!co_await std::move(sending))
        co_return;
    // Cleared before the redraw, because inviteBlock fills its fields from the draft. The panel's
    // open flag is left alone, so another invitation can follow.
    draft->inviteEmail.clear();
    draft->inviteUnix.clear();
    redraw();
}

// Works like sendInvite: on refusal the chosen person and the user name stay in the draft, and on
// success both are dropped before the redraw. `who` is a copy, so resetting the draft's choice
// does not affect it.
QCoro::Task<> addMapping(QPointer<HostsModel> model, AgentHost host, AgentUserCandidate who,
                         QString unix, std::shared_ptr<PeopleDraft> draft,
                         std::function<void()> redraw) {
    if (!model)
        co_return;
    QCoro::Task<bool> mapping = model->addMapping(who.userId, who.email, unix, host);
    if (!co_await std::move(mapping))
        co_return;
    draft->chosen.reset();
    draft->unixUsername.clear();
    redraw();
}

// The field comes back without a parent; PeoplePanel::addEntry puts it into a row, which takes
// ownership.
VarnuField* field(const QString& name, const QString& placeholder, const QString& text, int width) {
    auto* f = new VarnuField;
    f->setObjectName(name);
    f->setPlaceholder(placeholder);
    f->setFieldName(placeholder);
    f->setText(text);
    f->setFixedWidth(width);
    return f;
}

// The words of a link that opens a panel and closes it again, and the link's object name.
struct PeopleDisclosureWords {
    QString open;
    QString close;
    QString name;
};

struct PeopleDisclosure {
    QWidget* block;
    PeoplePanel* panel;  // only while open; the caller fills it
};

// A link that opens and closes a panel under it, remembered in the draft's `shown` flag; each
// time the link opens it, `load` fetches from the host what the panel lists. Open, the panel
// starts with `intro`.
PeopleDisclosure disclosure(const HostPageContext& c, bool PeopleDraft::*shown,
                            const PeopleDisclosureWords& words, const QString& intro,
                            std::shared_ptr<PeopleDraft> draft, std::function<void()> redraw,
                            std::function<QCoro::Task<>(HostsModel&, const QString&)> load) {
    auto* block = BareBox::column(Spacing::m);
    // Read once per build. A click does not alter the widgets here; it flips the flag and relies
    // on `redraw` to show the other state.
    const bool open = (*draft).*shown;
    auto* toggle = new HostsButton(open ? words.close : words.open, HostsButton::Kind::link);
    toggle->setObjectName(words.name);
    // The handler copies what it needs from the context instead of keeping a reference to it,
    // since it can run long after this function has returned. The flag is flipped first, so the
    // test that follows sees the new state: opening loads, closing only redraws.
    QObject::connect(
        toggle, &QAbstractButton::clicked, toggle,
        [draft, redraw, shown, load, run = c.run, model = QPointer(&c.model), id = c.host.id] {
            (*draft).*shown = !((*draft).*shown);
            if ((*draft).*shown && model)
                run(load(*model, id));
            redraw();
        });
    block->layout()->addWidget(toggle);
    // The null panel tells the caller to return the block with just its link.
    if (!open)
        return {block, nullptr};
    auto* panel = new PeoplePanel;
    panel->add(label(intro, TypeScale::footnote, Role::TextMid, true));
    // The panel is not in the block yet; the caller fills it and then adds it, which also gives it
    // its owner.
    return {block, panel};
}

// Builds the invitation form and, under it, the invitations waiting on this host. Inputs write
// straight into the draft on each edit, so a rebuild in the middle of typing loses no text.
QWidget* inviteBlock(const HostPageContext& c, std::shared_ptr<PeopleDraft> draft,
                     std::function<void()> redraw) {
    HostsModel& m = c.model;
    // Copied because the click handlers below carry the host with them.
    const AgentHost host = c.host;
    QPointer<HostsModel> model(&m);
    auto run = c.run;
    const auto [block, panel] = disclosure(
        c, &PeopleDraft::showInvite,
        {QStringLiteral("Invite someone by email"), QStringLiteral("Hide invitation"),
         QStringLiteral("hostInviteToggle")},
        QStringLiteral("They receive a link, see which machine it is and which UNIX user they "
                       "would become, and decide. Nothing changes here until they accept."),
        draft, redraw, [](HostsModel& hosts, const QString& id) { return hosts.loadInvites(id); });
    if (!panel)
        return block;
    VarnuField* email = field(QStringLiteral("hostInviteEmail"), QStringLiteral("Their email"),
                              draft->inviteEmail, kEmailWidth);
    VarnuField* unix = field(QStringLiteral("hostInviteUnix"), QStringLiteral("UNIX user name"),
                             draft->inviteUnix, kUnixWidth);
    auto* send = new HostsButton(QStringLiteral("Send"), HostsButton::Kind::quiet);
    send->setObjectName(QStringLiteral("hostInviteSend"));
    // The key has no second part, so the mark covers a send to this host whatever the address.
    send->setBusy(m.isBusy({HostsTask::Kind::inviteSend, host.id, {}}));
    // Both handlers and the first call share this test. The connections use the button as their
    // context, so they end with it and the captured pointer is not used after its deletion.
    auto judge = [draft, send] {
        send->setEnabled(filled(draft->inviteEmail) && filled(draft->inviteUnix));
    };
    // Needed at once, as the draft may already hold text from an earlier build and no edit has
    // happened yet.
    judge();
    QObject::connect(email, &VarnuField::textEdited, send, [draft, judge](const QString& t) {
        draft->inviteEmail = t;
        judge();
    });
    QObject::connect(unix, &VarnuField::textEdited, send, [draft, judge](const QString& t) {
        draft->inviteUnix = t;
        judge();
    });
    QObject::connect(send, &QAbstractButton::clicked, send, [run, model, host, draft, redraw] {
        // Trimming happens here and not while typing, so the draft and the field keep the text
        // exactly as entered.
        run(sendInvite(model, host, BrowseRootsEditor::trimmed(draft->inviteEmail),
                       BrowseRootsEditor::trimmed(draft->inviteUnix), draft, redraw));
    });
    panel->addEntry({email, unix, send});
    panel->add(label(QStringLiteral("The machine is asked whether that UNIX user exists, so an "
                                    "invitation to a user who isn't there is refused now instead "
                                    "of failing at the first workspace. root cannot be handed out "
                                    "this way."),
                     TypeScale::caption, Role::TextFaint, true));
    // A host with no entry yields an empty list, and the heading and card are then left out.
    const QList<AgentInvitation> invites = m.invites().value(host.id);
    if (!invites.isEmpty()) {
        panel->add(
            label(QStringLiteral("Waiting for an answer"), TypeScale::caption, Role::TextDim));
        auto* card = new HostsCard;
        for (qsizetype i = 0; i < invites.size(); ++i) {
            const AgentInvitation inv = invites[i];
            // Lines go between rows only: three invitations get two.
            if (i > 0)
                card->addWidget(new Hairline);
            auto* r = BareBox::row(Spacing::m);
            r->layout()->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
            r->layout()->addWidget(label(inv.email, TypeScale::body, Role::Text));
            r->layout()->addWidget(mono(inv.unixUsername, TypeScale::caption, Role::TextMid));
            static_cast<QHBoxLayout*>(r->layout())->addStretch(1);
            // An expired invitation is marked but keeps its "Withdraw" button.
            if (inv.expired)
                r->layout()->addWidget(
                    label(QStringLiteral("expired"), TypeScale::caption, Role::Warning));
            auto* withdraw = new HostsButton(QStringLiteral("Withdraw"), HostsButton::Kind::link);
            withdraw->setObjectName(QStringLiteral("hostInviteWithdraw"));
            withdraw->setAccessibleName(QStringLiteral("Withdraw the invitation to ") + inv.email);
            // The invitation id is part of the key, so withdrawing one leaves the buttons of the
            // others as they are.
            withdraw->setBusy(m.isBusy({HostsTask::Kind::inviteWithdraw, host.id, inv.id}));
            QObject::connect(withdraw, &QAbstractButton::clicked, withdraw,
                             [run, model, host, inv] {
                                 if (model)
                                     run(model->withdrawInvite(host, inv));
                             });
            r->layout()->addWidget(withdraw);
            card->addWidget(r);
        }
        panel->add(card);
    }
    block->layout()->addWidget(panel);
    return block;
}

// Builds the form that assigns a UNIX user to a chosen member. It follows inviteBlock, but the
// person comes from the candidates the host's entry in users() holds, loaded when the link opens
// the panel.
QWidget* mappingBlock(const HostPageContext& c, std::shared_ptr<PeopleDraft> draft,
                      std::function<void()> redraw) {
    HostsModel& m = c.model;
    const AgentHost host = c.host;
    QPointer<HostsModel> model(&m);
    auto run = c.run;
    const auto [block, panel] = disclosure(
        c, &PeopleDraft::showMapping,
        {QStringLiteral("Map someone manually"), QStringLiteral("Hide manual mapping"),
         QStringLiteral("hostMappingToggle")},
        QStringLiteral("This one assigns the UNIX user rather than confirming one they proved: "
                       "it decides for somebody else. For a person who can't get to the "
                       "machine, an invitation says the same thing and lets them agree to it — "
                       "prefer that. The UNIX account has to exist there already either way, "
                       "because Varnu never creates one."),
        draft, redraw,
        [](HostsModel& hosts, const QString& id) { return hosts.loadCandidates(id, false); });
    if (!panel)
        return block;
    const auto state = m.users().constFind(host.id);
    // Before the host has an entry the menu is simply empty; `state` must not be dereferenced in
    // that case.
    const QList<AgentUserCandidate> candidates =
        state == m.users().constEnd() ? QList<AgentUserCandidate>() : state->candidates;
    auto* who = new HostsMenuBox(QStringLiteral("Choose a person"));
    // The choice is shown from the draft, not looked up among the candidates, so it stays visible
    // while they are being loaded.
    if (draft->chosen)
        who->setChoice(draft->chosen->displayName.value_or(draft->chosen->email));
    who->setObjectName(QStringLiteral("hostMappingPerson"));
    who->setFixedWidth(kMenuWidth);
    // The handler owns a copy of the candidates as they were at build time. A new answer changes
    // PeopleShape::candidates, so refresh() then declines to keep this menu.
    QObject::connect(who, &QAbstractButton::clicked, who, [who, candidates, draft, redraw] {
        auto* menu = new QMenu(who);
        menu->setObjectName(QStringLiteral("hostMappingMenu"));
        // popup() returns at once, so the menu has to delete itself after closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const AgentUserCandidate& cand : candidates) {
            QAction* a = menu->addAction(cand.displayName.value_or(cand.email));
            QObject::connect(a, &QAction::triggered, who, [cand, draft, redraw] {
                draft->chosen = cand;
                // Redrawing puts the name on the box and runs `judge` again, which picking a
                // person does not do by itself.
                redraw();
            });
        }
        menu->popup(who->mapToGlobal(QPoint(0, who->height())));
    });
    VarnuField* unix = field(QStringLiteral("hostMappingUnix"), QStringLiteral("UNIX user name"),
                             draft->unixUsername, kUnixWidth);
    auto* map = new HostsButton(QStringLiteral("Map"), HostsButton::Kind::quiet);
    map->setObjectName(QStringLiteral("hostMappingMap"));
    map->setBusy(m.isBusy({HostsTask::Kind::userAdd, host.id, {}}));
    // Needs both halves of the mapping: a person and a user name that is not blank.
    auto judge = [draft, map] { map->setEnabled(draft->chosen && filled(draft->unixUsername)); };
    judge();
    QObject::connect(unix, &VarnuField::textEdited, map, [draft, judge](const QString& t) {
        draft->unixUsername = t;
        judge();
    });
    QObject::connect(map, &QAbstractButton::clicked, map, [run, model, host, draft, redraw] {
        // The choice may have been reset since the button was enabled, and the optional is
        // dereferenced below.
        if (!draft->chosen)
            return;
        run(addMapping(model, host, *draft->chosen, draft->unixUsername, draft, redraw));
    });
    panel->addEntry({who, unix, map});
    // The loaded flag separates an answer with nobody in it from one that has not arrived; without
    // it the message would show during loading.
    if (state != m.users().constEnd() && state->candidatesLoaded && candidates.isEmpty())
        panel->add(label(QStringLiteral("Everyone in this organisation already has a mapping "
                                        "here. Invite somebody to the organisation first."),
                         TypeScale::caption, Role::TextFaint, true));
    block->layout()->addWidget(panel);
    return block;
}
}  // namespace

namespace {
// Everything the section shows besides its rows, their busy marks and whether "Reload" is
// on: while it stays the same, a change of the store is shown in place.
struct PeopleShape {
    PeopleRights rights;
    // Part of the shape because both the "held" badge and the intro are built from it.
    qint64 pending = 0;
    QString list;  // loading, the failure shown, rows, empty or nothing
    // Compared by address and never read through, which spares comparing the people one by one.
    const void* candidates = nullptr;
    bool candidatesLoaded = false;
    QStringList blocksBusy;  // mapping, sending, withdrawing
    bool operator==(const PeopleShape&) const = default;
};

// Takes the snapshot that make() stores and refresh() compares. Anything make() draws that
// refresh() does not update itself has to be reflected here, or the section would go on showing
// old content.
PeopleShape peopleShape(const HostsModel& m, const AgentHost& host) {
    PeopleShape shape;
    shape.rights = PeopleRights::of(host.isOwner, m.canAdminister());
    shape.pending = host.pendingUsers;
    const auto state = m.users().constFind(host.id);
    // The order of these cases has to match the branches in make(). The failure's text is part of
    // the value, so a different message also counts as a change, and a failure the viewer may not
    // see falls through to the rows.
    if (state == m.users().constEnd() || !state->loaded)
        shape.list = QStringLiteral("loading");
    else if (state->failure && shape.rights.showsFailure)
        shape.list = QStringLiteral("failure ") + *state->failure;
    else if (!state->rows.isEmpty())
        shape.list = QStringLiteral("rows");
    else
        shape.list = shape.rights.showsEmpty ? QStringLiteral("empty") : QString();
    if (state != m.users().constEnd()) {
        // A new answer is a new list; the same one handed on again shares its data.
        shape.candidates = state->candidates.constData();
        shape.candidatesLoaded = state->candidatesLoaded;
    }
    // Only the tasks of the two blocks are recorded; reloads and row changes are left out because
    // refresh() shows those in place.
    for (const HostsTask& task : m.busy()) {
        const bool block = task.kind == HostsTask::Kind::userAdd ||
                           task.kind == HostsTask::Kind::inviteSend ||
                           task.kind == HostsTask::Kind::inviteWithdraw;
        // The second part tells withdrawals apart: inviteWithdraw is 13 in the enum, so invitation
        // "a1" gives "13 a1", while a running mapping gives "10 " with nothing after it.
        if (block && task.id == host.id)
            shape.blocksBusy << QString::number(int(task.kind)) + u' ' + task.second;
    }
    // Keeps the comparison independent of the order in which the tasks are met.
    shape.blocksBusy.sort();
    return shape;
}

// The rows whose change is under way: their buttons are painted off.
QSet<QString> busyRows(const HostsModel& m, const QString& hostId) {
    QSet<QString> rows;
    for (const HostsTask& task : m.busy()) {
        if ((task.kind == HostsTask::Kind::userStatus ||
             task.kind == HostsTask::Kind::userRemove) &&
            task.id == hostId)
            rows.insert(task.second);
    }
    return rows;
}

// Made anew on each make() and refresh(), so a button acts with the host as last shown.
HostPeopleList::Act rowActs(const HostPageContext& c) {
    QPointer<HostsModel> model(&c.model);
    return [run = c.run, model, host = c.host](PeopleRights::Op op, const AgentUserRow& row) {
        run(rowAction(model, op, row, host));
    };
}

// The keyboard stays on its person, wherever the rows' order puts them.
void keepPerson(HostPeopleList& people, const PeopleDraft& draft) {
    if (!draft.peopleCurrent)
        return;
    const QList<AgentUserRow>& rows = people.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Matched by id, not position: someone who moves from row 2 to row 5 is followed there
        // with the same control. If the person is no longer listed, nothing is changed here.
        if (rows[i].id == *draft.peopleCurrent) {
            people.keepCurrent(int(i), draft.peoplePart);
            return;
        }
    }
}

// The section, and what it needs to follow the store in place.
class PeopleSection : public HostsSection {
public:
    using HostsSection::HostsSection;
    std::shared_ptr<PeopleDraft> draft;
    // The state last shown, against which refresh() measures the store.
    PeopleShape shape;
    // Null when the viewer's rights left the button out; `people` is likewise null when the
    // section shows something other than rows.
    QPointer<HostsButton> reload;
    QPointer<HostPeopleList> people;
    // Kept apart from the shape, since a change here needs a repaint and not a new section.
    QSet<QString> busy;
};
}  // namespace

bool HostAgentUsersSection::refresh(QWidget* section, const HostPageContext& c) {
    auto* shown = dynamic_cast<PeopleSection*>(section);
    // Returning here leaves the section untouched. The cast gives null for a widget that make()
    // did not build.
    if (!shown || !(peopleShape(c.model, c.host) == shown->shape))
        return false;
    HostsModel& m = c.model;
    if (shown->reload)
        shown->reload->setEnabled(!m.isBusy({HostsTask::Kind::users, c.host.id, {}}));
    if (shown->people) {
        const auto state = m.users().constFind(c.host.id);
        // `state` can be dereferenced without a check: a list exists only if the shape said
        // "rows", and the shape has just been found equal, so the host has a loaded entry.
        shown->people->follow(state->rows, shown->shape.rights.rowButtons, rowActs(c));
        // Comes after follow(), because the person's index has to be sought in the new rows.
        keepPerson(*shown->people, *shown->draft);
        QSet<QString> busy = busyRows(m, c.host.id);
        // The list asks the model about each row through the callback given in make(), so a
        // changed set calls for no more than a repaint.
        if (busy != shown->busy) {
            shown->busy = std::move(busy);
            shown->people->update();
        }
    }
    return true;
}

// Builds the section from the store as it stands, reusing the draft's list widget if there is one.
// `redraw` is handed to the two blocks, whose links, menu and finished requests call it.
QWidget* HostAgentUsersSection::make(const HostPageContext& c, std::shared_ptr<PeopleDraft> draft,
                                     std::function<void()> redraw) {
    HostsModel& m = c.model;
    const AgentHost& host = c.host;
    const PeopleRights rights = PeopleRights::of(host.isOwner, m.canAdminister());
    QPointer<HostsModel> model(&m);
    auto run = c.run;

    HostsButton* reloadButton = nullptr;
    auto* accessory = BareBox::row(Spacing::m);
    if (host.pendingUsers >= 1) {
        auto* held = label(QString::number(host.pendingUsers) + QStringLiteral(" held"),
                           TypeScale::caption, Role::Warning);
        held->setToolTip(
            QStringLiteral("They proved who they are on this machine, but somebody "
                           "has to enable them before they can run anything."));
        accessory->layout()->addWidget(held);
    }
    if (rights.reload) {
        auto* reload = new HostsButton(QStringLiteral("Reload"), HostsButton::Kind::link);
        reload->setObjectName(QStringLiteral("hostPeopleReload"));
        reload->setEnabled(!m.isBusy({HostsTask::Kind::users, host.id, {}}));
        reloadButton = reload;
        QObject::connect(reload, &QAbstractButton::clicked, reload, [run, model, id = host.id] {
            if (model)
                run(model->loadUsers(id, true));
        });
        accessory->layout()->addWidget(reload);
    }
    auto* section = new PeopleSection(QStringLiteral("People"), accessory);
    section->setObjectName(QStringLiteral("hostPeople"));
    // Taken from the same store state the widgets below are built from, so the next refresh()
    // compares against what is really on screen.
    section->shape = peopleShape(m, host);
    section->busy = busyRows(m, host.id);
    section->reload = reloadButton;
    section->draft = draft;

    const HostFacts::Line intro = HostPageTexts::peopleIntro(host.pendingUsers);
    section->addWidget(label(intro.text, TypeScale::footnote,
                             intro.tone == HostsTone::quiet ? Role::TextMid : Role::Text, true));

    const auto state = m.users().constFind(host.id);
    // These branches mirror peopleShape(); a case added to one belongs in the other as well.
    if (state == m.users().constEnd() || !state->loaded) {
        section->addWidget(label(QStringLiteral("Loading…"), TypeScale::footnote, Role::TextFaint));
    } else if (state->failure && rights.showsFailure) {
        section->addWidget(new HostsRule(
            *state->failure, HostsTone::failed, std::nullopt,
            {HostsRuleAction::make(QStringLiteral("Try again"), [run, model, id = host.id] {
                if (model)
                    run(model->loadUsers(id, true));
            })}));
    } else if (!state->rows.isEmpty()) {
        auto* card = new HostsCard;
        card->setObjectName(QStringLiteral("hostPeopleCard"));
        const AgentHost host = c.host;
        HostPeopleList::Act act = rowActs(c);
        // Set when an earlier build made the list and it still exists. Reusing it avoids laying
        // out unchanged rows again.
        HostPeopleList* people = draft->people;
        if (people) {
            // Taken over from the page this one replaces: it keeps its place and every row's
            // layout that did not change.
            people->follow(state->rows, rights.rowButtons, std::move(act));
        } else {
            people = new HostPeopleList(
                state->rows, rights.rowButtons,
                [model, id = host.id](const AgentUserRow& row) {
                    // Either kind of request on a row makes it busy, as in busyRows(). With the
                    // model gone no row is.
                    return model && (model->isBusy({HostsTask::Kind::userStatus, id, row.id}) ||
                                     model->isBusy({HostsTask::Kind::userRemove, id, row.id}));
                },
                std::move(act));
            draft->people = people;
            // A list made again (after a failure or an empty answer) takes the place and the
            // keyboard's row and control the last one had.
            people->scrollToOffset(draft->peopleScroll);
            // Connected only where the list is created: it is carried from page to page, and
            // connecting on each takeover would stack up handlers.
            QObject::connect(people, &PaintedList::scrolled, people,
                             [draft, people] { draft->peopleScroll = people->scrollOffset(); });
            QObject::connect(people, &PaintedList::currentChanged, people, [draft, people] {
                const int row = people->currentRow();
                // Stores the person's id, as a row number would point to somebody else after a
                // reorder. A negative row means none is current and clears it.
                draft->peopleCurrent =
                    row >= 0 ? std::optional<QString>(people->rows()[row].id) : std::nullopt;
                draft->peoplePart = people->currentPart();
            });
        }
        keepPerson(*people, *draft);
        section->people = people;
        // Adding the list to the new card also moves it out of its former parent, so it is not
        // deleted along with the old page.
        card->addWidget(people);
        section->addWidget(card);
    } else if (rights.showsEmpty) {
        section->addWidget(label(QStringLiteral("Nobody is mapped here yet. Whoever enrolled this "
                                                "agent is usually mapped automatically; anyone "
                                                "else runs varnu-agent join on the machine itself "
                                                "and appears here."),
                                 TypeScale::footnote, Role::TextDim, true));
    }

    switch (rights.access) {
        case PeopleRights::Access::otherOrganisation:
            section->addWidget(new HostsRule(
                QStringLiteral("This agent belongs to another organisation. Who may use it, and "
                               "as which UNIX user, is decided there."),
                HostsTone::quiet));
            break;
        case PeopleRights::Access::notAdministrator:
            section->addWidget(label(QStringLiteral("Only an owner or admin of this organisation "
                                                    "can approve or suspend people here."),
                                     TypeScale::caption, Role::TextFaint, true));
            break;
        // Only here are the two blocks built, and with them the links that load invitations and
        // candidates.
        case PeopleRights::Access::manage:
            section->addWidget(inviteBlock(c, draft, redraw));
            section->addWidget(mappingBlock(c, draft, redraw));
            break;
    }
    return section;
}

}  // namespace varnu
