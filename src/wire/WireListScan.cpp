#include "wire/WireListScan.h"

#include <QHash>
#include <QLatin1StringView>
#include <cstring>
#include <iterator>

#include "wire/Iso8601.h"
#include "wire/JsonScanner.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

namespace {

// One member a record reads from the bytes: its name and how its value is read. Tables list
// the members in the order the control plane writes them, so the first guess at a member's
// place nearly always hits.
template <typename Record>
struct ScanField {
    const char* name;
    bool (*read)(JsonScanner& s, Record& into);
    bool required = false;  // absence fails, as null does
};

// A table's member names, with the index of the member after the last one found: objects
// of one list carry their members in the same order.
template <std::size_t N>
class Names {
public:
    template <typename Record>
    explicit Names(const ScanField<Record> (&fields)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            m_names[i] = QByteArrayView(fields[i].name, qsizetype(std::strlen(fields[i].name)));
            if (fields[i].required)
                m_required |= quint64(1) << i;
        }
    }
    // The index of `key`, or -1 for a member the record does not read.
    int find(QByteArrayView key, int& next) const {
        if (next < int(N) && m_names[std::size_t(next)] == key)
            return next++;
        for (std::size_t i = 0; i < N; ++i) {
            if (m_names[i] == key) {
                next = int(i) + 1;
                return int(i);
            }
        }
        return -1;
    }
    // A bit for each required member.
    quint64 required() const { return m_required; }

private:
    QByteArrayView m_names[N];
    quint64 m_required = 0;
};

// Reads one member's value into a field; null leaves the field as it is (its default or
// nullopt), as absence does. False for a value of another type.
bool read(JsonScanner& s, QString& out) {
    return s.consumeNull() || s.readString(out);
}

bool read(JsonScanner& s, bool& out) {
    return s.consumeNull() || s.readBool(out);
}

bool read(JsonScanner& s, qint64& out) {
    return s.consumeNull() || s.readInt64(out);
}

// An optional member: null leaves it nullopt; a value reads as the plain member does.
template <typename T>
bool read(JsonScanner& s, std::optional<T>& out) {
    if (s.consumeNull())
        return true;
    T value{};
    if (!read(s, value))
        return false;
    out = std::move(value);
    return true;
}

bool read(JsonScanner& s, std::optional<QDateTime>& out) {
    if (s.consumeNull())
        return true;
    char16_t buffer[40];
    QStringView text;
    QString spilled;
    if (!s.readShortText(buffer, text)) {
        if (!s.readString(spilled))
            return false;
        text = spilled;
    }
    std::optional<QDateTime> date = Iso8601::parse(text);
    if (!date)
        return false;
    out = std::move(date);
    return true;
}

template <WireEnumType E>
bool read(JsonScanner& s, E& out) {
    if (s.consumeNull())
        return true;
    char16_t buffer[24];
    QStringView text;
    QString spilled;
    if (!s.readShortText(buffer, text)) {
        if (!s.readString(spilled))
            return false;
        text = spilled;
    }
    out = parseWireEnum<E>(text).value_or(WireEnum<E>::unknown);
    return true;
}

// Reads `{ ... }` member by member: `member(index, scanner)` reads a known member's value
// (and fails a required one given as null); unknown members are skipped. A member named
// twice fails; so does a `required` member that is absent.
template <std::size_t N, typename Member>
bool readObject(JsonScanner& s, const Names<N>& names, int& next, quint64 required, Member member) {
    static_assert(N <= 64);
    if (!s.consume('{'))
        return false;
    quint64 seen = 0;
    if (!s.consume('}')) {
        do {
            QByteArrayView key;
            if (!s.readKey(key))
                return false;
            const int index = names.find(key, next);
            if (index < 0) {
                if (!s.skipValue())
                    return false;
                continue;
            }
            const quint64 bit = quint64(1) << index;
            if (seen & bit)
                return false;
            seen |= bit;
            if (!member(index, s))
                return false;
        } while (s.consume(','));
        if (!s.consume('}'))
            return false;
    }
    return (seen & required) == required;
}

// `[ {...}, ... ]` into `list`, each element read by `element`.
template <typename T, typename Element>
bool readList(JsonScanner& s, QList<T>& list, Element element) {
    if (!s.consume('['))
        return false;
    if (s.consume(']'))
        return true;
    do {
        if (!element(s, list.emplaceBack()))
            return false;
    } while (s.consume(','));
    return s.consume(']');
}

