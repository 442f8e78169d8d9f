/*
 * Words each upload refusal twice from the same code: message() for the person, what() for code
 * that catches a std::exception.
 */
#include "e2e/E2EUploadError.h"

namespace varnu {

QString E2EUploadError::message() const {
    switch (m_code) {
        case Code::tooLarge:
            // Integer division drops any fraction: 20'971'520 bytes reads as 20 MiB, but 1'572'864
            // would read as 1.
            return QStringLiteral("That file is too large (max %1 MiB).")
                .arg(m_maxBytes / 1'048'576);
        case Code::notReady:
            return QStringLiteral(
                "Establishing the secure connection — try the attachment again in a moment.");
        case Code::invalidName:
            return QStringLiteral(
                "That filename can't be used — the agent accepts a single name, not a path.");
    }
    return {};
}

const char* E2EUploadError::what() const noexcept {
    switch (m_code) {
        case Code::tooLarge:
            // A literal needs no allocation, which suits noexcept, and outlives the exception.
            return "file too large for a sealed upload";
        case Code::notReady:
            return "the encrypted session has no key yet";
        case Code::invalidName:
            return "the filename is not a single plain name";
    }
    return "sealed upload refused";
}

}  // namespace varnu
