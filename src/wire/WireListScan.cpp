#include "wire/WireListScan.h"

#include <QLatin1StringView>
#include <cstring>
#include <iterator>

#include "wire/Iso8601.h"
#include "wire/JsonScanner.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

namespace {

// A record's member names, in the order the control plane writes them, with the index of
// the member after the last one found: objects of one list carry their members in the
// same order, so the first guess nearly always hits.
template <std::size_t N>
class Names {
public:
    explicit Names(const char* const (&names)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            m_names[i] = QByteArrayView(names[i], qsizetype(std::strlen(names[i])));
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

private:
    QByteArrayView m_names[N];
};

// Reads one member's value into a field; null leaves the field as it is (its default or
// nullopt), as absence does. False for a value of another type.
bool read(JsonScanner& s, QString& out) {
    return s.consumeNull() || s.readString(out);
}

bool read(JsonScanner& s, std::optional<QString>& out) {
    if (s.consumeNull())
        return true;
    QString text;
    if (!s.readString(text))
        return false;
    out = std::move(text);
    return true;
}

bool read(JsonScanner& s, bool& out) {
    return s.consumeNull() || s.readBool(out);
}

bool read(JsonScanner& s, std::optional<bool>& out) {
    if (s.consumeNull())
        return true;
    bool b = false;
    if (!s.readBool(b))
        return false;
    out = b;
    return true;
}

bool read(JsonScanner& s, qint64& out) {
    return s.consumeNull() || s.readInt64(out);
}

bool read(JsonScanner& s, std::optional<qint64>& out) {
    if (s.consumeNull())
        return true;
    qint64 n = 0;
    if (!s.readInt64(n))
        return false;
    out = n;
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

constexpr const char* kWorkspaceNames[] = {"id",
                                           "name",
                                           "status",
                                           "branch",
                                           "cliAgent",
                                           "path",
                                           "isGit",
                                           "hooksEnabled",
                                           "e2eEnabled",
                                           "mode",
                                           "agentHostId",
                                           "agentHostHostname",
                                           "projectId",
                                           "projectName",
                                           "repositoryId",
                                           "repositoryName",
                                           "failureReason",
                                           "lastOutput",
                                           "createdAt",
                                           "lastActivity",
                                           "dirOwnerUid",
                                           "dirOwnerUsername",
                                           "needsAttention",
                                           "lastOutputAt",
                                           "transcriptWatchers"};

bool readWorkspace(JsonScanner& s, Workspace& w, int& next) {
    static const Names names(kWorkspaceNames);
    return readObject(s, names, next, 1, [&w](int index, JsonScanner& s) {
        switch (index) {
            case 0:
                return !s.nextIs('n') && read(s, w.id);
            case 1:
                return read(s, w.name);
            case 2:
                return read(s, w.status);
            case 3:
                return read(s, w.branch);
            case 4:
                return read(s, w.cliAgent);
            case 5:
                return read(s, w.path);
            case 6:
                return read(s, w.isGit);
            case 7:
                return read(s, w.hooksEnabled);
            case 8:
                return read(s, w.e2eEnabled);
            case 9:
                return read(s, w.mode);
            case 10:
                return read(s, w.agentHostId);
            case 11:
                return read(s, w.agentHostHostname);
            case 12:
                return read(s, w.projectId);
            case 13:
                return read(s, w.projectName);
            case 14:
                return read(s, w.repositoryId);
            case 15:
                return read(s, w.repositoryName);
            case 16:
                return read(s, w.failureReason);
            case 17:
                return read(s, w.lastOutput);
            case 18:
                return read(s, w.createdAt);
            case 19:
                return read(s, w.lastActivity);
            case 20:
                return read(s, w.dirOwnerUid);
            case 21:
                return read(s, w.dirOwnerUsername);
            case 22:
                return read(s, w.needsAttention);
            case 23:
                return read(s, w.lastOutputAt);
            case 24:
                return read(s, w.transcriptWatchers);
        }
        return false;
    });
}

constexpr const char* kCapabilityNames[] = {"os", "arch", "agentVersion", "managedUnixUsers"};
constexpr const char* kYouAreNames[] = {"username", "uid", "status"};
constexpr const char* kHostNames[] = {"id",
                                      "hostname",
                                      "nickname",
                                      "status",
                                      "lastSeenAt",
                                      "capabilities",
                                      "createdAt",
                                      "agentBuild",
                                      "updateAvailable",
                                      "unsupported",
                                      "minSupportedBuild",
                                      "lastUpgradePhase",
                                      "lastUpgradeError",
                                      "lastUpgradeAt",
                                      "pendingUpgradeAt",
                                      "pendingUpgradeReason",
                                      "isOwner",
                                      "ownerName",
                                      "youAre",
                                      "pendingUsers"};

bool readCapabilities(JsonScanner& s, std::optional<HostCapabilities>& out) {
    if (s.consumeNull())
        return true;
    static const Names names(kCapabilityNames);
    int next = 0;
    HostCapabilities c;
    const bool ok = readObject(s, names, next, 0, [&c](int index, JsonScanner& s) {
        switch (index) {
            case 0:
                return read(s, c.os);
            case 1:
                return read(s, c.arch);
            case 2:
                return read(s, c.agentVersion);
            case 3:
                return read(s, c.managedUnixUsers);
        }
        return false;
    });
    if (ok)
        out = std::move(c);
    return ok;
}

bool readYouAre(JsonScanner& s, std::optional<YouAre>& out) {
    if (s.consumeNull())
        return true;
    static const Names names(kYouAreNames);
    int next = 0;
    YouAre y;
    // Every member is required: null fails as absence does.
    const bool ok = readObject(s, names, next, 0b111, [&y](int index, JsonScanner& s) {
        if (s.nextIs('n'))
            return false;
        switch (index) {
            case 0:
                return s.readString(y.username);
            case 1:
                return s.readInt64(y.uid);
            case 2:
                return s.readString(y.status);
        }
        return false;
    });
    if (ok)
        out = std::move(y);
    return ok;
}

bool readHost(JsonScanner& s, AgentHost& h, int& next) {
    static const Names names(kHostNames);
    return readObject(s, names, next, 1, [&h](int index, JsonScanner& s) {
        switch (index) {
            case 0:
                return !s.nextIs('n') && read(s, h.id);
            case 1:
                return read(s, h.hostname);
            case 2:
                return read(s, h.nickname);
            case 3:
                return read(s, h.status);
            case 4:
                return read(s, h.lastSeenAt);
            case 5:
                return readCapabilities(s, h.capabilities);
            case 6:
                return read(s, h.createdAt);
            case 7:
                return read(s, h.agentBuild);
            case 8:
                return read(s, h.updateAvailable);
            case 9:
                return read(s, h.unsupported);
            case 10:
                return read(s, h.minSupportedBuild);
            case 11:
                return read(s, h.lastUpgradePhase);
            case 12:
                return read(s, h.lastUpgradeError);
            case 13:
                return read(s, h.lastUpgradeAt);
            case 14:
                return read(s, h.pendingUpgradeAt);
            case 15:
                return read(s, h.pendingUpgradeReason);
            case 16:
                return read(s, h.isOwner);
            case 17:
                return read(s, h.ownerName);
            case 18:
                return readYouAre(s, h.youAre);
            case 19:
                return read(s, h.pendingUsers);
        }
        return false;
    });
}

}  // namespace

std::optional<WorkspaceListResponse> WireListScan::workspaces(QByteArrayView bytes) {
    static constexpr const char* kNames[] = {"workspaces"};
    static const Names names(kNames);
    JsonScanner s(bytes);
    WorkspaceListResponse out;
    int next = 0, nextMember = 0;
    const bool ok = readObject(s, names, next, 1, [&](int, JsonScanner& s) {
        if (s.nextIs('n'))
            return false;
        return readList(s, out.workspaces, [&nextMember](JsonScanner& s, Workspace& w) {
            return readWorkspace(s, w, nextMember);
        });
    });
    if (!ok || !s.atEnd())
        return std::nullopt;
    return out;
}

std::optional<AgentHostsResponse> WireListScan::hosts(QByteArrayView bytes) {
    static constexpr const char* kNames[] = {"hosts", "latestAgentBuild"};
    static const Names names(kNames);
    JsonScanner s(bytes);
    AgentHostsResponse out;
    int next = 0, nextMember = 0;
    const bool ok = readObject(s, names, next, 1, [&](int index, JsonScanner& s) {
        if (index == 1)
            return read(s, out.latestAgentBuild);
        if (s.nextIs('n'))
            return false;
        return readList(s, out.hosts, [&nextMember](JsonScanner& s, AgentHost& h) {
            return readHost(s, h, nextMember);
        });
    });
    if (!ok || !s.atEnd())
        return std::nullopt;
    return out;
}

// The records' own entry points: a list record is read here when its bytes allow it.
std::optional<WorkspaceListResponse> WorkspaceListResponse::scan(QByteArrayView bytes) {
    return WireListScan::workspaces(bytes);
}

std::optional<AgentHostsResponse> AgentHostsResponse::scan(QByteArrayView bytes) {
    return WireListScan::hosts(bytes);
}

}  // namespace varnu
