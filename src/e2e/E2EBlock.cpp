/*
 * Turns the reason a workspace cannot open or go on into the words, tone and offered action that
 * belong to it. The factories fill only the payload a kind uses, and the four presentation methods
 * each switch on the kind, so one block gives consistent text, colour and action. For a refused
 * session key the agent's reason string is a second selector beside the kind. Nothing here changes
 * a block once it is built. A new kind needs a decision in each of these switches and in the
 * equality operator.
 */
#include "e2e/E2EBlock.h"

namespace varnu {
namespace {

// The plain comparison runs first, so normalization is only paid for when the strings differ. An é
// stored as one code point equals e followed by a combining acute accent, because both compose to
// the same NFC form, while "Host" and "host" stay different.
bool sameText(const QString& a, const QString& b) {
    return a == b ||
           a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Absent and empty are different values: nullopt does not equal an engaged empty string.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value())
        return false;
    // Both sides agree on presence by now, so testing one is enough before dereferencing both.
    return !a || sameText(*a, *b);
}

}  // namespace

// The label is shown by detail() as the first words of its sentence; title() does not use it.
E2EBlock E2EBlock::hostKeyMissing(QString hostLabel) {
    return {.kind = Kind::hostKeyMissing, .hostLabel = std::move(hostLabel)};
}

E2EBlock E2EBlock::trustUnknown(QString detail) {
    return {.kind = Kind::trustUnknown, .detailText = std::move(detail)};
}

E2EBlock E2EBlock::trustRefused(QString detail) {
    return {.kind = Kind::trustRefused, .detailText = std::move(detail)};
}

E2EBlock E2EBlock::deviceNotRegistered(std::optional<QString> detail) {
    return {.kind = Kind::deviceNotRegistered, .detailText = std::move(detail)};
}

E2EBlock E2EBlock::sessionKeyRefused(QString reason, std::optional<QString> detail) {
    return {.kind = Kind::sessionKeyRefused,
            .reason = std::move(reason),
            .detailText = std::move(detail)};
}

E2EBlock E2EBlock::sessionKeyUntrusted(QString detail) {
    return {.kind = Kind::sessionKeyUntrusted, .detailText = std::move(detail)};
}

// Meant for kinds that carry no payload, since the text fields stay empty. Passing trustUnknown
// would compile, but its detail() would then begin with the full stop that normally follows the
// payload.
E2EBlock E2EBlock::of(Kind kind) {
    return {.kind = kind};
}

// Compares only the payload that the kind uses, so a stray value in an unrelated field does not
// make two blocks differ. The defaulted equality of E2EChannelState::Failed relies on this
// operator.
bool E2EBlock::operator==(const E2EBlock& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
        case Kind::hostKeyMissing:
            return sameText(hostLabel, other.hostLabel);
        case Kind::trustUnknown:
        case Kind::trustRefused:
        case Kind::deviceNotRegistered:
        case Kind::sessionKeyUntrusted:
            return sameText(detailText, other.detailText);
        case Kind::sessionKeyRefused:
            return sameText(reason, other.reason) && sameText(detailText, other.detailText);
        // Kinds without a payload are equal as soon as the kinds match. A new kind that carries a
        // payload must get its own case above, or two blocks with different payloads would compare
        // equal here.
        default:
            return true;
    }
}

QString E2EBlock::title() const {
    switch (kind) {
        case Kind::hostKeyMissing:
            return QStringLiteral("Waiting for this host's encryption key");
        case Kind::trustUnknown:
            return QStringLiteral("Couldn't check whether this host is trusted");
        case Kind::trustRefused:
            return QStringLiteral("Couldn't record your decision about this host");
        case Kind::deviceNotRegistered:
            return QStringLiteral("This computer isn't set up for encrypted workspaces yet");
        case Kind::sessionKeyRefused:
            // Only this reason changes the title. The other refusals share the general one and are
            // told apart in detail(). Reasons are matched exactly, including letter case.
            if (reason == QLatin1String("no_live_session"))
                return QStringLiteral("That session has ended");
            return QStringLiteral("The agent refused the encrypted channel");
        case Kind::sessionKeyUntrusted:
            return QStringLiteral("Couldn't verify this host's key");
        case Kind::trustDeclined:
            return QStringLiteral("Not connected");
        case Kind::hostKeyChanged:
            return QStringLiteral("This host's key changed");
        case Kind::serverInconsistent:
            return QStringLiteral("This host's key doesn't match its own fingerprint");
        case Kind::deviceRejected:
            return QStringLiteral("This computer isn't registered with your account");
        case Kind::handshakeStalled:
            return QStringLiteral("Couldn't set up encryption with the agent");
        // These two kinds share title, detail, tone and action, yet blocks of the two still
        // compare unequal because the kind is compared first.
        case Kind::channelUnusable:
        case Kind::cryptoFailing:
            return QStringLiteral("This secure session keeps failing");
        case Kind::encryptionLost:
            return QStringLiteral("This workspace is no longer reported as encrypted");
    }
    // Reached only if kind holds a value outside the enumerators; each named kind returns from the
    // switch.
    return {};
}

