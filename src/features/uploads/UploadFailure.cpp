/*
 * Turns a failure's kind and the fields stored with it into the sentence a person reads, and tells
 * from the kind alone whether another try is offered. Which of the name, text, byte count and flag
 * carry meaning depends on the kind; the factories in the header fill them to match.
 */
#include "features/uploads/UploadFailure.h"

#include "features/files/FilesTypes.h"

namespace varnu {

namespace {
// Used only in the wording below, where the sentences add the closing slash themselves.
// UploadPresentation.cpp spells the folder out again, so a change here has to be made there too.
const QString kFolder = QStringLiteral(".varnu/uploads");
}

QString UploadFailure::message() const {
    // There is no default label, so a compiler with switch warnings on can point out a new kind
    // that has no sentence.
    switch (m_kind) {
        case Kind::notLive:
            return m_flag ? QStringLiteral(
                                "This workspace has failed, so nothing is there to "
                                "receive the file. Resume it first.")
                          : QStringLiteral(
                                "This workspace isn't running, so nothing is there "
                                "to receive the file.");
        case Kind::noAgentUser:
            return m_flag ? QStringLiteral(
                                "Your access to this host is waiting for approval. "
                                "An admin has to approve you under Manage users "
                                "before you can write files here.")
                          : QStringLiteral(
                                "You're not registered on this host yet. Ask an "
                                "admin to map you to a UNIX user under Manage users.");
        case Kind::channelNotReady:
            return m_text;
        case Kind::tooLarge:
            // The 20 MiB is fixed text, as it is on the drop card, so a new limit has to be
            // written into both.
            return m_name + QStringLiteral(" is ") + fileSizeText(m_bytes) +
                   QStringLiteral(
                       " — the limit is 20 MiB. Split it, or copy it onto the host "
                       "another way.");
        case Kind::isDirectory:
            return m_name + QStringLiteral(
                                " is a folder. Compress it first — an attachment is a single "
                                "file.");
        case Kind::unreadable:
            return QStringLiteral("Couldn't read ") + m_name + QStringLiteral(": ") + m_text +
                   QStringLiteral(". Check the file is still where you dragged it from.");
        case Kind::empty:
            return m_name + QStringLiteral(" is empty, so there is nothing to send.");
        case Kind::unusableName:
            return QStringLiteral("“") + m_name +
                   QStringLiteral("” can't be uploaded: it names a folder, not a file.");
        case Kind::rejected:
            return QStringLiteral("Upload failed: ") + m_text;
        // The phrase sits mid-sentence: "socket closed" gives "Upload failed: socket closed. Try
        // again.", and a phrase with its own full stop would show two.
        case Kind::connectionLost:
            return QStringLiteral("Upload failed: ") + m_text + QStringLiteral(". Try again.");
        case Kind::socketRefused:
            return QStringLiteral("Upload failed: ") + m_text + QStringLiteral(".");
        case Kind::sealingUnavailable:
            return QStringLiteral(
                "This workspace is zero-knowledge and its encrypted channel "
                "isn't open. Reconnect the terminal, then attach the file "
                "again.");
        case Kind::sealingFailed:
            return QStringLiteral(
                "Couldn't encrypt the file for this workspace. Reconnect the "
                "terminal to redo the handshake, then try again.");
        case Kind::cancelledClean:
            return QStringLiteral("Cancelled. Nothing was written on the host.");
        case Kind::cancelledLate:
            return QStringLiteral(
                       "Cancelled after the last chunk was sent — the file may still "
                       "land in ") +
                   kFolder + QStringLiteral("/. Check there before sending it again.");
        case Kind::ackUnreadable:
            return QStringLiteral(
                       "The file may have been uploaded, but this computer couldn't "
                       "read the confirmation. Check ") +
                   kFolder + QStringLiteral("/ in the workspace before sending it again.");
        // The 90 is typed into the sentence and does not follow kAckWait in UploadCoordinator; the
        // two have to change together.
        case Kind::ackTimedOut:
            return QStringLiteral(
                       "No confirmation from the agent after 90s. The file may have "
                       "landed in ") +
                   kFolder + QStringLiteral("/ — check there before sending it again.");
    }
    // Reached only if m_kind holds a value outside the enumeration.
    return {};
}

// Names the kinds that lie in the file itself and lets the rest through, so a new kind offers a
// retry unless it is added here. Cancellations and an agent's refusal stay retryable.
bool UploadFailure::retryable() const {
    return m_kind != Kind::tooLarge && m_kind != Kind::isDirectory && m_kind != Kind::empty &&
           m_kind != Kind::unusableName;
}

}  // namespace varnu
