/*
 * Checks how audit events are put into words for the activity list. One part maps an action such
 * as "workspace.spawned" to a fixed phrase and says whether the action has one at all. The other
 * builds a short detail line from the event's metadata by taking known keys in a fixed order and
 * joining their values with a dot. Both are plain functions of their input, so the tests run
 * through tables without a fixture, fake calls or a clock.
 */
#include <gtest/gtest.h>

#include "features/organisation/ActivityPhrase.h"
#include "wire/JSONValue.h"

namespace varnu {
namespace {

// Every action the list puts into words, with its phrase; anything else is counted, not
// listed, and its verb is the action itself.
TEST(ActivityPhraseTest, EveryListedActionHasItsPhraseAndOthersKeepTheirName) {
    // Each row pairs the exact action with the exact phrase shown to people. A new, renamed or
    // reworded action in ActivityPhrase needs the same change here.
    const std::pair<const char*, const char*> table[] = {
        {"workspace.spawned", "started a workspace"},
        {"workspace.restarted", "restarted a workspace"},
        {"workspace.resumed", "resumed a workspace"},
        {"workspace.renamed", "renamed a workspace"},
        {"workspace.terminate.requested", "stopped a workspace"},
        {"workspace.deleted", "deleted a workspace"},
        {"workspace.force_deleted", "force-deleted a workspace"},
        {"workspace.hooks_toggled", "changed workspace notifications"},
        {"workspace.completed", "reported a workspace as finished"},
        {"workspace.failed", "reported a workspace as failed"},
        {"workspace.error", "reported an error on a workspace"},
        {"repository.registered", "registered a project"},
        {"repository.gc", "cleaned up a project nothing pointed at"},
        {"agent.enrolled", "connected an agent"},
        {"agent.logout", "disconnected an agent"},
        {"agent.device_approved", "approved an agent device"},
        {"agent.token_rotated", "rotated an agent token"},
        {"agent.token_revoked", "revoked an agent token"},
        {"agent.upgrade_failed", "failed to update"},
        {"agent_host.renamed", "renamed an agent"},
        {"agent_host.deleted", "removed an agent"},
        {"agent_host.browse_roots_set", "changed which folders an agent can browse"},
        {"agent_host.join_token_minted", "created an agent join link"},
        {"agent_host.upgrade_requested", "asked an agent to update"},
        {"agent_host.upgrade_forced", "forced an agent to update, ending its sessions"},
        {"agent_user.added", "mapped a person to a UNIX user"},
        {"agent_user.joined", "asked to use an agent"},
        {"agent_user.approved", "approved someone on an agent"},
        {"agent_user.suspended", "suspended someone on an agent"},
        {"agent_user.removed", "removed a person from an agent"},
        {"invitation.created", "invited someone"},
        {"invitation.accepted", "accepted an invitation"},
        {"invitation.revoked", "revoked an invitation"},
        {"membership.role_changed", "changed someone's role"},
        {"membership.removed", "removed someone from the organisation"},
        {"membership.left", "left the organisation"},
        {"account.created", "created this organisation"},
        {"account.renamed", "renamed this organisation"},
        {"account.deleted", "deleted this organisation"},
        {"account.plan.updated", "changed the plan"},
    };
    // The loop below proves that every row is known, but it cannot notice an action missing from
    // the table. Comparing the counts closes that gap: an action added to ActivityPhrase without a
    // row here makes the numbers differ.
    EXPECT_EQ(ActivityPhrase::verbCount(), int(std::size(table)));
    for (const auto& [action, phrase] : table) {
        // hasVerb is checked separately because verb also returns text for unknown actions; only
        // hasVerb tells a real phrase from an action handed back unchanged.
        EXPECT_TRUE(ActivityPhrase::hasVerb(QString::fromLatin1(action))) << action;
        EXPECT_EQ(ActivityPhrase::verb(QString::fromLatin1(action)), QString::fromUtf8(phrase))
            << action;
    }
    // Matched exactly: another letter case, a prefix or bookkeeping is not listed.
    for (const char* other :
         {"Workspace.spawned", "workspace.spawn", "agent.token_registered", ""}) {
        // "workspace.spawn" lacks only the last two letters of a listed action and still must not
        // match. The empty action is handled like any other unknown one and gives an empty verb.
        EXPECT_FALSE(ActivityPhrase::hasVerb(QString::fromLatin1(other))) << other;
        EXPECT_EQ(ActivityPhrase::verb(QString::fromLatin1(other)), QString::fromLatin1(other));
    }
}

TEST(ActivityPhraseTest, DetailTakesTheKnownKeysInOrderAndSkipsWhatIsNotText) {
    using O = JSONValue::Object;
    // A missing detail is kept apart from an empty one: when nothing usable is found the result is
    // nullopt, never an empty string.
    struct Case {
        const char* name;
        std::optional<JSONValue> metadata;
        std::optional<QString> detail;
    };
    // The cases cover three rules. Metadata that is not an object gives no detail, even a plain
    // string. Within an object, text and numbers are used, while empty strings, booleans, nulls
    // and nested objects are passed over without ending the search: an empty nickname still leaves
    // "mini" from hostname. Numbers lose a needless fraction, so 2.0 becomes "2" but 2.5 stays
    // "2.5". The last case writes the ten known keys in reverse, so its expected text spells out
    // the whole order, from name to path.
    const Case cases[] = {
        {"no metadata", std::nullopt, std::nullopt},
        {"a plain string", JSONValue::string("mini"), std::nullopt},
        {"an array", JSONValue::array({JSONValue::string("mini")}), std::nullopt},
        {"empty nickname skipped",
         JSONValue::object(
             O{{"hostname", JSONValue::string("mini")}, {"nickname", JSONValue::string("")}}),
         QStringLiteral("mini")},
        {"key order, not insertion order",
         JSONValue::object(
             O{{"mode", JSONValue::string("worktree")}, {"cli", JSONValue::string("codex")}}),
         QStringLiteral("codex · worktree")},
        {"whole number", JSONValue::object(O{{"name", JSONValue::number(2)}}), QStringLiteral("2")},
        {"whole double", JSONValue::object(O{{"name", JSONValue::number(2.0)}}),
         QStringLiteral("2")},
        {"fraction", JSONValue::object(O{{"name", JSONValue::number(2.5)}}), QStringLiteral("2.5")},
        {"negative", JSONValue::object(O{{"plan", JSONValue::number(-7)}}), QStringLiteral("-7")},
        {"boolean", JSONValue::object(O{{"name", JSONValue::boolean(true)}}), std::nullopt},
        {"null and object",
         JSONValue::object(O{{"name", JSONValue::null()}, {"role", JSONValue::object(O{})}}),
         std::nullopt},
        {"only unknown keys",
         JSONValue::object(O{{"n", JSONValue::number(1)}, {"title", JSONValue::string("x")}}),
         std::nullopt},
        {"all ten",
         JSONValue::object(O{{"path", JSONValue::string("/p")},
                             {"role", JSONValue::string("admin")},
                             {"plan", JSONValue::string("team")},
                             {"mode", JSONValue::string("direct")},
                             {"cli", JSONValue::string("claude-code")},
                             {"unixUsername", JSONValue::string("ada")},
                             {"email", JSONValue::string("a@b.c")},
                             {"nickname", JSONValue::string("nick")},
                             {"hostname", JSONValue::string("host")},
                             {"name", JSONValue::string("n")}}),
         QStringLiteral(
             "n · host · nick · a@b.c · ada · claude-code · direct · team · admin · /p")},
    };
    for (const Case& c : cases) {
        // Only the metadata is filled in, so the detail cannot depend on the event's action or its
        // other fields.
        AuditEvent e;
        e.metadata = c.metadata;
        // Compares optionals, so a case expecting nullopt fails if detail returns an empty string
        // instead.
        EXPECT_EQ(ActivityPhrase::detail(e), c.detail) << c.name;
    }
}

}  // namespace
}  // namespace varnu
