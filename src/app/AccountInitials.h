#pragma once

#include <QString>
#include <optional>

namespace varnu {

// The names of the signed-in user that the account menu's label is made from.
struct AccountNames {
    QString email;
    std::optional<QString> displayName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

// The account menu's label: "?" with no user; else the initials of the first and last
// name; else of the first two words of the display name (or the first two characters of a
// one-word name); else the first two characters of the e-mail address. Characters are
// what a reader sees as one (a letter with its accents), upper-cased in full, so the result
// can be longer than two code units.
QString accountInitials(const std::optional<AccountNames>& user);

}  // namespace varnu
