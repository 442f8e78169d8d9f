#include "attach/ViewerFrames.h"

#include <gtest/gtest.h>

namespace varnu {
namespace {

// The head of a watch-socket frame: every JSON object gives one, a member of another type
// leaves only its own field empty; anything that is not an object gives none.
TEST(ViewerFrames, HeadReadsEachMemberOnItsOwn) {
    using Head = ViewerFrames::Head;
    struct Case {
        QByteArray json;
        std::optional<Head> head;
    };
    const Case cases[] = {
        {R"({"type":"transcript_state","available":true,"reason":"r","code":"c"})",
         Head{"transcript_state", true, "r", "c"}},
        {R"({"type":"error","code":"gone","extra":[1,2]})", Head{"error", {}, {}, "gone"}},
        {R"({"type":1,"available":"yes","reason":null,"code":false})", Head{}},
        {R"({"available":false,"type":"transcript_state"})",
         Head{"transcript_state", false, {}, {}}},
        {"{}", Head{}},
        {"[]", std::nullopt},
        {"\"type\"", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViewerFrames::head(c.json), c.head) << c.json.toStdString();
        EXPECT_EQ(ViewerFrames::head(QString::fromUtf8(c.json)), c.head) << c.json.toStdString();
    }
}

}  // namespace
}  // namespace varnu