template <typename Pointer>
struct ScanMemberOf;
template <typename Record, typename Member>
struct ScanMemberOf<Member Record::*> {
    using RecordType = Record;
};
template <auto Member>
using ScanRecordOf = typename ScanMemberOf<decltype(Member)>::RecordType;

// A member read as its type reads: null leaves the default, as absence does.
template <auto Member>
constexpr ScanField<ScanRecordOf<Member>> scanMember(const char* name) {
    return {name, [](JsonScanner& s, ScanRecordOf<Member>& into) { return read(s, into.*Member); }};
}

// A required member: null fails, as absence does.
template <auto Member>
constexpr ScanField<ScanRecordOf<Member>> scanRequired(const char* name) {
    return {name,
            [](JsonScanner& s, ScanRecordOf<Member>& into) {
                return !s.nextIs('n') && read(s, into.*Member);
            },
            true};
}

// `{ ... }` into `into`, member by member as `Fields` reads them.
template <const auto& Fields, typename Record>
bool readFields(JsonScanner& s, Record& into, int& next) {
    static const Names names(Fields);
    return readObject(s, names, next, names.required(), [&into](int index, JsonScanner& s) {
        return Fields[std::size_t(index)].read(s, into);
    });
}

// An object that may be null (nullopt), read as `Fields` reads it.
template <const auto& Fields, typename Record>
bool readOptionalFields(JsonScanner& s, std::optional<Record>& out) {
    if (s.consumeNull())
        return true;
    int next = 0;
    Record record;
    if (!readFields<Fields>(s, record, next))
        return false;
    out = std::move(record);
    return true;
}

// A required list of records, each read as `Fields` reads it.
template <const auto& Fields, auto List>
constexpr ScanField<ScanRecordOf<List>> scanRecordList(const char* name) {
    return {name,
            [](JsonScanner& s, ScanRecordOf<List>& into) {
                if (s.nextIs('n'))
                    return false;
                int next = 0;
                return readList(s, into.*List, [&next](JsonScanner& s, auto& element) {
                    return readFields<Fields>(s, element, next);
                });
            },
            true};
}

// A whole answer read as `Fields` reads it; nothing for anything the scan does not handle.
template <const auto& Fields, typename Record>
std::optional<Record> scanAnswer(QByteArrayView bytes) {
    JsonScanner s(bytes);
    Record out;
    int next = 0;
    if (!readFields<Fields>(s, out, next) || !s.atEnd())
        return std::nullopt;
    return out;
}

constexpr ScanField<Workspace> kWorkspaceScanFields[] = {
    scanRequired<&Workspace::id>("id"),
    scanMember<&Workspace::name>("name"),
    scanMember<&Workspace::status>("status"),
    scanMember<&Workspace::branch>("branch"),
    scanMember<&Workspace::cliAgent>("cliAgent"),
    scanMember<&Workspace::path>("path"),
    scanMember<&Workspace::isGit>("isGit"),
    scanMember<&Workspace::hooksEnabled>("hooksEnabled"),
    scanMember<&Workspace::e2eEnabled>("e2eEnabled"),
    scanMember<&Workspace::mode>("mode"),
    scanMember<&Workspace::agentHostId>("agentHostId"),
    scanMember<&Workspace::agentHostHostname>("agentHostHostname"),
    scanMember<&Workspace::projectId>("projectId"),
    scanMember<&Workspace::projectName>("projectName"),
    scanMember<&Workspace::repositoryId>("repositoryId"),
    scanMember<&Workspace::repositoryName>("repositoryName"),
    scanMember<&Workspace::failureReason>("failureReason"),
    scanMember<&Workspace::lastOutput>("lastOutput"),
    scanMember<&Workspace::createdAt>("createdAt"),
    scanMember<&Workspace::lastActivity>("lastActivity"),
    scanMember<&Workspace::dirOwnerUid>("dirOwnerUid"),
    scanMember<&Workspace::dirOwnerUsername>("dirOwnerUsername"),
    scanMember<&Workspace::needsAttention>("needsAttention"),
    scanMember<&Workspace::lastOutputAt>("lastOutputAt"),
    scanMember<&Workspace::transcriptWatchers>("transcriptWatchers"),
};

constexpr ScanField<HostCapabilities> kCapabilityScanFields[] = {
    scanMember<&HostCapabilities::os>("os"),
    scanMember<&HostCapabilities::arch>("arch"),
    scanMember<&HostCapabilities::agentVersion>("agentVersion"),
    scanMember<&HostCapabilities::managedUnixUsers>("managedUnixUsers"),
};

