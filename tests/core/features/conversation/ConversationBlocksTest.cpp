/*
 * Checks how a transcript becomes the blocks shown in a conversation and how a fresh batch of
 * events is merged into the list already held. Blocks and event lists are rendered as short
 * strings, so a whole result can be compared and read at once. Each grouping case runs twice: over
 * the full list, and event by event through a Grouping that has to agree with the full pass at
 * each step. The remaining tests cover the command tags read from hidden entries, the removal of
 * duplicates and the reset that joins old and new events.
 */
#include <gtest/gtest.h>

#include "ConversationEvents.h"
#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ConversationMerge.h"

namespace varnu {
namespace {

// "prose:a | work:w-c1[c1=r1 c2…] | command:x(name)"; a pair shows its call id, "=" and its
// result id, "…" while it runs.
QString shape(const std::vector<ConversationBlock>& blocks) {
    QStringList out;
    for (const ConversationBlock& b : blocks) {
        switch (b.kind) {
            case ConversationBlock::Kind::user:
                out << "user:" + b.id();
                break;
            case ConversationBlock::Kind::prose:
                out << "prose:" + b.id();
                break;
            case ConversationBlock::Kind::image:
                out << "image:" + b.id();
                break;
            case ConversationBlock::Kind::notice:
                out << "notice:" + b.id();
                break;
            case ConversationBlock::Kind::command:
                out << "command:" + b.id() + "(" + b.name + ")";
                break;
            case ConversationBlock::Kind::work: {
                QStringList pairs;
                for (const ToolPairPtr& p : b.tools) {
                    // A pair can lack its call when a result arrives that no open call matches;
                    // "-" stands in its place.
                    const QString call = p->call ? p->call->id : QStringLiteral("-");
                    pairs << call + (p->result ? "=" + p->result->id : QStringLiteral("…"));
                }
                out << "work:" + b.id() + "[" + pairs.join(' ') + "]";
                break;
            }
        }
    }
    return out.join(" | ");
}

// Grouping kept from one event to the next gives, after every event, the blocks of the whole
// list so far; and the block it answers is the only one the event made or changed.
void expectGroupsOneAtATime(const std::vector<TranscriptEvent>& events, const char* name) {
    Conversation::Grouping grouping;
    for (size_t n = 0; n < events.size(); ++n) {
        // The old blocks are kept as strings, because add() may change a block in place and there
        // would be nothing left to compare with.
        std::vector<QString> before;
        for (const ConversationBlock& b : grouping.blocks())
            before.push_back(shape({b}));
        const std::optional<size_t> at = grouping.add(events[n]);
        // The reference is rebuilt from the first event each time, so it owes nothing to the state
        // the Grouping carries along.
        const std::vector<TranscriptEvent> prefix(events.begin(),
                                                  events.begin() + qsizetype(n + 1));
        // A failed ASSERT leaves only this helper, so the caller still goes on to its next case.
        ASSERT_EQ(shape(grouping.blocks()), shape(Conversation::blocks(prefix)))
            << name << ", after event " << n;
        std::optional<size_t> touched;
        for (size_t i = 0; i < grouping.blocks().size(); ++i) {
            // A block beyond the old count is new and counts as changed. When a result turns
            // "work:w-c1[c1…]" into "work:w-c1[c1=r1]", the same index shows a different string
            // and counts too.
            if (i < before.size() && shape({grouping.blocks()[i]}) == before[i])
                continue;
            EXPECT_FALSE(touched) << name << ": more than one block changed by event " << n;
            touched = i;
        }
        // The returned index is compared only when a visible change was found, since an event that
        // shows nothing may return an index or none.
        if (touched) {
            EXPECT_EQ(at, touched) << name << ", event " << n;
        }
        // A result that finds its pair already answered, or an event that shows nothing, may
        // still answer the block it joined; it never answers one past the end.
        if (at) {
            EXPECT_LT(*at, grouping.blocks().size()) << name << ", event " << n;
        }
    }
}

TEST(ConversationBlocks, Grouping) {
    // shape is the expected rendering, and working says whether the conversation still waits for
    // the assistant after its last event.
    struct Case {
        const char* name;
        std::vector<TranscriptEvent> events;
        const char* shape;
        bool working;
    };
    // In the second case the blank reply closes the block, yet rB still finds call B by its tool
    // id and lands there. The last block decides working: a user turn counts, and so does work
    // with an open pair, even if a later pair is answered, as in "c1… c2=r". Prose at the end
    // means not working, although c1 before it is still open.
    const Case cases[] = {
        {"empty", {}, "", false},
        {"a late result lands in its closed block; a blank reply splits and shows nothing",
         {test::say("p", "assistant", "Let me look"), test::toolCall("cA", "A", "Read"),
          test::toolResult("rA", "A"), test::toolCall("cB", "B", "Bash"),
          test::say("blank", "assistant", " \n\t"), test::toolResult("rB", "B")},
         "prose:p | work:w-cA[cA=rA cB=rB]",
         false},
        {"a hidden entry without a command tag does not split",
         {test::toolCall("cA", "A", "Read"), test::hidden("h", "bookkeeping"),
          test::toolCall("cB", "B", "Read")},
         "work:w-cA[cA… cB…]",
         true},
        {"an unclosed command tag splits and names the rest of the text",
         {test::toolCall("cA", "A", "Read"), test::hidden("h", "x<command-name> /clear \n"),
          test::toolCall("cB", "B", "Read")},
         "work:w-cA[cA…] | command:h(/clear) | work:w-cB[cB…]",
         true},
        {"a result without a call opens a block named after it",
         {test::say("u", "user", "go"), test::toolResult("r9", "nobody")},
         "user:u | work:w-r9[-=r9]",
         false},
        {"a second result for one call is a pair of its own",
         {test::toolCall("c", "A", "Read"), test::toolResult("r1", "A"),
          test::toolResult("r2", "A")},
         "work:w-c[c=r1 -=r2]",
         false},
        {"two calls with one tool id: the result answers the later",
         {test::toolCall("c1", "A", "Read"), test::toolCall("c2", "A", "Read"),
          test::toolResult("r", "A")},
         "work:w-c1[c1… c2=r]",
         true},
        {"a result before its call stays apart",
         {test::toolResult("r", "A"), test::toolCall("c", "A", "Read")},
         "work:w-r[-=r c…]",
         true},
        {"a user turn last means working; an image from the user is an image",
         {test::withKind(test::say("i", "user", ""), "image"), test::say("u", "user", "")},
         "image:i | user:u",
         true},
        {"notices and other roles; kinds and roles compare exactly",
         {test::withKind(test::say("n", "system", "hi"), "notice"), test::say("x", "tool", "x"),
          test::say("A", "Assistant", "x"), test::toolCall("c", "A", "Read"),
          test::toolResult("r", "A")},
         "notice:n | work:w-c[c=r]",
         false},
        {"a call event without a tool falls through as a plain event",
         {test::toolCall("c1", "A", "Read"),
          test::withKind(test::say("odd", "assistant", "text"), "tool_call")},
         "work:w-c1[c1…] | prose:odd",
         false},
    };
    for (const Case& c : cases) {
        const std::vector<ConversationBlock> blocks = Conversation::blocks(c.events);
        EXPECT_EQ(shape(blocks), QString::fromUtf8(c.shape)) << c.name;
        EXPECT_EQ(Conversation::isWorking(blocks), c.working) << c.name;
        // The same events go in again one at a time, so a new case tests both ways of grouping
        // without extra code.
        expectGroupsOneAtATime(c.events, c.name);
    }
}

TEST(ConversationBlocks, CommandTags) {
    // The text inside a tag is trimmed. An empty tag gives an empty string, while an absent one
    // gives nullopt, and tag names are case-sensitive.
    EXPECT_EQ(Conversation::tag("command-name", "a<command-name> x </command-name>b"), "x");
    EXPECT_EQ(Conversation::tag("command-name", "<command-name></command-name>"), "");
    EXPECT_EQ(Conversation::tag("command-name", "<Command-Name>x"), std::nullopt);

    using LC = Conversation::LocalCommand;
    EXPECT_EQ(Conversation::localCommand("no tags"), std::nullopt);
    // A blank name still counts as a command, but one with its fields unset, which is not the same
    // as finding no tags at all.
    EXPECT_EQ(Conversation::localCommand("<command-name>  </command-name>"), LC{});
    EXPECT_EQ(Conversation::localCommand(
                  "<command-name>/model</command-name><command-args>opus</command-args>"),
              (LC{"/model", "opus", std::nullopt}));
    EXPECT_EQ(Conversation::localCommand("<local-command-stderr>bad</local-command-stderr>"),
              (LC{std::nullopt, std::nullopt, "bad"}));
    // Standard output wins by being present, even when empty, so the result is "" and not the "e"
    // from the error tag.
    EXPECT_EQ(Conversation::localCommand(
                  "<local-command-stdout></local-command-stdout><local-command-stderr>e"),
              (LC{std::nullopt, std::nullopt, ""}));
}

// Builds user events that differ only in their ids. Ids may repeat, which is how the tests make
// duplicates.
std::vector<TranscriptEvent> numbered(std::initializer_list<int> ids) {
    std::vector<TranscriptEvent> out;
    for (const int id : ids)
        out.push_back(test::say(QString::number(id), "user", "t"));
    return out;
}

QString ids(const std::vector<TranscriptEvent>& events) {
    QStringList out;
    // The apostrophe marks an event whose text was changed, which shows which copy of an id
    // survived.
    for (const TranscriptEvent& e : events)
        out << e.id + (e.text == u"changed" ? "'" : "");
    return out.join(',');
}

TEST(ConversationMerge, DedupeKeepsFirstCopies) {
    std::vector<TranscriptEvent> events = numbered({1, 2, 1, 3, 2});
    // This is the second copy of id 1. If it replaced the first, the result would read "1'"
    // instead of "1".
    events[2].text = "changed";
    EXPECT_EQ(ids(Conversation::dedupe(events)), "1,2,3");
}

TEST(ConversationMerge, ApplyReset) {
    // Out of order on purpose and with a changed copy of 1, to show that both the order and the
    // text are taken from the incoming batch.
    std::vector<TranscriptEvent> changed = {test::say("3", "user", "t"),
                                            test::say("1", "user", "changed"),
                                            test::say("6", "user", "t")};
    struct Case {
        std::vector<TranscriptEvent> prev;
        std::vector<TranscriptEvent> incoming;
        const char* events;
        bool pin;
        bool keepCursor;
    };
    // With 1 to 5 held and 3 to 7 incoming, the older 1 and 2 stay in front and the cursor is
    // kept. With 1 to 3 incoming, nothing older remains and 4 and 5 are dropped. With 8 and 9
    // there is no overlap, so the list is replaced and pinned. In the last row 1 comes back from
    // the batch, so only 2 is kept ahead of 3, giving "2,3,1',6".
    const Case cases[] = {
        {{}, {}, "", false, false},
        {numbered({1, 2}), {}, "", true, false},
        {{}, numbered({1, 1, 2}), "1,2", true, false},
        {numbered({1, 2, 3, 4, 5}), numbered({3, 4, 5, 6, 7}), "1,2,3,4,5,6,7", false, true},
        {numbered({1, 2, 3, 4, 5}), numbered({1, 2, 3}), "1,2,3", false, false},
        {numbered({1, 2, 3, 4, 5}), numbered({8, 9}), "8,9", true, false},
        {numbered({1, 2, 3, 4, 5}), changed, "2,3,1',6", false, true},
    };
    for (const Case& c : cases) {
        const Conversation::ResetResult r = Conversation::applyReset(c.prev, c.incoming);
        EXPECT_EQ(ids(r.events), QString::fromUtf8(c.events)) << c.events;
        EXPECT_EQ(r.pin, c.pin) << c.events;
        EXPECT_EQ(r.keepCursor, c.keepCursor) << c.events;
    }
}

}  // namespace
}  // namespace varnu
