/*
 * Fills the profile form from the loaded user and decides whether it may be saved. Seeding is
 * keyed on the user's id, and the checks trim what was typed without changing the fields.
 */
#include "features/settings/ProfileForm.h"

namespace varnu {

bool ProfileForm::seed(const std::optional<MeResponse>& me) {
    if (!me)
        return false;
    const MeUser& user = me->user;
    // A form never seeded holds no id, which equals no user's id, so the first user fills it.
    if (seededFor == user.id)
        return false;
    seededFor = user.id;
    displayName = user.displayName.value_or(QString());
    firstName = user.firstName.value_or(QString());
    lastName = user.lastName.value_or(QString());
    company = user.companyName.value_or(QString());
    role = user.jobRole.value_or(QString());
    acceptedTerms = false;
    acceptedPrivacy = false;
    return true;
}

bool ProfileForm::displayNameChanged(const std::optional<MeResponse>& me) const {
    const QString stored = me ? me->user.displayName.value_or(QString()).trimmed() : QString();
    return displayName.trimmed() != stored;
}

bool ProfileForm::namesMissing() const {
    return firstName.trimmed().isEmpty() || lastName.trimmed().isEmpty();
}

bool ProfileForm::canSaveProfile(const std::optional<MeResponse>& me) const {
    if (namesMissing())
        return false;
    // With no user loaded the profile counts as incomplete, so both boxes are needed.
    const bool complete = me && me->user.isProfileComplete();
    return complete || (acceptedTerms && acceptedPrivacy);
}

}  // namespace varnu
