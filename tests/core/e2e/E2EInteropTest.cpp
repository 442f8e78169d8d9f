/*
 * Checks the interop self-test against fixed names and failure texts. The compiled fixtures are
 * first compared with interop.json, then run() must pass all its checks on them, and finally
 * copies with a single corrupted field go through run(f) to see which checks fail and with what
 * words. The name list ties the tests together: it gives the expected order, and the failure table
 * refers to checks by their index in it.
 */
#include <gtest/gtest.h>

#include "e2e/E2EInterop.h"
#include "support/E2EVectors.h"

namespace varnu {
namespace {

using Check = E2EInterop::Check;
using Fixtures = E2EInterop::Fixtures;

// Names and order must match the records of run() exactly. The failure table below uses the
// positions, so inserting a name in the middle shifts the expectations of all later ones.
const QStringList kNames = {
    "public keys round-trip from the private scalars",
    "both ECDH directions derive one key",
    "fixture ciphertext, sealed from the client side",
    "fixture ciphertext, sealed from the agent side",
    "round-trip open recovers the plaintext",
    "a tampered AAD fails to authenticate",
    "kid, fingerprint and base64 encodings",
    "hex is lowercase",
    "client → agent AAD (workspace.input, seq 1)",
    "agent → client AAD (workspace.output.chunk, seq 1)",
    "direction cannot be reflected",
    "UTF-8 survives a frame boundary",
};

// name -> failure text (absent: passed)
std::map<QString, std::optional<QString>> outcomes(const QList<Check>& checks) {
    // Keyed by name, two checks with the same name would fall into one entry; the size check of 12
    // in the caller would then fail.
    std::map<QString, std::optional<QString>> out;
    for (const Check& c : checks) {
        // The flag and the text must agree: a failed check carries a detail, a passed one has
        // none.
        EXPECT_EQ(c.passed, !c.detail.has_value());
        out[c.name] = c.detail;
    }
    return out;
}

TEST(E2EInterop, CompiledFixturesAreTheGeneratorsOutput) {
    const QJsonObject j = test::e2eFixture("interop.json");
    const Fixtures& f = Fixtures::standard();
    // Each key is both the name looked up in the JSON and the label printed on failure. A key
    // missing from the JSON reads as an empty string and so differs from any fixture that has
    // text.
    const std::pair<const char*, QString> fields[] = {
        {"clientPrivate", f.clientPrivate},
        {"clientPublic", f.clientPublic},
        {"agentPrivate", f.agentPrivate},
        {"agentPublic", f.agentPublic},
        {"salt", f.salt},
        {"nonce", f.nonce},
        {"shortWorkspaceId", f.shortWorkspaceId},
        {"uuidWorkspaceId", f.uuidWorkspaceId},
        {"greeting", f.greeting},
        {"fixtureAad", f.fixtureAad},
        {"sealedGreeting", f.sealedGreeting},
        {"kidHex", f.kidHex},
        {"kidB64", f.kidB64},
        {"fingerprint", f.fingerprint},
        {"outboundAad", f.outboundAad},
        {"sealedGreetingOutbound", f.sealedGreetingOutbound},
        {"prompt", f.prompt},
        {"inboundAad", f.inboundAad},
        {"sealedPromptInbound", f.sealedPromptInbound},
        {"reflection", f.reflection},
        {"splitText", f.splitText},
    };
    for (const auto& [key, value] : fields)
        EXPECT_EQ(value, j[key].toString()) << key;
    // This fixture is held as raw bytes while the JSON has it as hex, hence the conversion;
    // toHex() writes lower case.
    EXPECT_EQ(f.hexSample.toHex(), j["hexSample"].toString().toLatin1());
}

TEST(E2EInterop, AllTwelveChecksPassInOrderAndRunsAreEqual) {
    const QList<Check> checks = E2EInterop::run();
    QStringList names;
    for (const Check& c : checks) {
        names << c.name;
        EXPECT_TRUE(c.passed) << c.name.toStdString() << ": "
                              << c.detail.value_or("").toStdString();
    }
    EXPECT_EQ(names, kNames);
    // A second run must give equal records, so no check may put anything random or time-dependent
    // into its detail.
    EXPECT_EQ(E2EInterop::run(), checks);
}

TEST(E2EInterop, FixturesThatDoNotParseGiveOneRecord) {
    // When the basic inputs can't be read, this single record takes the place of all twelve.
    const QList<Check> expected{
        {"vectors decode", false, QString("the committed test vectors did not parse")}};
    // The unary plus turns each lambda into a plain function pointer; without it the four would
    // have different types and could not share one list. "zz" isn't hex and "abc" has an odd
    // number of digits, while "00" is proper hex but only one byte, so the length counts too.
    for (auto corrupt :
         {+[](Fixtures& f) { f.clientPrivate = "zz"; }, +[](Fixtures& f) { f.salt = "abc"; },
          +[](Fixtures& f) { f.agentPrivate = "00"; }, +[](Fixtures& f) { f.nonce = "00"; }}) {
        Fixtures f = Fixtures::standard();
        corrupt(f);
        EXPECT_EQ(E2EInterop::run(f), expected);
    }
}

// Each check fails with its own text when its fixture is corrupted; the rest still run.
TEST(E2EInterop, EachCheckFailsWithItsTextWhenItsFixtureIsCorrupted) {
    struct Case {
        void (*corrupt)(Fixtures&);
        // Lists only the checks expected to fail; any name not in it must pass. A text ending in
        // ", " is compared as a prefix, because the rest of that message isn't fixed here.
        std::map<QString, QString> failures;
    };
    const Fixtures& s = Fixtures::standard();
    // One corrupted field can reach several checks. Cutting agentPublic to 62 digits leaves 31
    // bytes, so the derivation throws and each check that needs its key says "no key", yet the one
    // sealing from the agent side still passes. "got 31 bytes" is the 15-byte greeting plus a
    // 16-byte tag. Where a comparison fails, the text names the computed value, which is why it is
    // built from the untouched fixtures.
    const Case cases[] = {
        {+[](Fixtures& f) { f.clientPublic = f.agentPublic; },
         {{kNames[0], "browser public key did not match the fixture"},
          {kNames[1], "the two directions derived different keys"},
          {kNames[3], "diverged from the fixture"},
          {kNames[6], "base64url did not round-trip"}}},
        {+[](Fixtures& f) { f.agentPublic = f.agentPublic.left(62); },
         {{kNames[0], "agent public key did not match the fixture"},
          {kNames[1], "derivation threw"},
          {kNames[2], "no key"},
          {kNames[4], "no key"},
          {kNames[5], "no key"},
          {kNames[8], "no key"},
          {kNames[9], "no key"},
          {kNames[10], "no key"}}},
        {+[](Fixtures& f) { f.shortWorkspaceId = "ws-interop-2"; },
         {{kNames[2], "got 31 bytes, "},
          {kNames[3], "diverged from the fixture"},
          {kNames[4], "authentication failed"}}},
        {+[](Fixtures& f) { f.sealedGreeting = "not hex"; },
         {{kNames[2], "got 31 bytes, "},
          {kNames[3], "diverged from the fixture"},
          {kNames[4], "no key"},
          {kNames[5], "no key"}}},
        {+[](Fixtures& f) { f.greeting = "hello, browser?"; },
         {{kNames[2], "got 31 bytes, "},
          {kNames[3], "diverged from the fixture"},
          {kNames[4], "the opened bytes were not the plaintext"},
          {kNames[8], "ciphertext diverged"}}},
        {+[](Fixtures& f) { f.kidHex = f.kidHex.toUpper(); },
         {{kNames[6], "kidHex was " + s.kidHex}}},
        {+[](Fixtures& f) { f.kidB64 = "AAAAAAAAAAA="; }, {{kNames[6], "kidB64 was " + s.kidB64}}},
        {+[](Fixtures& f) { f.fingerprint = QString(64, u'f'); },
         {{kNames[6], "fingerprint diverged"}}},
        {+[](Fixtures& f) { f.hexSample = "\x01"; }, {{kNames[7], "hex rendered as 01"}}},
        {+[](Fixtures& f) { f.outboundAad = "device:x"; },
         {{kNames[8], "AAD was `" + s.outboundAad + "`"}}},
        {+[](Fixtures& f) { f.sealedGreetingOutbound = QString(62, u'0'); },
         {{kNames[8], "ciphertext diverged"}}},
        {+[](Fixtures& f) { f.inboundAad = f.outboundAad; },
         {{kNames[9], "AAD was `" + s.inboundAad + "`"}}},
        {+[](Fixtures& f) { f.sealedPromptInbound = QString(60, u'0'); },
         {{kNames[9], "ciphertext diverged"}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so corruptions don't add up.
        Fixtures f = s;
        c.corrupt(f);
        const auto result = outcomes(E2EInterop::run(f));
        // Corrupted fixtures that still parse must not shorten the run; at() below would also
        // throw for a missing name.
        ASSERT_EQ(result.size(), 12u);
        for (const QString& name : kNames) {
            SCOPED_TRACE(name.toStdString());
            const auto it = c.failures.find(name);
            if (it == c.failures.end()) {
                EXPECT_EQ(result.at(name), std::nullopt);
            } else if (it->second.endsWith(", ")) {
                // The detail is dereferenced in the next statement, so a check that passed
                // unexpectedly has to end the test here.
                ASSERT_TRUE(result.at(name));
                EXPECT_TRUE(result.at(name)->startsWith(it->second))
                    << result.at(name)->toStdString();
            } else {
                EXPECT_EQ(result.at(name), it->second);
            }
        }
    }
}

}  // namespace
}  // namespace varnu
