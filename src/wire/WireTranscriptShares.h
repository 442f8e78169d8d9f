#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class APIClient;

// Read-only shares of a workspace's agent conversation: GET "me/transcript-shares",
// GET and POST "workspaces/<id>/transcript-shares", POST "transcript-shares/<id>/accept",
// DELETE "transcript-shares/<id>".
//
// Shares are read leniently: apart from `id`, a field that is missing, null or of another
// type (a date that is not ISO-8601 included) takes its default and the share still reads.

enum class TranscriptShareScope { fromNow, whole };
inline constexpr TranscriptShareScope kAllTranscriptShareScopes[] = {TranscriptShareScope::fromNow,
                                                                     TranscriptShareScope::whole};
QString transcriptShareScopeRaw(TranscriptShareScope scope);
std::optional<TranscriptShareScope> transcriptShareScopeFromRaw(QStringView raw);

// Built from `TranscriptShare::status` by exact match; other words build none.
enum class TranscriptShareStatus { pending, accepted, suspended, revoked, ended, unknown };
std::optional<TranscriptShareStatus> transcriptShareStatusFromRaw(QStringView raw);

struct TranscriptSharePerson {
    QString id;
    QString email;
    std::optional<QString> name;

    bool operator==(const TranscriptSharePerson&) const = default;
    static TranscriptSharePerson fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct SharedConversationFacts {
    QString name;
    QString cliAgent = QStringLiteral("stub");  // a CLIAgent raw value, as text
    WorkspaceStatus status = WorkspaceStatus::unknown;
    QString agentHostId;

    bool operator==(const SharedConversationFacts&) const = default;
    static SharedConversationFacts fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct TranscriptShare {
    QString id;
    QString workspaceId;
    QString status = QStringLiteral("unknown");
    QString scope = QStringLiteral("from_now");
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> acceptedAt;
    std::optional<QDateTime> lastViewedAt;
    std::optional<QString> suspendedReason;
    std::optional<QString> hostKeyFingerprint;  // trimmed and lower-cased when read
    std::optional<TranscriptSharePerson> grantedBy;
    std::optional<TranscriptSharePerson> viewer;
    std::optional<SharedConversationFacts> workspace;
    std::optional<QString> blockedReason;

    // The workspace's name without surrounding spaces, else "Shared conversation".
    QString title() const;
    // Who shared: the trimmed name, else the e-mail as sent, else "someone".
    QString sharedByLabel() const;
    // Why the conversation cannot be read now: the suspension reason of a suspended share,
    // else a blocked reason other than "pending"; none when it can be read.
    std::optional<QString> blockLabel() const;
    bool isOpenable() const;

    bool operator==(const TranscriptShare&) const = default;
    static TranscriptShare fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

// Missing or null `shares` is an empty list; a `shares` that is not an array, or one share
// without a string id, fails the whole answer.
struct TranscriptSharesResponse {
    std::vector<TranscriptShare> shares;

    bool operator==(const TranscriptSharesResponse&) const = default;
    static const JsonFields<TranscriptSharesResponse> json;
};

struct TranscriptShareEnvelope {
    TranscriptShare share;

    bool operator==(const TranscriptShareEnvelope&) const = default;
    static const JsonFields<TranscriptShareEnvelope> json;
};

struct GrantTranscriptShareRequest {
    QString email;
    QString scope;  // a TranscriptShareScope raw value

    bool operator==(const GrantTranscriptShareRequest&) const = default;
    static const JsonFields<GrantTranscriptShareRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The calls. Failures are APIError; an answer that does not decode is 200 "decode_failed".
QCoro::Task<std::vector<TranscriptShare>> myTranscriptShares(APIClient& api);
QCoro::Task<std::vector<TranscriptShare>> transcriptShares(APIClient& api, QString workspaceId);
QCoro::Task<TranscriptShare> acceptTranscriptShare(APIClient& api, QString shareId);
QCoro::Task<> endTranscriptShare(APIClient& api, QString shareId);
QCoro::Task<TranscriptShare> grantTranscriptShare(APIClient& api, QString workspaceId,
                                                  GrantTranscriptShareRequest request);

}  // namespace varnu
