/*
 * Ties the host records to their JSON keys and fetches the host list. Each table of fields feeds
 * the json member of its record, and toJson writes through that same member, so one entry serves
 * both reading and writing. Two entries need code of their own: a program's binary name, which can
 * fall back to its id, and the scan time, which travels as a number. fetchAgentHosts leaves the
 * decoding to a worker.
 */
#include "wire/WireAgentHosts.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/Iso8601.h"
#include "wire/JsonFields.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// The table is constexpr, so it is ready before the json member built from it, in whatever order
// static objects are initialised.
constexpr JsonField<HostCapabilities> kHostCapabilitiesFields[] = {
    jsonMember<&HostCapabilities::os>("os"),
    jsonMember<&HostCapabilities::arch>("arch"),
    jsonMember<&HostCapabilities::agentVersion>("agentVersion"),
    jsonMember<&HostCapabilities::managedUnixUsers>("managedUnixUsers"),
};

const JsonFields<HostCapabilities> HostCapabilities::json{kHostCapabilitiesFields};

constexpr JsonField<YouAre> kYouAreFields[] = {
    jsonMember<&YouAre::username>("username"),
    jsonMember<&YouAre::uid>("uid"),
    jsonMember<&YouAre::status>("status"),
};

const JsonFields<YouAre> YouAre::json{kYouAreFields};

// jsonMemberOr is used for the non-optional members with a fallback in the struct: "(unknown
// host)", "offline" and 0. The id has no fallback and uses plain jsonMember, as do the optional
// members.
constexpr JsonField<AgentHost> kAgentHostFields[] = {
    jsonMember<&AgentHost::id>("id"),
    jsonMemberOr<&AgentHost::hostname>("hostname"),
    jsonMember<&AgentHost::nickname>("nickname"),
    jsonMemberOr<&AgentHost::status>("status"),
    jsonMember<&AgentHost::lastSeenAt>("lastSeenAt"),
    jsonMember<&AgentHost::capabilities>("capabilities"),
    jsonMember<&AgentHost::createdAt>("createdAt"),
    jsonMember<&AgentHost::agentBuild>("agentBuild"),
    jsonMember<&AgentHost::updateAvailable>("updateAvailable"),
    jsonMember<&AgentHost::unsupported>("unsupported"),
    jsonMember<&AgentHost::minSupportedBuild>("minSupportedBuild"),
    jsonMember<&AgentHost::lastUpgradePhase>("lastUpgradePhase"),
    jsonMember<&AgentHost::lastUpgradeError>("lastUpgradeError"),
    jsonMember<&AgentHost::lastUpgradeAt>("lastUpgradeAt"),
    jsonMember<&AgentHost::pendingUpgradeAt>("pendingUpgradeAt"),
    jsonMember<&AgentHost::pendingUpgradeReason>("pendingUpgradeReason"),
    jsonMember<&AgentHost::isOwner>("isOwner"),
    jsonMember<&AgentHost::ownerName>("ownerName"),
    jsonMember<&AgentHost::youAre>("youAre"),
    jsonMemberOr<&AgentHost::pendingUsers>("pendingUsers"),
};

const JsonFields<AgentHost> AgentHost::json{kAgentHostFields};

// Wire::decodeStrict tries AgentHostsResponse::scan first and comes to this table only when the
// scan returns nullopt. A change to the keys or fallbacks here or in the host table must therefore
// be matched in the scan, or the same body could decode in two ways.
constexpr JsonField<AgentHostsResponse> kAgentHostsResponseFields[] = {
    jsonMember<&AgentHostsResponse::hosts>("hosts"),
    jsonMember<&AgentHostsResponse::latestAgentBuild>("latestAgentBuild"),
};

const JsonFields<AgentHostsResponse> AgentHostsResponse::json{kAgentHostsResponseFields};

constexpr JsonField<HostCLIUser> kHostCLIUserFields[] = {
    jsonMember<&HostCLIUser::username>("username"),
    jsonMember<&HostCLIUser::uid>("uid"),
};

