/*
 * Turns a host trust prompt or an encryption block into plain values for a view: texts, a symbol
 * name, button titles and enabled flags. dialog() picks wording and button roles from the prompt's
 * occasion, while paneMessage() picks a symbol from the block's kind and gets its button from
 * actionTitle(). Nothing is kept between calls, so a change of `busy` shows only in a newly built
 * Dialog.
 */
#include "e2e/E2ETrustPresentation.h"

namespace varnu {

E2ETrustPresentation::Dialog E2ETrustPresentation::dialog(const HostTrustPrompt& prompt,
                                                          bool busy) {
    Dialog d;
    const bool changed = prompt.occasion.kind == HostTrustPrompt::Occasion::Kind::keyChanged;
    d.hostLabel = prompt.hostLabel;
    d.fingerprint = prompt.key.fingerprint;
    if (changed) {
        d.title = QStringLiteral("This host's key changed");
        d.explanation = QStringLiteral(
            "Either the agent was reinstalled on that machine, or something is impersonating "
            "it. Run `varnu-agent doctor` on the host and compare the fingerprint. Don't type "
            "anything into this workspace until it matches.");
        d.previousFingerprint = prompt.occasion.previous;
        // Return cancels: trusting a changed key takes a deliberate click.
        d.secondaryTitle = QStringLiteral("Trust the new key");
        d.primaryTitle = QStringLiteral("Cancel");
        d.primaryConfirms = false;
        // While busy both buttons are off, Cancel included; the first-time dialog below leaves its
        // Cancel enabled.
        d.secondaryEnabled = !busy;
        d.primaryEnabled = !busy;
    } else {
        // primaryConfirms keeps its default of true and previousFingerprint stays empty, so here
        // Return trusts the host.
        d.title = QStringLiteral("Verify this host");
        d.explanation = QStringLiteral(
            "First time attaching to this host. To make sure nobody between you and your "
            "machine is impersonating it, check that the fingerprint below matches what "
            "`varnu-agent doctor` prints on the machine itself.");
        d.secondaryTitle = QStringLiteral("Cancel");
        d.primaryTitle =
            busy ? QStringLiteral("Recording…") : QStringLiteral("Match — trust this host");
        d.primaryEnabled = !busy;
    }
    return d;
}

std::optional<QString> E2ETrustPresentation::actionTitle(E2EBlock::Action action) {
    switch (action) {
        case E2EBlock::Action::verifyFingerprint:
            return QStringLiteral("Verify fingerprint");
        case E2EBlock::Action::reconnect:
            return QStringLiteral("Reconnect");
        // Leaves the switch for the nullopt below, which means a pane without a button.
        case E2EBlock::Action::none:
            break;
    }
    return std::nullopt;
}

E2ETrustPresentation::PaneMessage E2ETrustPresentation::paneMessage(const E2EBlock& block) {
    using K = E2EBlock::Kind;
    PaneMessage m;
    switch (block.kind) {
        case K::hostKeyMissing:
        case K::trustUnknown:
        case K::deviceNotRegistered:
            m.symbol = QStringLiteral("clock");
            break;
        case K::trustDeclined:
            m.symbol = QStringLiteral("lock");
            break;
        case K::hostKeyChanged:
        case K::serverInconsistent:
            m.symbol = QStringLiteral("exclamationmark.shield");
            break;
        // Any kind not listed above, one added later included, gets this symbol without a compiler
        // warning, so a new kind that needs another must be given a case.
        default:
            m.symbol = QStringLiteral("lock.slash");
            break;
    }
    m.title = block.title();
    m.detail = block.detail();
    m.button = actionTitle(block.action());
    return m;
}

}  // namespace varnu
