#pragma once

#include <QString>
#include <optional>

namespace varnu {

// The password form's rules. Lengths count user-perceived characters; two texts match when
// they are canonically equivalent. Passwords are never trimmed.
struct PasswordChange {
    static constexpr int kMinimumLength = 12;

    QString current;
    QString replacement;
    QString confirmation;

    // The repeat is typed and differs from the new password.
    bool mismatch() const;
    // The new password is typed and too short: "That's 7 characters. Varnu needs at least 12."
    std::optional<QString> lengthNotice() const;
    // Not already changing, the current one typed, the new one long enough, repeated and
    // different from the current one.
    bool canChange(bool changing) const;

    static int length(const QString& text);
    static bool same(const QString& a, const QString& b);
};

}  // namespace varnu