const JsonFields<HostCLIUser> HostCLIUser::json{kHostCLIUserFields};

constexpr JsonField<HostCLI> kHostCLIFields[] = {
    jsonMember<&HostCLI::id>("id"),
    jsonMemberReadBy<&HostCLI::binary>("binary",
                                       [](const JsonReader& r, JsonKey key, HostCLI& into) {
                                           // The fallback is the id read just before, so the "id"
                                           // entry must stay above this one. A row with id
                                           // "claude-code" and no binary gets "claude-code" as its
                                           // binary.
                                           into.binary = r.value<QString>(key, into.id);
                                       }),
    jsonMemberOr<&HostCLI::found>("found"),
    jsonMember<&HostCLI::path>("path"),
    jsonMemberOr<&HostCLI::source>("source"),
    jsonMemberOr<&HostCLI::onPath>("onPath"),
    jsonMemberOr<&HostCLI::spawnable>("spawnable"),
};

const JsonFields<HostCLI> HostCLI::json{kHostCLIFields};

QString HostCLI::displayName() const {
    // Two lookups can come back empty, the agent for the id and the name for the agent; either one
    // leads to the raw id.
    if (const auto agent = parseWireEnum<CLIAgent>(id))
        if (const auto name = cliAgentDisplayName(*agent))
            return *name;
    return id;
}

namespace {

// Milliseconds since 1970 as a number, not an ISO-8601 text.
void readScannedAt(const JsonReader& r, JsonKey key, HostCLIsResponse& into) {
    // An absent, zero or negative number leaves scannedAt empty, which is what neverScanned tests.
    // For example, 1741064767089 becomes 2025-03-04T05:06:07.089Z.
    if (const std::optional<double> ms = r.optional<double>(key); ms && *ms > 0) {
        const std::optional<qint64> whole = checkedInt64(*ms);
        // The empty check must come first, since the comparison reads the value. The code below
        // reads it too and relies on r.fail not returning.
        if (!whole || *whole > Iso8601::kLatestMsecs)
            r.fail(key, QStringLiteral("expected milliseconds since 1970 before the year "
                                       "10000, found a number out of range"));
        // Under a millisecond is "never scanned", as zero is: the answer writes back as 0.
        if (*whole > 0)
            into.scannedAt = QDateTime::fromMSecsSinceEpoch(*whole, Qt::UTC);
    }
}

// A host never scanned gets no key at all, and readScannedAt turns a missing key back into the
// same empty state.
void writeScannedAt(JsonWriter& w, JsonKey key, const HostCLIsResponse& from) {
    if (from.scannedAt)
        w.set(key, qint64(from.scannedAt->toMSecsSinceEpoch()));
}

}  // namespace

// scannedAt names its own reader and writer because it is a number on the wire; the dates of
// AgentHost go through plain jsonMember.
constexpr JsonField<HostCLIsResponse> kHostCLIsResponseFields[] = {
    {"scannedAt", &readScannedAt, &writeScannedAt},
    jsonMember<&HostCLIsResponse::forUser>("forUser"),
    jsonMemberOr<&HostCLIsResponse::stale>("stale"),
    jsonMemberOr<&HostCLIsResponse::scanning>("scanning"),
    jsonMemberOr<&HostCLIsResponse::probeMs>("probeMs"),
    jsonMember<&HostCLIsResponse::probeError>("probeError"),
    jsonMemberOr<&HostCLIsResponse::clis>("clis"),
    jsonMemberOr<&HostCLIsResponse::searchedIn>("searchedIn"),
};

const JsonFields<HostCLIsResponse> HostCLIsResponse::json{kHostCLIsResponseFields};

// A plain function, not a coroutine: it returns the client's own task and moves the runner into
// that call.
QCoro::Task<AgentHostsResponse> fetchAgentHosts(APIClient& api, WorkerRunner decoder) {
    return api.getOnWorker<AgentHostsResponse>(Endpoints::url(QStringLiteral("agent/hosts")),
                                               std::move(decoder));
}

}  // namespace varnu
