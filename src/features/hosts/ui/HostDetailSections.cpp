/*
 * Builds the blocks of a host's page as widget trees, each from the HostPageContext it is given
 * and the state the model holds at that moment. Nothing here listens for model changes, so showing
 * newer state means calling the function again. Buttons that start work pass the task returned by
 * the model to the context's run callback, while others call a callback of the context directly.
 * Click handlers copy what they need, because they run long after the call that received the
 * context. The widgets come back without a parent for the caller to place, and orphanSessions may
 * return null.
 */
#include "features/hosts/ui/HostDetailSections.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/HostFacts.h"
#include "features/hosts/HostPageTexts.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/HostsTime.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsKeyValue.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/hosts/ui/HostsSection.h"
#include "features/hosts/ui/HostsText.h"
#include "state/NavigationData.h"

namespace varnu::HostDetailSections {

namespace {
constexpr qreal kMonoPoints = 11;

using HostsText::label;
using HostsText::mono;

// The return after the switch covers a value outside the enumerators. Leaving out a default case
// lets compilers warn when a new tone isn't handled.
Role toneRole(HostsTone tone) {
    switch (tone) {
        case HostsTone::failed:
            return Role::Danger;
        case HostsTone::waiting:
            return Role::Warning;
        case HostsTone::done:
            return Role::Success;
        case HostsTone::quiet:
            return Role::TextDim;
    }
    return Role::TextDim;
}

// Ownership that isn't known counts as own, so controls are withheld only when the host is
// explicitly marked as belonging to someone else.
bool ownHost(const HostPageContext& c) {
    return c.host.isOwner.value_or(true);
}

// The button is also the context object of the connection, so the handler and whatever it captured
// go away with it. It has no parent until a layout takes it.
HostsButton* button(const QString& title, HostsButton::Kind kind, const QString& name,
                    std::function<void()> press) {
    auto* b = new HostsButton(title, kind);
    b->setObjectName(name);
    QObject::connect(b, &QAbstractButton::clicked, b, std::move(press));
    return b;
}

// Null items are skipped, so callers can list optional pieces inline instead of assembling the row
// step by step. The trailing stretch keeps the items together at the left edge in a left-to-right
// layout.
QWidget* row(std::initializer_list<QWidget*> items, int gap = Spacing::m, bool stretch = true) {
    auto* w = new QWidget;
    QHBoxLayout* l = BareBox::rowOf(w, gap);
    for (QWidget* item : items)
        if (item)
            l->addWidget(item, 0, Qt::AlignVCenter);
    if (stretch)
        l->addStretch(1);
    return w;
}

// A null child is ignored, but the parent must already have a layout, as the BareBox columns used
// here do.
void add(QWidget* parent, QWidget* child) {
    if (child)
        parent->layout()->addWidget(child);
}

HostsRule* rule(const HostFacts::Line& line, QList<HostsRuleAction> actions = {}) {
    return new HostsRule(line.text, line.tone, line.detail, std::move(actions));
}

QString pingHelp() {
    return QStringLiteral(
        "Asks the agent process to answer. Different from “online”, which only "
        "means it checked in recently.");
}
}  // namespace

// Controls depend on two separate questions. On a foreign host only Ping is shown. On an own host
// Rename and \"Add someone\" appear too, but the latter is disabled, with a tooltip saying why,
// when the person is known not to be an owner of the organisation.
QWidget* actions(const HostPageContext& c) {
    HostsModel& m = c.model;
    // A copy, because the ping handler keeps the host after this call and the context reference
    // must not be used by then.
    const AgentHost host = c.host;
    const bool own = ownHost(c);
    const bool mayMint = own && m.isOwner().value_or(true);
    HostsButton* rename = nullptr;
    HostsButton* add = nullptr;
    if (own) {
        rename = button(QStringLiteral("Rename"), HostsButton::Kind::quiet,
                        QStringLiteral("hostRename"), c.rename);
        rename->setBusy(m.isBusy({HostsTask::Kind::rename, host.id, {}}));
    }
    auto run = c.run;
    // Handlers hold the model as a plain pointer, so the model has to outlive the buttons made
    // here.
    HostsModel* model = &m;
    auto* ping = button(QStringLiteral("Ping"), HostsButton::Kind::quiet,
                        QStringLiteral("hostPing"), [run, model, host] { run(model->ping(host)); });
    ping->setBusy(m.isBusy({HostsTask::Kind::ping, host.id, {}}));
    ping->setToolTip(pingHelp());
    if (own) {
        add = button(QStringLiteral("Add someone"), HostsButton::Kind::quiet,
                     QStringLiteral("hostAddSomeone"), c.addSomeone);
        add->setEnabled(mayMint);
        add->setToolTip(mayMint ? QStringLiteral("Mint a join token so a teammate can register "
                                                 "their own UNIX user on this agent.")
                                : QStringLiteral("Only an owner of this organisation can create a "
                                                 "join token. Ask one of them for it."));
    }
    // On a foreign host rename and add are still null, and row leaves them out.
    return row({rename, ping, add});
}

// Puts the section together from top to bottom: a note on unsupported agents, the build, then
// notes on a host that never connected and on the last upgrade, and finally the latest ping.
// Except for the build line, each part appears only when there is something to report.
QWidget* agent(const HostPageContext& c) {
    HostsModel& m = c.model;
    const AgentHost host = c.host;
    const HostFacts::BuildState state = HostFacts::build(host, m.latestAgentBuild());
    HostsButton* update = nullptr;
    if (ownHost(c)) {
        // Title, style, busy mark, enabled state and tooltip come from one decision, based on the
        // build state and on whether an upgrade is running, so the button can't show a mix of two
        // states.
        const HostPageTexts::UpdateButton look =
            HostPageTexts::updateButton(state, m.isUpgrading(host));
        auto run = c.run;
        HostsModel* model = &m;
        update = button(look.title, look.ink ? HostsButton::Kind::ink : HostsButton::Kind::quiet,
                        QStringLiteral("hostUpdateAgent"),
                        [run, model, host] { run(model->updateAgent(host)); });
        update->setBusy(look.busy);
        update->setEnabled(look.enabled);
        update->setToolTip(look.help);
    }
    auto* section = new HostsSection(QStringLiteral("Agent"), update);
    section->content()->setSpacing(Spacing::m);
    if (const std::optional<HostFacts::Line> note = HostFacts::unsupportedNote(host))
        section->addWidget(rule(*note));

    // The number and the word beside it are independent. A build without text reads \"not
    // reported\" in a fainter colour, and a missing word is dropped by row.
    const std::optional<QString> text = HostFacts::buildText(state);
    const std::optional<HostFacts::Line> word = HostPageTexts::buildWord(state);
    QWidget* buildValue =
        row({text ? mono(*text, kMonoPoints, Role::Text)
                  : mono(QStringLiteral("not reported"), kMonoPoints, Role::TextFaint),
             word ? label(word->text, TypeScale::caption, toneRole(word->tone)) : nullptr});
    auto* build = new HostsKeyValue(QStringLiteral("Build"), buildValue);
    build->setObjectName(QStringLiteral("hostBuild"));
    section->addWidget(build);

    if (const std::optional<HostFacts::Line> never = HostFacts::neverConnected(host, c.now))
        section->addWidget(rule(*never));
    if (const std::optional<HostFacts::Line> notice = HostFacts::upgradeNotice(host)) {
        section->addWidget(rule(*notice));
        // The time of the attempt is shown only beneath an upgrade notice. Without a notice it is
        // left out even when the host has one recorded.
        if (host.lastUpgradeAt)
            section->addWidget(label(QStringLiteral("Last update attempt ") +
                                         HostsTime::relative(*host.lastUpgradeAt, c.now),
                                     TypeScale::caption, Role::TextFaint));
    }
    // No entry for this host means there is no ping to show, so nothing is added. A failure
    // replaces the figures with its text. Otherwise the line reads, for a round trip of 42, \"42
    // ms\", then the clock skew if it was measured, then how long ago it was.
    const auto ping = m.pings().constFind(host.id);
    if (ping != m.pings().constEnd()) {
        if (ping->failure) {
            section->addWidget(new HostsRule(*ping->failure, HostsTone::failed));
        } else {
            ThemedLabel* skew = nullptr;
            if (ping->skewMs) {
                skew = mono(HostPageTexts::clockSkew(*ping->skewMs), kMonoPoints, Role::TextDim);
                skew->setToolTip(
                    QStringLiteral("Positive means the machine's clock is behind this one."));
            }
            auto* value =
                row({mono(QString::number(ping->rttMs.value_or(0)) + QStringLiteral(" ms"),
                          kMonoPoints, Role::Text),
                     skew,
                     mono(QStringLiteral("· ") + HostsTime::relative(ping->at, c.now), kMonoPoints,
                          Role::TextFaint)});
            auto* kv = new HostsKeyValue(QStringLiteral("Ping"), value);
            kv->setObjectName(QStringLiteral("hostPingOutcome"));
            section->addWidget(kv);
        }
    }
    section->setObjectName(QStringLiteral("hostAgentSection"));
    return section;
}

namespace {
// Makes one line per CLI: where it was found, a short warning beside it, and possibly a note about
// its binary below. A CLI that is present but came without a path gets a sentence in place of the
// path, so it isn't mistaken for a missing one.
QWidget* cliRow(const HostCLI& cli) {
    auto* value = BareBox::column(Spacing::xxs);
    const HostFacts::CLIPresence presence = HostFacts::presence(cli);
    ThemedLabel* where =
        presence == HostFacts::CLIPresence::missing
            ? mono(QStringLiteral("not found"), kMonoPoints, Role::TextFaint, true)
            : mono(cli.path.value_or(QStringLiteral("found, but the agent didn’t say where")),
                   kMonoPoints, Role::Text, true);
    // At most one warning is shown, and none for a missing CLI, where \"not found\" already says
    // enough.
    ThemedLabel* note = nullptr;
    if (presence == HostFacts::CLIPresence::notExecutable)
        note = label(QStringLiteral("you can’t run it"), TypeScale::caption, Role::Warning);
    else if (presence == HostFacts::CLIPresence::offPath)
        note = label(QStringLiteral("not on your PATH"), TypeScale::caption, Role::Warning);
    add(value, row({where, note}));
    if (const std::optional<QString> binary = HostFacts::cliBinaryNote(cli))
        add(value, label(*binary, TypeScale::caption, Role::TextFaint));
    return new HostsKeyValue(cli.displayName(), value);
}
}  // namespace

// Shows the CLI report the model holds for this host. Loading, an unmeasured machine, an empty
// report and a failure each get their own text, so that an empty area never has to be interpreted.
QWidget* codingAgents(const HostPageContext& c) {
    HostsModel& m = c.model;
    const QString id = c.host.id;
    const auto it = m.clis().constFind(id);
    const bool hasState = it != m.clis().constEnd();
    // hasState has to be tested first, because the iterator can't be dereferenced at the end of
    // the map. Scanning is true when the model is still chasing a result or when the report itself
    // says the machine is measuring.
    const bool scanning = hasState && (it->chasing || (it->report && it->report->scanning));
    auto run = c.run;
    HostsModel* model = &m;
    // Shared by the header link, the rule for an empty report and \"Try again\", so all three
    // start the same request. It captures the id by value because it outlives this call.
    auto rescan = [run, model, id] { run(model->loadCLIs(id, true)); };
    auto* again = button(QStringLiteral("Re-scan"), HostsButton::Kind::link,
                         QStringLiteral("hostRescan"), rescan);
    // Two sources feed the busy mark: the request in flight and a scan still running on the
    // machine. The link therefore stays busy after the request has returned if the report says
    // scanning.
    again->setBusy(m.isBusy({HostsTask::Kind::clis, id, {}}) || scanning);
    again->setToolTip(
        QStringLiteral("Asks the machine to look again and to read each CLI's "
                       "version. Takes a couple of seconds."));
    auto* section = new HostsSection(QStringLiteral("Coding agents it found"), again);
    section->setObjectName(QStringLiteral("hostCodingAgents"));
    section->content()->setSpacing(Spacing::xs);
    // This early return is what makes the later uses of the iterator valid, including the failure
    // check at the end, which sits outside the report block.
    if (!hasState || !it->loaded) {
        section->addWidget(label(QStringLiteral("Loading…"), TypeScale::footnote, Role::TextFaint));
        return section;
    }
    if (const std::optional<HostCLIsResponse>& report = it->report) {
        // A machine that was never scanned has no rows to judge, so it gets a single line and
        // skips the empty-report rule below, which would blame the agent.
        if (report->neverScanned()) {
            section->addWidget(label(scanning ? QStringLiteral("Scanning…")
                                              : QStringLiteral("This machine hasn’t been "
                                                               "measured yet."),
                                     TypeScale::footnote, Role::TextFaint));
        } else {
            // Without a measured line the list may not apply to the reader, so a warning takes its
            // place and the rows still follow. The \"measuring again\" text is attached to the
            // measured line and so is absent in that case.
            if (const std::optional<QString> line = HostFacts::cliMeasuredLine(*report, c.now))
                section->addWidget(row({label(*line, TypeScale::caption, Role::TextFaint),
                                        scanning ? label(QStringLiteral("· measuring again…"),
                                                         TypeScale::caption, Role::TextFaint)
                                                 : nullptr},
                                       Spacing::xs));
            else
                section->addWidget(new HostsRule(
                    QStringLiteral("Varnu couldn’t tell which UNIX user this list was measured "
                                   "as, so it may not describe what you would get on this "
                                   "machine. Check who you are on it under “You on this "
                                   "machine”."),
                    HostsTone::waiting));
            if (const auto caveat = HostFacts::cliProbeCaveat(*report))
                section->addWidget(rule(*caveat));
            if (report->clis.empty())
                section->addWidget(new HostsRule(
                    QStringLiteral("The agent answered without a single row — not even a “not "
                                   "found”. That is the agent misreporting, not a machine without "
                                   "CLIs. Re-scan, and if it stays empty the agent on this machine "
                                   "needs looking at."),
                    HostsTone::failed, std::nullopt,
                    {HostsRuleAction::make(QStringLiteral("Re-scan"), rescan)}));
            for (const HostCLI& cli : report->clis)
                section->addWidget(cliRow(cli));
            // The notices follow the rows in this fixed order, and those without a value are
            // skipped.
            for (const auto& notice :
                 {HostFacts::cliOffPathNotice(*report), HostFacts::cliNotExecutableNotice(*report),
                  HostFacts::cliSearchNotice(*report)})
                if (notice)
                    section->addWidget(rule(*notice));
        }
    }
    // Tested separately from the report, so a failed request adds its message and a retry below
    // the rows of an earlier report instead of hiding them.
    if (it->failure)
        section->addWidget(
            new HostsRule(*it->failure, HostsTone::failed, std::nullopt,
                          {HostsRuleAction::make(QStringLiteral("Try again"), rescan)}));
    return section;
}

// Shows the same model entry that the editing sheet loads from. \"Configure\" is present for
// everyone but is enabled, and explained in its tooltip, according to both ownership flags.
QWidget* browseRoots(const HostPageContext& c) {
    HostsModel& m = c.model;
    const QString id = c.host.id;
    const HostPageTexts::Configure look = HostPageTexts::configure(c.host.isOwner, m.isOwner());
    auto* configure = button(QStringLiteral("Configure"), HostsButton::Kind::link,
                             QStringLiteral("hostConfigureRoots"), c.editRoots);
    configure->setEnabled(look.enabled);
    configure->setToolTip(look.help);
    auto* section = new HostsSection(QStringLiteral("Folders the picker may reach"), configure);
    section->setObjectName(QStringLiteral("hostBrowseRoots"));
    section->content()->setSpacing(Spacing::xs);
    const auto it = m.roots().constFind(id);
    // The order of the tests matters. An entry that isn't loaded says nothing about its paths, and
    // a failed one may have an empty list that must not be read as \"home directory only\". Unlike
    // the CLI section, a failure here replaces the list.
    if (it == m.roots().constEnd() || !it->loaded) {
        section->addWidget(label(QStringLiteral("Loading…"), TypeScale::footnote, Role::TextFaint));
    } else if (it->failure) {
        auto run = c.run;
        HostsModel* model = &m;
        section->addWidget(new HostsRule(
            *it->failure, HostsTone::failed, std::nullopt,
            {HostsRuleAction::make(QStringLiteral("Try again"),
                                   [run, model, id] { run(model->loadRoots(id, true)); })}));
    } else if (it->paths.empty()) {
        section->addWidget(label(QStringLiteral("The home directory of whichever UNIX user you "
                                                "are mapped to, and nothing else."),
                                 TypeScale::footnote, Role::TextMid, true));
    } else {
        for (const QString& path : it->paths)
            section->addWidget(mono(path, kMonoPoints, Role::Text, true));
    }
    return section;
}

// Returns null when the model has no orphans for this host, so the caller must check before
// placing the result. Otherwise it lists one entry per session.
QWidget* orphanSessions(const HostPageContext& c) {
    HostsModel& m = c.model;
    const AgentHost host = c.host;
    const auto it = m.orphans().constFind(host.id);
    if (it == m.orphans().constEnd() || it->empty())
        return nullptr;
    const qsizetype n = qsizetype(it->size());
    auto* section = new HostsSection(HostPageTexts::orphanTitle(n));
    section->setObjectName(QStringLiteral("hostOrphans"));
    section->addWidget(new HostsRule(HostPageTexts::orphanExplanation(n), HostsTone::waiting));
    // Closing is limited to one session at a time on a host. With three sessions and the second
    // being closed, the second reads \"Closing…\" and is busy, and the Close buttons of all three
    // are disabled.
    const bool closingAny = m.isClosingAnyOrphan(host.id);
    for (const OrphanSession& orphan : *it) {
        auto* value = BareBox::column(Spacing::xxs);
        const std::optional<QString> folder = HostPageTexts::orphanFolder(orphan);
        add(value,
            folder ? mono(*folder, kMonoPoints, Role::Text, true)
                   : mono(QStringLiteral("path not reported"), kMonoPoints, Role::TextFaint, true));
        // A session without a first-seen time is treated as new, so its line reads \"seen just
        // now\" followed by the short id.
        const QString age = orphan.firstSeenAt ? HostsTime::relative(*orphan.firstSeenAt, c.now)
                                               : QStringLiteral("just now");
        HostsButton* close = nullptr;
        if (ownHost(c)) {
            // The task key includes the workspace id, so the busy mark lands only on the session
            // being closed and not on its neighbours.
            const bool busy = m.isBusy({HostsTask::Kind::closeOrphan, host.id, orphan.workspaceId});
            auto run = c.run;
            HostsModel* model = &m;
            // The handler copies the orphan. The loop variable refers into the model's list, which
            // may have changed or gone by the time of the click.
            close = button(busy ? QStringLiteral("Closing…") : QStringLiteral("Close"),
                           HostsButton::Kind::destructive, QStringLiteral("hostCloseOrphan"),
                           [run, model, orphan, host] { run(model->closeOrphan(orphan, host)); });
            close->setBusy(busy);
            close->setEnabled(!closingAny);
            close->setToolTip(QStringLiteral("Stops the CLI process on ") + hostDisplayName(host) +
                              QStringLiteral(". Nothing on disk is deleted."));
            close->setAccessibleName(QStringLiteral("Close session ") +
                                     HostPageTexts::shortId(orphan.workspaceId));
        }
        // On a foreign host close is null, and row leaves only the text.
        add(value, row({label(QStringLiteral("seen ") + age + QStringLiteral(" · ") +
                                  HostPageTexts::shortId(orphan.workspaceId),
                              TypeScale::caption, Role::TextDim),
                        close}));
        section->addWidget(new HostsKeyValue(
            orphan.worktree ? QStringLiteral("Worktree") : QStringLiteral("Folder"), value));
    }
    return section;
}

QWidget* provenance(const HostPageContext& c) {
    // A reference is enough here, unlike in the other sections, because no handler keeps the host
    // after the return.
    const AgentHost& host = c.host;
    auto* section = new HostsSection(QStringLiteral("As enrolled"));
    section->setObjectName(QStringLiteral("hostProvenance"));
    section->content()->setSpacing(Spacing::xs);
    if (const std::optional<QString> hardware = HostFacts::hardware(host))
        section->addWidget(new HostsKeyValue(QStringLiteral("Machine"),
                                             mono(*hardware, kMonoPoints, Role::TextMid)));
    // Both an absent version and an empty one are skipped, so the label never stands beside a
    // blank value.
    if (host.capabilities && host.capabilities->agentVersion &&
        !host.capabilities->agentVersion->isEmpty())
        section->addWidget(
            new HostsKeyValue(QStringLiteral("Agent version"),
                              mono(*host.capabilities->agentVersion, kMonoPoints, Role::TextMid)));
    if (host.createdAt)
        section->addWidget(new HostsKeyValue(
            QStringLiteral("Enrolled"),
            label(HostsTime::absolute(*host.createdAt), TypeScale::footnote, Role::TextMid)));
    // The id is added unconditionally, so the section has at least one line even when the host
    // reported nothing else.
    section->addWidget(new HostsKeyValue(QStringLiteral("Host id"),
                                         mono(host.id, kMonoPoints, Role::TextFaint, true)));
    // The footnote speaks of the recorded machine details, so it is left out when there are no
    // capabilities.
    if (host.capabilities) {
        ThemedLabel* foot = label(QStringLiteral("Recorded when the machine was enrolled and "
                                                 "never refreshed since."),
                                  TypeScale::caption, Role::TextFaint, true);
        foot->setContentsMargins(0, Spacing::xxs, 0, 0);
        section->addWidget(foot);
    }
    return section;
}

QWidget* dangerZone(const HostPageContext& c) {
    HostsModel& m = c.model;
    const AgentHost host = c.host;
    auto* section = new HostsSection(QStringLiteral("If something is wrong"));
    section->setObjectName(QStringLiteral("hostDangerZone"));
    section->content()->setSpacing(Spacing::l);
    auto run = c.run;
    HostsModel* model = &m;
    // Adds one button with its explanation to the section. It captures by reference, which is fine
    // because it is only called before this function returns. The press handlers passed to it live
    // on with the buttons and therefore capture by value.
    auto block = [&](const QString& title, const QString& name, HostsTask::Kind key,
                     std::function<void()> press, const QString& explanation) {
        auto* b = BareBox::column(Spacing::xxs);
        // This local name hides the button helper above inside the lambda, which is why the widget
        // is set up by hand here.
        auto* button = new HostsButton(title, HostsButton::Kind::destructive);
        button->setObjectName(name);
        // Each action has its own task kind, so a disconnect in progress marks only its own button
        // as busy.
        button->setBusy(m.isBusy({key, host.id, {}}));
        QObject::connect(button, &QAbstractButton::clicked, button, std::move(press));
        add(b, row({button}));
        add(b, label(explanation, TypeScale::caption, Role::TextFaint, true));
        section->addWidget(b);
    };
    block(
        QStringLiteral("Disconnect machine"), QStringLiteral("hostDisconnect"),
        HostsTask::Kind::revoke, [run, model, host] { run(model->revokeToken(host)); },
        QStringLiteral("The agent disconnects now and stays offline until somebody runs "
                       "varnu-agent login on that machine. There is no automatic re-mint — "
                       "that is how you cut off a machine you no longer trust."));
    block(
        QStringLiteral("Remove agent"), QStringLiteral("hostRemove"), HostsTask::Kind::remove,
        [run, model, host] { run(model->remove(host)); },
        QStringLiteral("Refused while repositories or running workspaces still exist here. "
                       "Nothing on the machine itself is deleted either way — the agent simply "
                       "stops being able to talk to Varnu until it is enrolled again."));
    return section;
}

}  // namespace varnu::HostDetailSections
