/*
 * Checks the password form by comparing and counting text as a reader sees it, not as it is
 * encoded. The notices and the final gate share one length count and one comparison, so they can't
 * disagree.
 */
#include "features/settings/PasswordChange.h"

#include "platform/Graphemes.h"

namespace varnu {

int PasswordChange::length(const QString& text) {
    return graphemeCount(text);
}

bool PasswordChange::same(const QString& a, const QString& b) {
    // An é typed as one code point equals an e followed by a combining accent.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool PasswordChange::mismatch() const {
    return !confirmation.isEmpty() && !same(confirmation, replacement);
}

std::optional<QString> PasswordChange::lengthNotice() const {
    const int n = length(replacement);
    if (replacement.isEmpty() || n >= kMinimumLength)
        return std::nullopt;
    return QStringLiteral("That's %1 characters. Varnu needs at least %2.")
        .arg(n)
        .arg(kMinimumLength);
}

bool PasswordChange::canChange(bool changing) const {
    return !changing && !current.isEmpty() && length(replacement) >= kMinimumLength &&
           same(replacement, confirmation) && !same(replacement, current);
}

}  // namespace varnu
