/*
 * Checks directory listings, file answers and the keys of file requests. Listings tolerate missing
 * members at the top but are strict about each entry.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireFiles.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireFilesTest, ListingDefaultsAndTheEmptyRule) {
    const auto empty = decoded<FSBrowseResponse>("{}");
    EXPECT_EQ(empty, (FSBrowseResponse{"", {}, {}, true, false, {}, {}}));
    const char* entry = R"({"name":"a","isDir":false,"size":3})";
    // Without an isEmpty member, a listing that has an entry reads as not empty; the next check
    // shows that an explicit true is kept even though an entry is there.
    EXPECT_FALSE(decoded<FSBrowseResponse>(QByteArray(R"({"entries":[)") + entry + "]}").isEmpty);
    EXPECT_TRUE(
        decoded<FSBrowseResponse>(QByteArray(R"({"isEmpty":true,"entries":[)") + entry + "]}")
            .isEmpty);
    EXPECT_FALSE(decoded<FSBrowseResponse>(R"({"isGitRepo":null})").isGitRepo);
}

TEST(WireFilesTest, OneBadEntryFailsTheListing) {
    auto listing = [](const char* e) { return QByteArray(R"({"entries":[)") + e + "]}"; };
    struct Case {
        const char* entry;
        bool ok;
    };
    // The size is required and must be a whole number: 0 passes, but 1.5 and the text "12" fail. A
    // modification time must be text with both date and time, so 2025-03-01 and the number
    // 1700000000 each fail the whole listing.
    for (const Case& c : {
             Case{R"({"name":"a","isDir":true,"size":0})", true},
             Case{R"({"name":"a","isDir":true})", false},
             Case{R"({"name":"a","isDir":true,"size":1.5})", false},
             Case{R"({"name":"a","isDir":true,"size":"12"})", false},
             Case{R"({"name":"a","isDir":true,"size":1,"writable":null})", true},
             Case{R"({"name":"a","isDir":true,"size":1,"mtime":"2025-03-01T12:34:56Z"})", true},
             Case{R"({"name":"a","isDir":true,"size":1,"mtime":"2025-03-01T12:34:56.1Z"})", true},
             Case{R"({"name":"a","isDir":true,"size":1,"mtime":"2025-03-01"})", false},
             Case{R"({"name":"a","isDir":true,"size":1,"mtime":1700000000})", false},
         }) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(test::decodes<FSBrowseResponse>(listing(c.entry)), c.ok);
    }
    const auto a = decoded<FSEntry>(R"({"name":"x","isDir":false,"size":1})");
    const auto b = decoded<FSEntry>(R"({"name":"x","isDir":false,"size":2})");
    // Size does not enter the id, so an entry keeps its identity as the file grows, while equality
    // reports the change.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(WireFilesTest, FileAnswerDefaultsAndRequestKeys) {
    const auto f = decoded<FSFileResponse>(R"({"content":"hi"})");
    // Just the content is given; the path, encoding and other members take their defaults, written
    // here by position.
    EXPECT_EQ(f, (FSFileResponse{"", "hi", std::nullopt, false, std::nullopt}));
    EXPECT_TRUE(decoded<FSFileResponse>(R"({"encoding":"binary"})").isBinary());
    // Unlike the two answers above, this one cannot be built from an empty object.
    EXPECT_FALSE(test::decodes<FSPathResponse>("{}"));
    EXPECT_EQ(test::keysOf(MkdirRequest{}), (QStringList{"name", "parent"}));
    EXPECT_EQ(test::keysOf(DuplicateRequest{}), (QStringList{"dstName", "dstParent", "src"}));
}

}  // namespace
}  // namespace varnu
