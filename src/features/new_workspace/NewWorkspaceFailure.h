#pragma once

#include <QString>
#include <QUuid>
#include <exception>

#include "platform/Tone.h"

namespace varnu {

class APIError;

// The step of the new-workspace sheet or its folder picker that failed.
struct NewWorkspaceStage {
    enum class Kind { registerFolder, spawn, browse, createFolder, duplicateFolder };
    Kind kind = Kind::spawn;
    bool clone = false;  // registerFolder only: the form clones a repository

    static NewWorkspaceStage registerFolder(bool clone) { return {Kind::registerFolder, clone}; }
    static NewWorkspaceStage spawn() { return {Kind::spawn, false}; }
    static NewWorkspaceStage browse() { return {Kind::browse, false}; }
    static NewWorkspaceStage createFolder() { return {Kind::createFolder, false}; }
    static NewWorkspaceStage duplicateFolder() { return {Kind::duplicateFolder, false}; }
    bool isFolderOperation() const {
        return kind == Kind::browse || kind == Kind::createFolder || kind == Kind::duplicateFolder;
    }
    bool operator==(const NewWorkspaceStage&) const = default;
};

// The names the failure sentences need: the host's display name and the agent's command
// ("" in the folder picker).
struct NewWorkspaceFailureContext {
    QString host;
    QString agent;
    bool operator==(const NewWorkspaceFailureContext&) const = default;
};

// The one failure the sheet or its folder picker shows: whole sentences saying what
// happened, whether anything was created and what to do next, with a tone and what the
// views may offer.
struct NewWorkspaceFailure {
    QUuid id = QUuid::createUuid();  // two failures with one text are still two
    QString text;
    Tone tone = Tone::failed;
    bool leftFailedRow = false;  // the control plane left a failed workspace in the list
    bool canRetry = false;       // the same attempt may be repeated unchanged
    bool sessionEnded = false;   // nothing more can be done before signing in again

    // Everything but the identity.
    bool sameAs(const NewWorkspaceFailure& other) const {
        return text == other.text && tone == other.tone && leftFailedRow == other.leftFailedRow &&
               canRetry == other.canRetry && sessionEnded == other.sessionEnded;
    }
    bool operator==(const NewWorkspaceFailure&) const = default;

    static NewWorkspaceFailure from(const APIError& error, NewWorkspaceStage stage,
                                    const NewWorkspaceFailureContext& context);
    // A failure that is no control-plane answer: `lead` (ending in ": ") and what went wrong.
    static NewWorkspaceFailure local(const QString& lead, const QString& what);
    // What a thrown error that is no control-plane answer says, for `local`.
    static QString localText(const std::exception_ptr& error);
};

}  // namespace varnu
