/*
 * Checks that the quick list scan and the full tree decoder cannot drift apart. Table tests pair a
 * JSON body with a flag for whether the scan should read it, call the scan directly to check that
 * flag, then decode the body through both Wire::decodeStrict and Wire::decodeTree and compare
 * results or error texts. Round-trip tests encode filled records and scan them back, so a member
 * that is lost or mixed up shows as an inequality. One more test looks at the string buffers that
 * scanned records share.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireListScan.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

// What decoding gives: the record, or the error's description.
template <typename T>
struct ScanOutcome {
    // Empty exactly when decoding threw; the error text is then filled from the exception.
    std::optional<T> value;
    QString error;
    // Compares both members, so two failures match only when their descriptions are the same text,
    // not merely because both failed.
    bool operator==(const ScanOutcome&) const = default;
};

// Turns a throwing decode into a value that can be compared. Only DecodeError is caught, so
// another exception type leaves the helper and fails the test instead of passing as a decode
// error. T must be named at the call, since it cannot be deduced from the callable.
template <typename T, typename F>
ScanOutcome<T> outcome(F decode) {
    try {
        return {decode(), {}};
    } catch (const DecodeError& e) {
        return {std::nullopt, e.description()};
    }
}

// Every body gives through the public decoder exactly what the tree decoder gives, whether
// the scan read it or handed it over.
template <typename T>
void expectSameAsTree(const QByteArray& body) {
    // Both decoders get the same bytes, and each failure is captured separately, so an error from
    // the first does not keep the second from running.
    const ScanOutcome<T> strict = outcome<T>([&] { return Wire::decodeStrict<T>(body); });
    const ScanOutcome<T> tree = outcome<T>([&] { return Wire::decodeTree<T>(body); });
    EXPECT_EQ(strict, tree) << body.constData() << "\n  strict: " << strict.error.toStdString()
                            << "\n  tree:   " << tree.error.toStdString();
}

// Wraps members in a one-record list. The text ends in a comma after the id, so members must not
// be empty: "name":"a" gives {"workspaces":[{"id":"w_1","name":"a"}]}. Cases about the id itself
// or the outer object spell out the whole body instead.
QByteArray workspaces(const QByteArray& members) {
    return R"({"workspaces":[{"id":"w_1",)" + members + "}]}";
}

// One row for both table tests; the first field names the row in failure output.
struct Case {
    const char* what;
    QByteArray body;
    bool scanned;  // the scan reads it (else it hands it to the tree decoder)
};

TEST(WireListScan, WorkspaceListsReadAsTheTreeDecoderReadsThem) {
    const Case cases[] = {
        {"plain", workspaces(R"("name":"api","isGit":true,"transcriptWatchers":3)"), true},
        {"empty list", R"({"workspaces":[]})", true},
        {"white space everywhere", " {\n\t\"workspaces\" : [ {\r\n\"id\" : \"w\" } ] } \n", true},
        {"escapes", workspaces(R"("name":"a\"b\\c\/d\b\f\n\r\t","path":"\u00e9\u4e2d")"), true},
        {"surrogate pair", workspaces(R"("lastOutput":"\ud83d\ude00 done")"), true},
        {"raw UTF-8", workspaces("\"name\":\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\""), true},
        {"unknown members of every kind",
         workspaces(R"("x":{"a":[1,-2.5,true,false,null,"s",{}]},"y":[],"z":0,"name":"n")"), true},
        {"nulls take the defaults",
         workspaces(R"("name":null,"branch":null,"isGit":null,"createdAt":null,"status":null)"),
         true},
        {"dates with offsets and fractions",
         workspaces(
             R"("createdAt":"2025-03-01T12:34:56.789123+02:00","lastActivity":"2025-03-01T00:00:00Z")"),
         true},
        {"unknown status word", workspaces(R"("status":"hibernating")"), true},
        {"large and negative integers", workspaces(R"("dirOwnerUid":-123456789012345678)"), true},
        // Handed over: the tree decoder has the word (a value or the exact error).
        {"number as text", workspaces(R"("dirOwnerUid":"1000")"), false},
        {"text as number", workspaces(R"("name":12)"), false},
        {"whole number with a fraction", workspaces(R"("transcriptWatchers":3.0)"), false},
        {"exponent", workspaces(R"("transcriptWatchers":1e2)"), false},
        {"fraction", workspaces(R"("transcriptWatchers":1.5)"), false},
        {"19 digits", workspaces(R"("dirOwnerUid":9223372036854775807)"), false},
        {"leading zero", workspaces(R"("dirOwnerUid":01)"), false},
        {"member named twice", workspaces(R"("name":"a","name":"b")"), false},
        {"unknown member named twice", workspaces(R"("x":1,"x":2)"), true},
        {"id twice", R"({"workspaces":[{"id":"a","id":"b"}]})", false},
        {"missing id", R"({"workspaces":[{"name":"a"}]})", false},
        {"null id", R"({"workspaces":[{"id":null}]})", false},
        {"null element", R"({"workspaces":[null]})", false},
        {"null list", R"({"workspaces":null})", false},
        {"no list", R"({"other":[]})", false},
        {"escaped member name", workspaces(R"("n\u0061me":"a")"), false},
        {"non-ASCII member name", workspaces("\"n\xc3\xa9\":1"), false},
        {"lone high surrogate", workspaces(R"("name":"\ud83d")"), false},
        {"lone low surrogate", workspaces(R"("name":"\ude00x")"), false},
        {"escaped NUL", workspaces(R"("name":"a\u0000b")"), false},
        {"noncharacter", workspaces(R"("name":"\uffff")"), false},
        {"overlong UTF-8", workspaces("\"name\":\"\xc0\xaf\""), false},
        {"UTF-8 surrogate", workspaces("\"name\":\"\xed\xa0\x80\""), false},
        {"truncated UTF-8", workspaces("\"name\":\"\xe4\xb8\""), false},
        {"raw control character", workspaces("\"name\":\"a\tb\""), false},
        {"bad escape", workspaces(R"("name":"\x41")"), false},
        {"not a date", workspaces(R"("createdAt":"yesterday")"), false},
        {"date without a zone", workspaces(R"("createdAt":"2025-03-01T12:34:56")"), false},
        {"trailing garbage", R"({"workspaces":[]} x)", false},
        {"trailing comma", R"({"workspaces":[],})", false},
        {"byte order mark", "\xef\xbb\xbf{\"workspaces\":[]}", false},
        {"an array at the top", R"([{"workspaces":[]}])", false},
        {"empty body", "", false},
        {"truncated", R"({"workspaces":[{"id":"a")", false},
        {"deep unknown member", workspaces(QByteArray(40, '[') + QByteArray(40, ']') + ":1"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed beside the comparison below: a scan that handed over each body would still agree
        // with the tree decoder, and the loss of the quick path would go unnoticed.
        EXPECT_EQ(WireListScan::workspaces(c.body).has_value(), c.scanned);
        expectSameAsTree<WorkspaceListResponse>(c.body);
    }
}

TEST(WireListScan, ScannedWorkspaceCarriesEveryMember) {
    Workspace w;
    w.id = QStringLiteral("w_1");
    // Mixes a two-byte UTF-8 letter, a character outside the basic plane (a surrogate pair in
    // QString), and a newline and quotes that JSON must escape, so one name exercises several
    // string paths.
    w.name = QStringLiteral("feature-x@api \u00e9\U0001F600\n\"q\"");
    w.status = WorkspaceStatus::awaitingInput;
    w.branch = QStringLiteral("feature-x");
    w.cliAgent = QStringLiteral("codex");
    w.path = QStringLiteral("/home/a b/c");
    w.isGit = true;
    w.hooksEnabled = false;
    w.e2eEnabled = true;
    w.mode = QStringLiteral("worktree");
    w.agentHostId = QStringLiteral("h_1");
    w.agentHostHostname = QStringLiteral("box");
    w.projectId = QStringLiteral("p_1");
    w.projectName = QStringLiteral("api");
    w.repositoryId = QStringLiteral("r_1");
    w.repositoryName = QStringLiteral("repo");
    w.failureReason = QStringLiteral("cli_not_found");
    w.lastOutput = QStringLiteral("tab\there");
    // This is 2025-03-01T12:34:56.789Z; the 789 milliseconds must survive the text form for the
    // final equality to hold.
    w.createdAt = QDateTime::fromMSecsSinceEpoch(1740832496789, Qt::UTC);
    // One second before the epoch, 1969-12-31T23:59:59Z, so a negative time is carried too.
    w.lastActivity = QDateTime::fromMSecsSinceEpoch(-1000, Qt::UTC);
    w.dirOwnerUid = 1000;
    w.dirOwnerUsername = QStringLiteral("demo");
    w.needsAttention = true;
    // The epoch itself is a real date and must not be taken for an absent one.
    w.lastOutputAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    w.transcriptWatchers = 7;
    WorkspaceListResponse list;
    // Only the id is set. Placed after the full record, it would show values leaking from one
    // record into the next.
    Workspace bare;
    bare.id = QStringLiteral("w_2");
    list.workspaces = {w, bare};
    const QByteArray body = Wire::encode(list);

    // Calls the scan directly, since decodeStrict could fall back to the tree decoder and hide a
    // member the scan fails to read. The assertion below must come before the optional is
    // dereferenced.
    const std::optional<WorkspaceListResponse> scanned = WireListScan::workspaces(body);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(*scanned, list);
}

// As with the workspace helper, members must not be empty because a comma precedes them. The build
// number is in each body made here, so the case without one is written out in full.
QByteArray hosts(const QByteArray& members) {
    return R"({"hosts":[{"id":"h_1",)" + members + R"(}],"latestAgentBuild":42})";
}

// A host named by thousands of records is held once, not once per record; hosts that differ
// stay apart, and a record changed later changes alone.
TEST(WireListScan, RecordsShareTheValuesTheyRepeat) {
    // The first and third records name the same host and the second a different one, while the
    // other repeated values are equal in all three.
    const QByteArray body =
        R"({"workspaces":[)"
        R"({"id":"w_1","agentHostId":"h_1","agentHostHostname":"box","cliAgent":"codex","mode":"worktree","projectName":"api"},)"
        R"({"id":"w_2","agentHostId":"h_2","agentHostHostname":"box","cliAgent":"codex","mode":"worktree","projectName":"api"},)"
        R"({"id":"w_3","agentHostId":"h_1","agentHostHostname":"box","cliAgent":"codex","mode":"worktree","projectName":"api"}]})";
    std::optional<WorkspaceListResponse> list = WireListScan::workspaces(body);
    ASSERT_TRUE(list);
    QList<Workspace>& w = list->workspaces;
    ASSERT_EQ(w.size(), 3);
    // isSharedWith compares the underlying buffers, not the text, so equal strings held in
    // separate copies would fail here.
    EXPECT_TRUE(w[0].agentHostId.isSharedWith(w[2].agentHostId));
    EXPECT_FALSE(w[0].agentHostId.isSharedWith(w[1].agentHostId));
    EXPECT_EQ(w[1].agentHostId, QStringLiteral("h_2"));
    // The braces copy the two records, but copying a QString keeps its buffer, so sharing can
    // still be seen through the copies.
    for (const Workspace& other : {w[1], w[2]}) {
        EXPECT_TRUE(w[0].agentHostHostname.isSharedWith(other.agentHostHostname));
    }
    // Appending detaches this string from the shared buffer first, which is why the first record
    // keeps h_1. It must follow the sharing checks, as the two strings no longer share afterwards.
    w[2].agentHostId.append(u'x');
    EXPECT_EQ(w[0].agentHostId, QStringLiteral("h_1"));
}

TEST(WireListScan, HostListsReadAsTheTreeDecoderReadsThem) {
    // Null is fine for a whole nested record, but a mapping that is present needs its uid: both a
    // missing and a null uid go to the tree decoder. An unknown member inside capabilities, here
    // an array, does not stop the scan.
    const Case cases[] = {
        {"plain", hosts(R"("hostname":"box","status":"online","pendingUsers":2)"), true},
        {"capabilities and mapping",
         hosts(R"("capabilities":{"os":"linux","managedUnixUsers":true,"extra":[1]},)"
               R"("youAre":{"username":"me","uid":1000,"status":"active"})"),
         true},
        {"null nested records", hosts(R"("capabilities":null,"youAre":null)"), true},
        {"no latest build", R"({"hosts":[]})", true},
        {"mapping without uid", hosts(R"("youAre":{"username":"me","status":"active"})"), false},
        {"mapping with null uid",
         hosts(R"("youAre":{"username":"me","uid":null,"status":"active"})"), false},
        {"capabilities not an object", hosts(R"("capabilities":"linux")"), false},
        {"build as text", R"({"hosts":[],"latestAgentBuild":"42"})", false},
        {"null hosts", R"({"hosts":null})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WireListScan::hosts(c.body).has_value(), c.scanned);
        expectSameAsTree<AgentHostsResponse>(c.body);
    }
}

TEST(WireListScan, ScannedHostCarriesEveryMember) {
    AgentHost h;
    h.id = QStringLiteral("h_1");
    h.hostname = QStringLiteral("box.lan");
    h.nickname = QStringLiteral("Box \u00e9");
    h.status = QStringLiteral("enrolling");
    h.lastSeenAt = QDateTime::fromMSecsSinceEpoch(1740832496789, Qt::UTC);
    // Filled by position, so reordering the fields of this type would silently move the texts.
    h.capabilities = HostCapabilities{QStringLiteral("linux"), QStringLiteral("arm64"),
                                      QStringLiteral("1.2.3"), true};
    // The small times 1, 2 and 3 ms differ on purpose across the date members, so dates swapped
    // between members would break the equality.
    h.createdAt = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    h.agentBuild = 41;
    h.updateAvailable = true;
    h.unsupported = false;
    h.minSupportedBuild = 30;
    h.lastUpgradePhase = QStringLiteral("done");
    h.lastUpgradeError = QStringLiteral("none");
    h.lastUpgradeAt = QDateTime::fromMSecsSinceEpoch(2, Qt::UTC);
    h.pendingUpgradeAt = QDateTime::fromMSecsSinceEpoch(3, Qt::UTC);
    h.pendingUpgradeReason = QStringLiteral("security");
    h.isOwner = true;
    h.ownerName = QStringLiteral("Ada");
    h.youAre = YouAre{QStringLiteral("ada"), 1001, QStringLiteral("active")};
    h.pendingUsers = 4;
    AgentHostsResponse list;
    // Leaves all but the id at its default, checking that absent members stay absent after a fully
    // filled host.
    AgentHost bare;
    bare.id = QStringLiteral("h_2");
    list.hosts = {h, bare};
    list.latestAgentBuild = 42;
    const QByteArray body = Wire::encode(list);

    const std::optional<AgentHostsResponse> scanned = WireListScan::hosts(body);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(*scanned, list);
}

}  // namespace
}  // namespace varnu
