/*
 * Checks the rules behind two settings forms without a window or any calls. ProfileForm is seeded
 * from a loaded MeResponse, edited through its fields, and then asked whether there is something
 * to save, mostly by comparing with a person passed in again. PasswordChange answers from its
 * three typed strings alone. The tests set the fields directly, as typing would, and read the
 * answers that decide on buttons and notices.
 */
#include <gtest/gtest.h>

#include "features/settings/PasswordChange.h"
#include "features/settings/ProfileForm.h"

namespace varnu {
namespace {

// Email, first name and last name are the same for every id, so the id alone makes someone another
// person. The result is an optional because the form's methods also accept nullopt for nobody
// loaded.
std::optional<MeResponse> person(const char* id, std::optional<QString> displayName = {},
                                 std::optional<bool> complete = {}) {
    MeResponse me;
    me.user.id = QString::fromLatin1(id);
    me.user.email = QStringLiteral("ada@example.com");
    me.user.displayName = displayName;
    me.user.firstName = QStringLiteral("Ada");
    me.user.lastName = QStringLiteral("Lovelace");
    me.user.profileComplete = complete;
    return me;
}

TEST(SettingsFormsTest, TheProfileFormIsFilledOncePerPersonAndConsentIsNeverCarriedOver) {
    ProfileForm form;
    // Seeding with nobody loaded returns false and does not use up the one filling: the next call,
    // with u1, still fills the form and returns true.
    EXPECT_FALSE(form.seed(std::nullopt));
    EXPECT_TRUE(form.seed(person("u1", QStringLiteral(" Ada "))));
    EXPECT_EQ(form.displayName, " Ada ");  // as stored, not trimmed
    // These edits differ from what person() supplies, so a refill would show: "Augusta" would turn
    // back into "Ada" and the ticks would go.
    form.firstName = QStringLiteral("Augusta");
    form.acceptedTerms = true;
    form.acceptedPrivacy = true;
    // A reload for the same person keeps what is typed and ticked.
    EXPECT_FALSE(form.seed(person("u1")));
    EXPECT_EQ(form.firstName, "Augusta");
    EXPECT_TRUE(form.acceptedTerms);
    // Another person starts over, with both boxes unticked.
    EXPECT_TRUE(form.seed(person("u2")));
    EXPECT_EQ(form.firstName, "Ada");
    EXPECT_FALSE(form.acceptedTerms);
    EXPECT_FALSE(form.acceptedPrivacy);
}

TEST(SettingsFormsTest, SaveButtonsFollowTheTrimmedValues) {
    ProfileForm form;
    form.seed(person("u1", QStringLiteral("Ada")));
    const auto stored = person("u1", QStringLiteral("Ada"));
    // Trimming turns "  Ada \n" into "Ada", which equals the stored name, so there is nothing to
    // save.
    form.displayName = QStringLiteral("  Ada \n");
    EXPECT_FALSE(form.displayNameChanged(stored));
    form.displayName = QString();
    EXPECT_TRUE(form.displayNameChanged(stored));  // clearing is a change
    const auto unnamed = person("u1");
    // Blanks trim to nothing, and a person without a stored name counts as having an empty one, so
    // the two are equal.
    form.displayName = QStringLiteral("   ");
    EXPECT_FALSE(form.displayNameChanged(unnamed));
    form.displayName = QStringLiteral("A");
    EXPECT_TRUE(form.displayNameChanged(unnamed));
    EXPECT_TRUE(form.displayNameChanged(std::nullopt));

    struct Case {
        const char* name;
        QString first, last;
        bool terms, privacy;
        std::optional<bool> complete;
        bool canSave, namesMissing;
    };
    // With complete set to true the names are enough. With false, one ticked box still blocks
    // saving and two allow it. The last two rows tick both boxes so that the blank name alone is
    // what blocks; a space or a newline counts as blank.
    const Case cases[] = {
        {"complete profile needs no boxes", "Ada", "L", false, false, true, true, false},
        {"incomplete needs both boxes", "Ada", "L", true, false, false, false, false},
        {"false counts as absent", "Ada", "L", true, true, false, true, false},
        {"blank first name", "  ", "L", true, true, true, false, true},
        {"blank last name", "Ada", "\n", true, true, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        // The form is deliberately not seeded: whether boxes are needed comes from the person
        // passed to canSaveProfile, not from an earlier seed.
        ProfileForm f;
        f.firstName = c.first;
        f.lastName = c.last;
        f.acceptedTerms = c.terms;
        f.acceptedPrivacy = c.privacy;
        EXPECT_EQ(f.canSaveProfile(person("u1", {}, c.complete)), c.canSave) << c.name;
        EXPECT_EQ(f.namesMissing(), c.namesMissing) << c.name;
    }
}

TEST(SettingsFormsTest, PasswordRulesCountCharactersAndCompareCanonically) {
    // This spelling has 14 UTF-16 units and the precomposed one 13, so a plain QString comparison
    // would call them different. Both must count as the same password, or a repeat entered in the
    // other form would be refused.
    const QString decomposed = QStringLiteral("cafe\u0301-secret-x");  // e + combining acute
    const QString precomposed = QStringLiteral("caf\u00e9-secret-x");
    struct Case {
        const char* name;
        PasswordChange typed;
        bool mismatch;
        std::optional<QString> length;
        bool canChange;
    };
    // The three strings are the current password, the new one and its repeat. "abcdefghijk" has 11
    // characters and gets the notice; one more letter makes 12 and clears it. An empty repeat is
    // no mismatch yet, but still blocks the change. Reusing the current password blocks it too,
    // without either notice. "  abcdefghij" passes as 2 + 10 = 12, so passwords are not trimmed.
    const Case cases[] = {
        {"eleven characters",
         {"old", "abcdefghijk", "abcdefghijk"},
         false,
         "That's 11 characters. Varnu needs at least 12.",
         false},
        {"twelve characters", {"old", "abcdefghijkl", "abcdefghijkl"}, false, std::nullopt, true},
        {"one character",
         {"old", "a", ""},
         false,
         "That's 1 characters. Varnu needs at least 12.",
         false},
        {"repeat not typed yet", {"old", "abcdefghijkl", ""}, false, std::nullopt, false},
        {"repeat differs", {"old", "abcdefghijkl", "abcdefghijkX"}, true, std::nullopt, false},
        {"same as the current one",
         {"abcdefghijkl", "abcdefghijkl", "abcdefghijkl"},
         false,
         std::nullopt,
         false},
        {"current not typed", {"", "abcdefghijkl", "abcdefghijkl"}, false, std::nullopt, false},
        {"spaces count", {"old", "  abcdefghij", "  abcdefghij"}, false, std::nullopt, true},
        {"a combining mark is one character and matches its precomposed form",
         {"old", decomposed, precomposed},
         false,
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.typed.mismatch(), c.mismatch) << c.name;
        EXPECT_EQ(c.typed.lengthNotice(), c.length) << c.name;
        EXPECT_EQ(c.typed.canChange(false), c.canChange) << c.name;
        // Passing true refuses the change whatever is typed, even for the rows that are otherwise
        // acceptable.
        EXPECT_FALSE(c.typed.canChange(true)) << c.name;
    }
}

}  // namespace
}  // namespace varnu
