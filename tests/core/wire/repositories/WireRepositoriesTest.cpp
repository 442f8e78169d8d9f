/*
 * Checks that repository lists decode strictly, with nested host and project objects needing their
 * own keys, and that a registration request writes only the members that were given.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireRepositories.h"

namespace varnu {
namespace {

TEST(WireRepositoriesTest, ListIsStrictWithoutDefaults) {
    const char* ok = R"({"id":"r","name":"n","path":"/p","agentHost":{"id":"h","hostname":"m"},
                        "project":{"id":"p","name":"P"}})";
    // The spliced row takes constData() from a temporary QByteArray. That temporary lives until
    // the end of the full expression, so the pointer stays valid for the whole call.
    test::expectDecodeTable<RepositoriesResponse>({
        {R"({"repositories":[]})", true},
        {R"({})", false},
        {(QByteArray(R"({"repositories":[)") + ok + "]}").constData(), true},
        {R"({"repositories":[{"id":"r","name":"n","path":"/p","agentHost":{"id":"h"},
             "project":{"id":"p","name":"P"}}]})",
         false},
        {R"({"repositories":[{"id":"r","name":"n","path":"/p","agentHost":{"id":"h","hostname":"m"},
             "project":{"id":"p","name":"P"},"createdAt":"last week"}]})",
         false},
    });
    // The same text that passed inside the list is decoded alone to show which members may be
    // missing, two of them inside the nested objects.
    const auto r = test::decoded<Repository>(ok);
    EXPECT_FALSE(r.defaultBranch || r.createdAt || r.project.slug || r.agentHost.status);
}

TEST(WireRepositoriesTest, RegistrationWritesOnlyPresentKeys) {
    RegisterRepositoryRequest use{"demo", "/home/demo/p", "use", {}, {}, {}};
    EXPECT_EQ(test::keysOf(use), (QStringList{"mode", "name", "path"}));
    RegisterRepositoryRequest clone{"demo", "/p", "clone", "https://git/x", "tok", {}};
    EXPECT_EQ(test::keysOf(clone), (QStringList{"gitPat", "mode", "name", "path", "remoteUrl"}));
}

}  // namespace
}  // namespace varnu
