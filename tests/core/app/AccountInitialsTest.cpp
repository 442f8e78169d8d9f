/*
 * Checks which source accountInitials takes its letters from: first and last name, then display
 * name, then e-mail, with "?" when there is no account. A single table drives the cases, and blank
 * names count as absent.
 */
#include <gtest/gtest.h>

#include "app/AccountInitials.h"

namespace varnu {
namespace {

TEST(AccountInitials, FirstRuleThatAppliesWins) {
    using O = std::optional<QString>;
    struct Case {
        const char* name;
        AccountNames user;
        QString expected;
    };
    // The values run e-mail, display name, first name, last name. A lone first or last name gives
    // one letter, while a one-word display name or an e-mail gives two. The sharp s literal is
    // split before "a" because a hex escape would otherwise swallow that letter as another digit.
    const Case cases[] = {
        {"first and last", {"ada@x.io", O("Grace"), O("ada"), O("lovelace")}, "AL"},
        {"first only", {"ada@x.io", std::nullopt, O("ada"), std::nullopt}, "A"},
        {"last only", {"ada@x.io", std::nullopt, O("  "), O("lovelace")}, "L"},
        {"names trimmed of blanks", {"a@x.io", std::nullopt, O("\t ada "), O(" byron")}, "AB"},
        {"display of two words, many spaces", {"a@x.io", O("grace    hopper"), {}, {}}, "GH"},
        {"display of three words", {"a@x.io", O("grace brewster hopper"), {}, {}}, "GB"},
        {"display of one word", {"a@x.io", O("grace"), {}, {}}, "GR"},
        {"display only spaces", {"zoe@x.io", O("   "), O(""), O("")}, "ZO"},
        {"e-mail", {"zoe@x.io", std::nullopt, std::nullopt, std::nullopt}, "ZO"},
        {"empty e-mail", {"", std::nullopt, std::nullopt, std::nullopt}, ""},
        // One character as a reader sees it: a letter with a combining accent stays whole.
        {"combining accent",
         {"a@x.io", O(QString::fromUtf8("e\xCC\x81mile")), {}, {}},
         QString::fromUtf8("E\xCC\x81M")},
        // Full upper-case mapping: one letter may become two.
        {"sharp s",
         {"a@x.io", std::nullopt,
          O(QString::fromUtf8("\xC3\x9F"
                              "a")),
          O("b")},
         "SSB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accountInitials(c.user), c.expected) << c.name;
    // No account differs from an account with an empty e-mail, which gives "" above.
    EXPECT_EQ(accountInitials(std::nullopt), "?");
}

}  // namespace
}  // namespace varnu
