/*
 * Builds what the confirmation sheet says before a session command runs. make() is the entry
 * point: it returns nothing for resume, hands a kill or delete with the keep-files intent to
 * keepingFiles(), and otherwise assembles the standard sheet itself. In the standard sheet the
 * command picks the first paragraph, while the workspace's mode string, turned into an enum by
 * modeOf(), picks the second paragraph and its weight. The button title depends on both. Nothing
 * is stored or sent here; the result is a plain value that carries its own copy of the context.
 */
#include "features/session_controls/SessionConfirmation.h"

namespace varnu {

namespace {

using Paragraph = SessionConfirmation::Paragraph;
using Weight = SessionConfirmation::Paragraph::Weight;

// Exact match only: "Worktree", "" and "unknown" are all a mode this client cannot name.
WorkspaceMode modeOf(const Workspace& w) {
    if (w.mode == QLatin1StringView("direct"))
        return WorkspaceMode::direct;
    if (w.mode == QLatin1StringView("worktree"))
        return WorkspaceMode::worktree;
    // An unmatched mode is not an error. The sheet is still built, but with the paragraph of
    // unknown weight, and a kill or delete still offers the keep-files action.
    return WorkspaceMode::unknown;
}

// Gives each paragraph a fresh id. The id takes part in operator==, so two paragraphs with
// identical text still compare unequal, and so do two confirmations built from the same input.
Paragraph paragraph(QString text, Weight weight) {
    return Paragraph{QUuid::createUuid(), std::move(text), weight};
}

// U+201C name U+201D.
QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

// The mode as received, between straight double quotes.
QString quotedMode(const Workspace& w) {
    return QLatin1Char('"') + w.mode + QLatin1Char('"');
}

// The capitalised form opens a sentence in the worktree paragraph of secondParagraph(). Delete
// leaves the switch and shares the final return, so the function yields text for every value.
QString progressive(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("Resuming");
        case SessionCommand::restart:
            return QStringLiteral("Restarting");
        case SessionCommand::terminate:
            return QStringLiteral("Stopping");
        case SessionCommand::kill:
            return QStringLiteral("Killing");
        case SessionCommand::del:
            break;
    }
    return QStringLiteral("Deleting");
}

// Depends on the command alone; what happens to files is left to secondParagraph(). Resume shares
// the restart text, but make() returns before it could ask for it.
QString firstParagraph(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
        case SessionCommand::restart:
            return QStringLiteral(
                "Restart creates a NEW workspace. This one's id, its scrollback and its history "
                "are replaced, and anything still pointing at the old id stops resolving.");
        case SessionCommand::terminate:
            return QStringLiteral(
                "Stopping is graceful: the agent is asked to shut the session down, and the row "
                "flips to discarded on a later refresh rather than immediately.");
        case SessionCommand::kill:
            return QStringLiteral(
                "Kill does not wait for the agent to agree, and it works on a live session. "
                "Reach for it when a session is wedged and Stop has not helped.");
        case SessionCommand::del:
            break;
    }
    return QStringLiteral(
        "This removes Varnu's record of the session — its scrollback and its history go with "
        "it.");
}

// The mode chooses both the sentence and its weight; the command only changes the verb in the
// worktree case. Killing a "worktree" workspace on host box reads "Killing deletes its worktree
// directory on box, including every uncommitted change inside it" with weight dataLoss. In direct
// mode the same kill gives a plain paragraph about files being left alone.
Paragraph secondParagraph(SessionCommand command, const Workspace& w, WorkspaceMode mode) {
    const QString& host = w.agentHostHostname;
    switch (mode) {
        case WorkspaceMode::direct:
            return paragraph(QStringLiteral("This workspace runs directly in its folder on ") +
                                 host +
                                 QStringLiteral(", so your files are left exactly as they are. "
                                                "What goes is the running CLI session."),
                             Weight::plain);
        case WorkspaceMode::worktree:
            return paragraph(
                QStringLiteral("This is a worktree workspace. ") + progressive(command) +
                    QStringLiteral(" deletes its worktree directory on ") + host +
                    QStringLiteral(", including every uncommitted change inside it. Nothing "
                                   "is committed, stashed or pushed first, and that directory "
                                   "is the only copy."),
                Weight::dataLoss);
        case WorkspaceMode::unknown:
            break;
    }
    // Quotes the mode exactly as received, so the person can see which value was not recognised,
    // and promises nothing about the files.
    return paragraph(QStringLiteral("Varnu doesn't recognise this workspace's mode (") +
                         quotedMode(w) +
                         QStringLiteral("), so it can't tell you whether files on ") + host +
                         QStringLiteral(" will be removed. Check on the host before continuing."),
                     Weight::unknown);
}