// Builds the longer explanation by joining the payload with fixed text, so the punctuation
// expected of a payload depends on the case. An absent detailText reads as an empty string in
// `given`.
QString E2EBlock::detail() const {
    const QString given = detailText.value_or(QString());
    switch (kind) {
        case Kind::hostKeyMissing:
            return hostLabel + QStringLiteral(
                                   " hasn't published its encryption key. Restart the "
                                   "agent on that machine — it registers the key when "
                                   "it reconnects.");
        case Kind::trustUnknown:
            // The full stop is added here, so the payload should come without one: "Request timed
            // out" becomes "Request timed out. Reconnect to try again" and so on.
            return given + QStringLiteral(
                               ". Reconnect to try again — until we can check, nothing "
                               "is sent to this workspace.");
        case Kind::trustRefused:
            return given + QStringLiteral(". Reconnect and verify the fingerprint again.");
        case Kind::deviceNotRegistered: {
            QString text =
                QStringLiteral("This computer isn't registered for encrypted workspaces yet");
            // The optional detail goes in brackets before the full stop, as in "isn't registered
            // for encrypted workspaces yet (timed out). Check your connection". Without it the
            // sentence closes directly.
            if (detailText)
                text += QStringLiteral(" (") + *detailText + u')';
            return text + QStringLiteral(". Check your connection and reopen the workspace.");
        }
        case Kind::sessionKeyRefused:
            // Known reasons get fixed advice and ignore detailText, although it still counts in
            // equality. Only a reason not listed here reaches the general sentence, which appends
            // the detail when there is one.
            if (reason == QLatin1String("no_live_session"))
                return QStringLiteral(
                    "The session behind this workspace has ended, so there's "
                    "nothing to connect to. Resume the workspace to start it "
                    "again.");
            if (reason == QLatin1String("not_e2e"))
                return QStringLiteral(
                    "This workspace isn't in zero-knowledge mode, so there's no "
                    "encrypted channel to open. Reopen it from the list.");
            if (reason == QLatin1String("kid_mismatch"))
                return QStringLiteral(
                    "This computer's encryption key wasn't accepted. Sign out and "
                    "back in to register a new one.");
            if (reason == QLatin1String("no_salt"))
                return QStringLiteral(
                    "The workspace is still starting up and has no encryption "
                    "key yet. Give it a moment and use Reconnect.");
            if (detailText)
                return QStringLiteral("The agent couldn't set up the encrypted channel. ") +
                       *detailText + u'.';
            return QStringLiteral("The agent couldn't set up the encrypted channel.");
        case Kind::sessionKeyUntrusted:
            // Unlike the trust cases, no full stop is inserted, so this payload has to be a
            // finished sentence with its own punctuation.
            return given + QStringLiteral(
                               " Don't type anything here. Run `varnu-agent doctor` on "
                               "the host and compare its fingerprint, then reconnect.");
        case Kind::trustDeclined:
            return QStringLiteral(
                "Verify this host's fingerprint to open encrypted workspaces on it.");
        case Kind::hostKeyChanged:
            return QStringLiteral(
                "Either the agent was reinstalled on that machine, or something "
                "is impersonating it. Run `varnu-agent doctor` on the host and "
                "compare the fingerprint. Don't type anything into this workspace "
                "until it matches.");
        case Kind::serverInconsistent:
            return QStringLiteral(
                "The key Varnu served and the fingerprint it published for it are "
                "not the same. Don't type anything here. Run `varnu-agent doctor` "
                "on the host and compare the fingerprint before reconnecting.");
        case Kind::deviceRejected:
            return QStringLiteral("Sign out and back in, then reopen the workspace.");
        case Kind::handshakeStalled:
            return QStringLiteral(
                "The workspace may not be running. Try Reconnect, or check the "
                "agent on that host.");
        case Kind::channelUnusable:
        case Kind::cryptoFailing:
            return QStringLiteral(
                "The agent can't read what this computer sends. Close the "
                "workspace and open it again; if it keeps happening, restart the "
                "agent on that host.");
        case Kind::encryptionLost:
            return QStringLiteral(
                "This computer has seen it encrypted end to end, and now the service "
                "says it isn't. Nothing is sent to it in the clear. Ask whoever runs "
                "that host whether encryption was turned off on purpose.");
    }
    return {};
}

// Waiting covers states that may still resolve or that wait on the person; the rest count as
// failed. The default means a new kind shows as failed until it is listed here.
Tone E2EBlock::tone() const {
    switch (kind) {
        case Kind::hostKeyMissing:
        case Kind::trustUnknown:
        case Kind::deviceNotRegistered:
        case Kind::trustDeclined:
            return Tone::waiting;
        case Kind::sessionKeyRefused:
            // A missing salt means the workspace is still starting, so it is the one refusal shown
            // as waiting. action() singles out the same reason to offer Reconnect, and the two
            // must stay in step.
            return reason == QLatin1String("no_salt") ? Tone::waiting : Tone::failed;
        default:
            return Tone::failed;
    }
}

E2EBlock::Action E2EBlock::action() const {
    switch (kind) {
        case Kind::hostKeyMissing:
        case Kind::trustUnknown:
        case Kind::deviceNotRegistered:
        case Kind::handshakeStalled:
        case Kind::channelUnusable:
        case Kind::cryptoFailing:
            return Action::reconnect;
        // These cases hinge on the host's fingerprint, so the person is sent to verify it rather
        // than merely to reconnect.
        case Kind::trustRefused:
        case Kind::trustDeclined:
        case Kind::hostKeyChanged:
        case Kind::serverInconsistent:
            return Action::verifyFingerprint;
        case Kind::sessionKeyRefused:
            // For the other refusals the button would not help: detail() points elsewhere, for
            // example to resuming the workspace after no_live_session or signing in again after
            // kid_mismatch.
            return reason == QLatin1String("no_salt") ? Action::reconnect : Action::none;
        // No button is offered because the first remedy lies outside the workspace: checking on
        // the host, signing in again, or asking whoever runs the host.
        case Kind::sessionKeyUntrusted:
        case Kind::deviceRejected:
        case Kind::encryptionLost:
            return Action::none;
    }
    return Action::none;
}

}  // namespace varnu
