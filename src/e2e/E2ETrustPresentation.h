#pragma once

#include <QString>
#include <optional>

#include "e2e/E2EBlock.h"
#include "e2e/HostTrustService.h"

namespace varnu {

// What the trust and encryption views show, decided without widgets.
struct E2ETrustPresentation {
    // The fingerprint dialog of one prompt.
    struct Dialog {
        QString title;
        QString hostLabel;
        QString explanation;
        QString fingerprint;
        std::optional<QString> previousFingerprint;  // key changed: shown muted below
        QString secondaryTitle;
        QString primaryTitle;
        // The primary button (the one Return presses) confirms; otherwise it cancels.
        bool primaryConfirms = true;
        bool primaryEnabled = true;
        bool secondaryEnabled = true;
    };
    static Dialog dialog(const HostTrustPrompt& prompt, bool busy);

    // The full-pane message of a block: its symbol, texts and button.
    struct PaneMessage {
        QString symbol;
        QString title;
        QString detail;
        std::optional<QString> button;  // "Verify fingerprint" or "Reconnect"
    };
    static PaneMessage paneMessage(const E2EBlock& block);
    static std::optional<QString> actionTitle(E2EBlock::Action action);
};

}  // namespace varnu
