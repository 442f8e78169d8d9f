/*
 * Turns counts, flags and build states that others have worked out into the sentences and button
 * states of a host's page. Its functions read just their arguments and touch no widget or store,
 * so they can be called in any order and as often as needed. A caller gets back a string, a small
 * struct of text and flags, or nothing where there is nothing to show.
 */
#include "features/hosts/HostPageTexts.h"

namespace varnu::HostPageTexts {

// Both counts are shown as given, so the live workspaces must be counted among all of them: 4 and
// 1 give "4 workspaces here" with "1 of them is still running."
std::optional<Pair> workspacesHere(qsizetype all, qsizetype live) {
    if (all <= 0)
        return std::nullopt;
    Pair p;
    p.text = QString::number(all) +
             (all == 1 ? QStringLiteral(" workspace here") : QStringLiteral(" workspaces here"));
    if (live <= 0)
        p.help = QStringLiteral("None of them is running.");
    else
        p.help =
            QString::number(live) + (live == 1 ? QStringLiteral(" of them is still running.")
                                               : QStringLiteral(" of them are still running."));
    return p;
}

UpdateButton updateButton(const HostFacts::BuildState& state, bool upgrading) {
    using K = HostFacts::BuildState::Kind;
    UpdateButton b;
    b.title = upgrading ? QStringLiteral("Updating…") : QStringLiteral("Update agent");
    b.busy = upgrading;
    b.enabled = !upgrading;
    // The button keeps its quiet look unless the build is outdated or unsupported; the other kinds
    // change just the help.
    switch (state.kind) {
        case K::current:
            b.help = QStringLiteral(
                         "This agent is already on build %1. Updating restarts it and "
                         "ends every session on it.")
                         .arg(state.build);
            break;
        case K::outdated:
            b.ink = true;
            // The newest build may be missing even for an outdated state, so there is a sentence
            // without a number to fall back on.
            b.help = state.other ? QStringLiteral("Build %1 is available.").arg(*state.other)
                                 : QStringLiteral("A newer build is available.");
            break;
        case K::unsupported:
            b.ink = true;
            b.help =
                state.other
                    ? QStringLiteral(
                          "Nothing runs on this machine until it is on "
                          "build %1 or newer.")
                          .arg(*state.other)
                    : QStringLiteral("Nothing runs on this machine until the agent is updated.");
            break;
        case K::reported:
        case K::unknown:
            b.help = QStringLiteral(
                "Varnu can't tell which build this agent is on. Updating "
                "restarts it and ends every session on it.");
            break;
    }
    // This has to follow the switch: a running update replaces the help of whichever kind was
    // chosen, while the ink set there stays.
    if (upgrading)
        b.help = QStringLiteral(
            "The agent is downloading the update and restarting. This can "
            "take a couple of minutes.");
    return b;
}

std::optional<HostFacts::Line> buildWord(const HostFacts::BuildState& state) {
    using K = HostFacts::BuildState::Kind;
    switch (state.kind) {
        case K::current:
            return HostFacts::Line{QStringLiteral("up to date"), HostsTone::quiet};
        case K::outdated:
            return HostFacts::Line{QStringLiteral("Update available"), HostsTone::waiting};
        case K::unsupported:
            return HostFacts::Line{QStringLiteral("too old to run anything"), HostsTone::failed};
        default:
            return std::nullopt;
    }
}

QString clockSkew(qint64 skewMs) {
    // The plus is added by hand because QString::number writes a minus itself; zero gets neither.
    return QStringLiteral("clock ") + (skewMs > 0 ? QStringLiteral("+") : QString()) +
           QString::number(skewMs) + QStringLiteral(" ms");
}

Configure configure(std::optional<bool> hostIsOwn, std::optional<bool> isOwner) {
    // An unknown flag counts as yes, so the button is disabled on an explicit no and not while the
    // answer is still missing. Ownership of the host is tested first: when both flags are false,
    // the person reads about the organisation and not about their role.
    if (!hostIsOwn.value_or(true))
        return {false,
                QStringLiteral("Only the organisation that owns this agent can change these.")};
    if (!isOwner.value_or(true))
        return {false, QStringLiteral("Only an owner of this organisation can change these.")};
    return {true, QStringLiteral("Add folders outside the home directory that the folder picker "
                                 "may open.")};
}

QString orphanTitle(qsizetype count) {
    return QStringLiteral("Orphan sessions (%1)").arg(count);
}

QString orphanExplanation(qsizetype count) {
    if (count == 1)
        return QStringLiteral(
            "A session is running on this machine, but Varnu has no workspace for it any more — "
            "almost always a delete whose “close” never reached the agent. It is still using your "
            "CLI subscription. Closing it stops the process; nothing on disk is deleted.");
    return QStringLiteral(
        "These sessions are running on this machine, but Varnu has no workspace for them any "
        "more — almost always a delete whose “close” never reached the agent. They are still "
        "using your CLI subscription. Closing them stops the process; nothing on disk is "
        "deleted.");
}

std::optional<QString> orphanFolder(const OrphanSession& orphan) {
    // The worktree wins when both paths were reported, being the more specific of the two.
    if (orphan.worktreeDir)
        return orphan.worktreeDir;
    return orphan.repositoryPath;
}

QString shortId(const QString& id) {
    // An id shorter than 8 characters comes back whole.
    return id.left(8);
}

HostFacts::Line peopleIntro(qint64 pending) {
    // Zero, and a negative count too, gives the quiet general sentence; from one person on, the
    // tone turns to waiting.
    if (pending < 1)
        return {QStringLiteral("Everyone allowed to run something on this agent, and the UNIX "
                               "user their commands run as."),
                HostsTone::quiet};
    const QString lead = pending == 1 ? QStringLiteral("One person is")
                                      : QString::number(pending) + QStringLiteral(" people are");
    return {lead + QStringLiteral(" held here and cannot start anything until you enable them. "
                                  "New people who run varnu-agent join on this machine are not "
                                  "held — they appear straight away."),
            HostsTone::waiting};
}

}  // namespace varnu::HostPageTexts
