/*
 * Takes a session through save, load, overwrite and clear against the real Secret Service, and
 * skips unless the environment variable is set.
 */
#include <gtest/gtest.h>

#include "platform/SecretStore.h"
#include "wire/TokenStore.h"

namespace varnu {
namespace {

// The session item on the desktop's real Secret Service (a private keyring under
// scripts/test).
TEST(SessionKeyring, RealSecretServiceKeepsAndForgetsTheSession) {
    if (qEnvironmentVariableIsEmpty("VARNU_TEST_KEYRING"))
        GTEST_SKIP() << "no private keyring session (run through scripts/test)";
    LibsecretStore store;
    TokenStore tokens(store);
    // Removes whatever an earlier run left under the same item.
    tokens.clear();
    const StoredSession session{"a", QDateTime::fromMSecsSinceEpoch(1800000000000, Qt::UTC),
                                "r", QDateTime::fromMSecsSinceEpoch(1900000000000, Qt::UTC),
                                "u", "demo@varnu.dev"};
    tokens.save(session);
    EXPECT_EQ(tokens.load(), session);
    StoredSession rotated = session;
    rotated.refreshToken = "r2";
    tokens.save(rotated);
    // A new TokenStore over the same store does the loading, so the rotated session can't come
    // from the first object's memory.
    EXPECT_EQ(TokenStore(store).load(), rotated);
    tokens.clear();
    EXPECT_FALSE(tokens.load());
    // Looks beneath TokenStore to tell an absent item from one that is there but doesn't load.
    EXPECT_EQ(VarnuKeychain(store).leggi("session").kind, VarnuKeychain::Lettura::Kind::assente);
}

}  // namespace
}  // namespace varnu
