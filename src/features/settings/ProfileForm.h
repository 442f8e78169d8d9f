#pragma once

#include <QString>
#include <optional>

#include "wire/WireMe.h"

namespace varnu {

// What the profile tab's form holds and decides: the fields as typed, the two consent
// boxes and whose values were last copied in. "Trimmed" is white space and line breaks
// off both ends.
struct ProfileForm {
    QString displayName;
    QString firstName;
    QString lastName;
    QString company;
    QString role;
    bool acceptedTerms = false;
    bool acceptedPrivacy = false;
    std::optional<QString> seededFor;

    // Copies the user's values in when the form was last filled for somebody else (or never):
    // a reload for the same person keeps what is typed. Another person starts with both
    // boxes unticked: consent is never carried from one person to the next. Answers whether
    // it filled the form.
    bool seed(const std::optional<MeResponse>& me);

    // The trimmed name differs from the stored one (none, or no user, counts as "").
    bool displayNameChanged(const std::optional<MeResponse>& me) const;
    bool namesMissing() const;
    // Names present, and the profile already complete or both boxes ticked.
    bool canSaveProfile(const std::optional<MeResponse>& me) const;
};

}  // namespace varnu
