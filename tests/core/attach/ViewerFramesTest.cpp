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

// Only the five frame types of a reader leave the watch socket: the comparison is exact, so
// near spellings and every type of the owner's terminal and channel are refused.
TEST(ViewerFrames, AllowsOnlyTheReadersFiveTypes) {
    struct Case {
        const char* type;
        bool allowed;
    };
    const Case cases[] = {
        {"hello", true},
        {"ping", true},
        {"transcript.subscribe", true},
        {"transcript.more", true},
        {"transcript.unsubscribe", true},
        {"transcript_more", false},
        {"Transcript.more", false},
        {"transcript.more ", false},
        {"PING", false},
        {"input", false},
        {"resize", false},
        {"snapshot", false},
        {"e2e.input", false},
        {"upload.begin", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerFrames::allowed().contains(QString::fromUtf8(c.type)), c.allowed) << c.type;
    EXPECT_EQ(ViewerFrames::allowed().size(), 5);
}

// The host a share vouches for against the host's published key: the same fingerprint
// written differently matches, a missing side cannot be verified, and two different keys
// are a mismatch, never "unverifiable" (which would open the watch unencrypted).
TEST(ViewerHostCheck, ComparesTheVouchedKeyWithTheServedOne) {
    using Esito = ViewerHostCheck::Esito;
    const QString key = QStringLiteral("sha256:0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    struct Case {
        const char* name;
        std::optional<QString> promised;
        std::optional<QString> served;
        Esito esito;
    };
    const Case cases[] = {
        {"the same", key, key, Esito::match},
        {"case and blanks", key.toUpper() + "\n", " " + key, Esito::match},
        {"tabs and line breaks", "\t" + key + "\r\n", key, Esito::match},
        {"another key", key, QStringLiteral("sha256:ffff2d3c4b5a69788796a5b4c3d2e1f0"),
         Esito::mismatch},
        {"one character off", key, key.chopped(1) + "1", Esito::mismatch},
        {"a prefix of it", key.left(20), key, Esito::mismatch},
        {"no promise", std::nullopt, key, Esito::unverifiable},
        {"empty promise", QString(), key, Esito::unverifiable},
        {"blank promise", QStringLiteral(" \n\t"), key, Esito::unverifiable},
        {"nothing served", key, std::nullopt, Esito::unverifiable},
        {"empty served", key, QString(), Esito::unverifiable},
        {"blank served", key, QStringLiteral("  "), Esito::unverifiable},
        {"neither", std::nullopt, std::nullopt, Esito::unverifiable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerHostCheck::check(c.promised, c.served), c.esito) << c.name;
}

}  // namespace
}  // namespace varnu