// Builds the sheet whose main action only takes the row off the list. It keeps the original kill
// or delete as its command, because the model runs both through the same remove call and passes
// the keep-files choice separately.
SessionConfirmation keepingFiles(SessionCommand command, const SessionContext& context) {
    const Workspace& w = context.workspace;
    const QString& host = w.agentHostHostname;
    SessionConfirmation c;
    c.id = QUuid::createUuid();
    c.command = command;
    c.context = context;
    c.title = QStringLiteral("Remove ") + quoted(w.name) + QStringLiteral(" from Varnu?");
    c.paragraphs.push_back(
        paragraph(QStringLiteral("This removes Varnu's record of the session — its scrollback "
                                 "and its history go with it. It cannot be undone from here."),
                  Weight::plain));
    // Both branches say that nothing on the host is deleted, so both are plain. The unknown mode
    // matters less here than in secondParagraph(), since the agent is asked to do nothing.
    if (modeOf(w) == WorkspaceMode::unknown)
        c.paragraphs.push_back(paragraph(
            QStringLiteral("Nothing on ") + host +
                QStringLiteral(" is deleted. Varnu doesn't recognise this workspace's mode (") +
                quotedMode(w) +
                QStringLiteral("), but that only affects what a full delete would have removed — "
                               "this one asks the agent to do nothing at all."),
            Weight::plain));
    else
        c.paragraphs.push_back(paragraph(
            QStringLiteral("Nothing on ") + host +
                QStringLiteral(
                    " is deleted. The folder below stays exactly as it is, with every "
                    "uncommitted change still in it — Varnu simply stops tracking it, so it is "
                    "yours to keep or clear up by hand."),
            Weight::plain));
    c.path = w.path;
    c.confirmTitle = QStringLiteral("Remove from list, keep files");
    // SessionControlsModel::confirm() does not read this field; it takes the choice as its own
    // argument. The keepFiles option stays empty, as the primary action already is that choice.
    c.primaryKeepsFiles = true;
    return c;
}

}  // namespace

// Only worktree mode adds the deletion to the button. A kill in direct or unknown mode gets the
// command's ordinary title; in worktree mode it gets "Kill and delete the worktree".
QString confirmTitle(SessionCommand command, WorkspaceMode mode) {
    if (mode != WorkspaceMode::worktree || command == SessionCommand::resume)
        return title(command);
    switch (command) {
        case SessionCommand::resume:
        case SessionCommand::restart:
            return QStringLiteral("Restart and delete the worktree");
        case SessionCommand::terminate:
            return QStringLiteral("Stop and delete the worktree");
        case SessionCommand::kill:
            return QStringLiteral("Kill and delete the worktree");
        case SessionCommand::del:
            break;
    }
    return QStringLiteral("Delete workspace and files");
}

std::optional<SessionConfirmation> SessionConfirmation::make(SessionCommand command,
                                                             const SessionContext& context,
                                                             SessionCommandIntent intent) {
    if (command == SessionCommand::resume)
        return std::nullopt;
    // Only kill and delete take the record away. For restart or terminate the keep-files intent is
    // ignored and the standard sheet is built.
    const bool removes = command == SessionCommand::kill || command == SessionCommand::del;
    if (intent == SessionCommandIntent::keepFiles && removes)
        return keepingFiles(command, context);

    const Workspace& w = context.workspace;
    const WorkspaceMode mode = modeOf(w);
    SessionConfirmation c;
    c.id = QUuid::createUuid();
    c.command = command;
    c.context = context;
    // The varnu:: qualifier is needed: inside this member function a bare title or confirmTitle
    // would find the data member of that name instead of the free function.
    c.title = varnu::title(command) + QLatin1Char(' ') + quoted(w.name) + QLatin1Char('?');
    c.paragraphs.push_back(paragraph(firstParagraph(command), Weight::plain));
    c.paragraphs.push_back(secondParagraph(command, w, mode));
    c.path = w.path;
    c.confirmTitle = varnu::confirmTitle(command, mode);
    // Offered in unknown mode too, because there the person cannot be told whether the files would
    // survive. Direct mode leaves them in place anyway, so it gets no second action.
    if (removes && mode != WorkspaceMode::direct)
        c.keepFiles = KeepFilesOption{
            QStringLiteral("Remove from list, keep files"),
            QStringLiteral("Removes Varnu's record without telling the agent to tidy up. The "
                           "directory on ") +
                w.agentHostHostname +
                QStringLiteral(" stays exactly as it is — orphaned, but intact.")};
    c.primaryKeepsFiles = false;
    return c;
}

}  // namespace varnu