constexpr ScanField<YouAre> kYouAreScanFields[] = {
    scanRequired<&YouAre::username>("username"),
    scanRequired<&YouAre::uid>("uid"),
    scanRequired<&YouAre::status>("status"),
};

constexpr ScanField<AgentHost> kHostScanFields[] = {
    scanRequired<&AgentHost::id>("id"),
    scanMember<&AgentHost::hostname>("hostname"),
    scanMember<&AgentHost::nickname>("nickname"),
    scanMember<&AgentHost::status>("status"),
    scanMember<&AgentHost::lastSeenAt>("lastSeenAt"),
    {"capabilities",
     [](JsonScanner& s, AgentHost& h) {
         return readOptionalFields<kCapabilityScanFields>(s, h.capabilities);
     }},
    scanMember<&AgentHost::createdAt>("createdAt"),
    scanMember<&AgentHost::agentBuild>("agentBuild"),
    scanMember<&AgentHost::updateAvailable>("updateAvailable"),
    scanMember<&AgentHost::unsupported>("unsupported"),
    scanMember<&AgentHost::minSupportedBuild>("minSupportedBuild"),
    scanMember<&AgentHost::lastUpgradePhase>("lastUpgradePhase"),
    scanMember<&AgentHost::lastUpgradeError>("lastUpgradeError"),
    scanMember<&AgentHost::lastUpgradeAt>("lastUpgradeAt"),
    scanMember<&AgentHost::pendingUpgradeAt>("pendingUpgradeAt"),
    scanMember<&AgentHost::pendingUpgradeReason>("pendingUpgradeReason"),
    scanMember<&AgentHost::isOwner>("isOwner"),
    scanMember<&AgentHost::ownerName>("ownerName"),
    {"youAre", [](JsonScanner& s,
                  AgentHost& h) { return readOptionalFields<kYouAreScanFields>(s, h.youAre); }},
    scanMember<&AgentHost::pendingUsers>("pendingUsers"),
};

constexpr ScanField<WorkspaceListResponse> kWorkspaceListScanFields[] = {
    scanRecordList<kWorkspaceScanFields, &WorkspaceListResponse::workspaces>("workspaces"),
};

constexpr ScanField<AgentHostsResponse> kHostListScanFields[] = {
    scanRecordList<kHostScanFields, &AgentHostsResponse::hosts>("hosts"),
    scanMember<&AgentHostsResponse::latestAgentBuild>("latestAgentBuild"),
};

// Values a list repeats record after record, each kept once and shared by every record that
// holds it.
class SharedValues {
public:
    void share(QString& value) {
        if (value.isEmpty() || value.isSharedWith(m_last))
            return;
        // Records of one host often come together.
        if (value == m_last) {
            value = m_last;
            return;
        }
        const auto kept = m_kept.constFind(value);
        if (kept != m_kept.constEnd())
            value = *kept;
        else
            m_kept.insert(value, value);
        m_last = value;
    }

private:
    QHash<QString, QString> m_kept;
    QString m_last;
};

// Ten thousand workspaces name a few dozen hosts: read apart, those are ten thousand strings
// scattered through memory, and the sidebar groups every row by its host on each refresh.
// Shared, they are a few dozen.
void shareRepeatedValues(QList<Workspace>& workspaces) {
    SharedValues hostIds, hostnames;
    for (Workspace& w : workspaces) {
        hostIds.share(w.agentHostId);
        hostnames.share(w.agentHostHostname);
    }
}

}  // namespace

std::optional<WorkspaceListResponse> WireListScan::workspaces(QByteArrayView bytes) {
    std::optional<WorkspaceListResponse> list =
        scanAnswer<kWorkspaceListScanFields, WorkspaceListResponse>(bytes);
    if (list)
        shareRepeatedValues(list->workspaces);
    return list;
}

std::optional<AgentHostsResponse> WireListScan::hosts(QByteArrayView bytes) {
    return scanAnswer<kHostListScanFields, AgentHostsResponse>(bytes);
}

// The records' own entry points: a list record is read here when its bytes allow it.
std::optional<WorkspaceListResponse> WorkspaceListResponse::scan(QByteArrayView bytes) {
    return WireListScan::workspaces(bytes);
}

std::optional<AgentHostsResponse> AgentHostsResponse::scan(QByteArrayView bytes) {
    return WireListScan::hosts(bytes);
}

}  // namespace varnu
