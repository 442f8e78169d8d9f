/*
 * Reads and writes transcript shares as JSON, derives what is shown for them, and makes the calls
 * that list, accept, end and grant them. A call builds its URL, awaits the APIClient and, except
 * when ending a share, hands back shares decoded through the field tables.
 * TranscriptShare::fromJson reads one share, and the lenient helpers turn a missing or badly typed
 * field into a default. Status and scope stay text in the record, and the label methods work from
 * the stored fields alone. Nothing is cached here, so the caller keeps the share it was given.
 */
#include "wire/WireTranscriptShares.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/Iso8601.h"
#include "wire/JsonFields.h"

namespace varnu {

namespace {

// A missing key gives an undefined value, which is no string, so it takes the fallback as null or
// a number does. An empty string is still a string and is kept.
QString lenientString(const QJsonObject& o, QLatin1StringView key, const QString& fallback) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

std::optional<QString> lenientOptionalString(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> lenientDate(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return Iso8601::parse(v.toString());
}

// Anything but a JSON object gives none without calling T::fromJson. An exception from T::fromJson
// is not caught here and would fail the enclosing share, so T has to read leniently too.
template <typename T>
std::optional<T> lenientRecord(const JsonReader& r, QLatin1StringView key) {
    const QJsonValue v = r.object().value(key);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    // The path points at the parent's path by address, so it must not be used after `r` is gone;
    // here it serves just this one read.
    const JsonPath at{&r.path(), key};
    return T::fromJson(JsonReader(object, at));
}

// Separator_Space takes in the no-break space as well as the plain one. A tab is a control
// character to Unicode and has to be named; a line feed is one too and is left out.
bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Leading and trailing spaces and tabs removed; line breaks stay.
QString trimSpaces(const QString& s) {
    // For "\t Plan \n" begin stops at 2 and end stays at 8, because the last character is a line
    // feed: the result is "Plan \n". In blank text begin runs up to end, the second loop does not
    // start, and the result is empty.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpaceOrTab(s[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

}  // namespace

// Whatever is not `whole` is written as "from_now", so a new scope needs a branch of its own here.
QString transcriptShareScopeRaw(TranscriptShareScope scope) {
    return scope == TranscriptShareScope::whole ? QStringLiteral("whole")
                                                : QStringLiteral("from_now");
}

// Compares with the writer's own words, so the two directions cannot drift apart. The match is
// exact: "Whole" gives none.
std::optional<TranscriptShareScope> transcriptShareScopeFromRaw(QStringView raw) {
    for (TranscriptShareScope s : kAllTranscriptShareScopes)
        if (raw == transcriptShareScopeRaw(s))
            return s;
    return std::nullopt;
}

std::optional<TranscriptShareStatus> transcriptShareStatusFromRaw(QStringView raw) {
    // "unknown" is a word of its own in this table: it gives the enumerator, while an unlisted
    // word gives none. Callers that compare the result with an enumerator get false for none.
    static const struct {
        const char* raw;
        TranscriptShareStatus status;
    } kStatuses[] = {{"pending", TranscriptShareStatus::pending},
                     {"accepted", TranscriptShareStatus::accepted},
                     {"suspended", TranscriptShareStatus::suspended},
                     {"revoked", TranscriptShareStatus::revoked},
                     {"ended", TranscriptShareStatus::ended},
                     {"unknown", TranscriptShareStatus::unknown}};
    for (const auto& s : kStatuses)
        if (raw == QLatin1StringView(s.raw))
            return s.status;
    return std::nullopt;
}

TranscriptSharePerson TranscriptSharePerson::fromJson(const JsonReader& r) {
    const QJsonObject& o = r.object();
    // The values follow the declaration order of the members. `id` and `email` have the same type,
    // so the compiler would not notice them swapped.
    return {lenientString(o, QLatin1StringView("id"), {}),
            lenientString(o, QLatin1StringView("email"), {}),
            lenientOptionalString(o, QLatin1StringView("name"))};
}

QJsonObject TranscriptSharePerson::toJson() const {
    return JsonWriter().set("id", id).set("email", email).setIfPresent("name", name).object();
}

SharedConversationFacts SharedConversationFacts::fromJson(const JsonReader& r) {
    const QJsonObject& o = r.object();
    SharedConversationFacts f;
    f.name = lenientString(o, QLatin1StringView("name"), {});
    // The fallback is the default that `f` was just built with, so that default is written in the
    // header alone.
    f.cliAgent = lenientString(o, QLatin1StringView("cliAgent"), f.cliAgent);
    // A status that is no string leaves the member's default, and a word that does not parse
    // becomes `unknown`; both ways end at the same value.
    if (const auto status = lenientOptionalString(o, QLatin1StringView("status")))
        f.status = parseWireEnum<WorkspaceStatus>(*status).value_or(WorkspaceStatus::unknown);
    f.agentHostId = lenientString(o, QLatin1StringView("agentHostId"), {});
    return f;
}

QJsonObject SharedConversationFacts::toJson() const {
    return JsonWriter()
        .set("name", name)
        .set("cliAgent", cliAgent)
        .set("status", status)
        .set("agentHostId", agentHostId)
        .object();
}

TranscriptShare TranscriptShare::fromJson(const JsonReader& r) {
    const QJsonObject& o = r.object();
    TranscriptShare s;
    s.id = r.required<QString>("id");
    s.workspaceId = lenientString(o, QLatin1StringView("workspaceId"), {});
    // Kept as the text sent, so a word the enums do not have survives being read and written
    // again.
    s.status = lenientString(o, QLatin1StringView("status"), s.status);
    s.scope = lenientString(o, QLatin1StringView("scope"), s.scope);
    s.createdAt = lenientDate(o, QLatin1StringView("createdAt"));
    s.acceptedAt = lenientDate(o, QLatin1StringView("acceptedAt"));
    s.lastViewedAt = lenientDate(o, QLatin1StringView("lastViewedAt"));
    s.suspendedReason = lenientOptionalString(o, QLatin1StringView("suspendedReason"));
    // Brought to one form for comparing as text: " AB12\n" becomes "ab12". toJson writes this
    // form, not the one received, and a value of blanks alone is present but empty.
    if (auto fp = lenientOptionalString(o, QLatin1StringView("hostKeyFingerprint")))
        s.hostKeyFingerprint = fp->trimmed().toLower();
    // Nested records take the reader and not the object, because their path is built from the
    // reader's path.
    s.grantedBy = lenientRecord<TranscriptSharePerson>(r, QLatin1StringView("grantedBy"));
    s.viewer = lenientRecord<TranscriptSharePerson>(r, QLatin1StringView("viewer"));
    s.workspace = lenientRecord<SharedConversationFacts>(r, QLatin1StringView("workspace"));
    s.blockedReason = lenientOptionalString(o, QLatin1StringView("blockedReason"));
    return s;
}

// Status and scope are written even when they came from defaults: a share read without a status
// goes out with "unknown".
QJsonObject TranscriptShare::toJson() const {
    return JsonWriter()
        .set("id", id)
        .set("workspaceId", workspaceId)
        .set("status", status)
        .set("scope", scope)
        .setIfPresent("createdAt", createdAt)
        .setIfPresent("acceptedAt", acceptedAt)
        .setIfPresent("lastViewedAt", lastViewedAt)
        .setIfPresent("suspendedReason", suspendedReason)
        .setIfPresent("hostKeyFingerprint", hostKeyFingerprint)
        .setIfPresent("grantedBy", grantedBy)
        .setIfPresent("viewer", viewer)
        .setIfPresent("workspace", workspace)
        .setIfPresent("blockedReason", blockedReason)
        .object();
}

QString TranscriptShare::title() const {
    // A name of spaces alone is empty after trimming and falls through to the fixed title, as a
    // missing workspace does.
    if (workspace) {
        const QString name = trimSpaces(workspace->name);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Shared conversation");
}

// "someone" stands for a missing person record. Once there is a record, a missing or blank name
// leads to its e-mail, whatever that holds.
QString TranscriptShare::sharedByLabel() const {
    if (!grantedBy)
        return QStringLiteral("someone");
    if (grantedBy->name) {
        const QString name = trimSpaces(*grantedBy->name);
        if (!name.isEmpty())
            return name;
    }
    return grantedBy->email;
}

std::optional<QString> TranscriptShare::blockLabel() const {
    // The suspension reason counts just while the status is suspended, so one left on an accepted
    // share is ignored. A suspended share with an empty reason goes on to the blocked reason
    // below.
    if (transcriptShareStatusFromRaw(status) == TranscriptShareStatus::suspended &&
        suspendedReason && !suspendedReason->isEmpty())
        return suspendedReason;
    if (blockedReason && !blockedReason->isEmpty() &&
        *blockedReason != QLatin1StringView("pending"))
        return blockedReason;
    return std::nullopt;
}

bool TranscriptShare::isOpenable() const {
    // Both tests are needed: a revoked share may carry no label, and an accepted one may carry a
    // blocked reason. An accepted share whose blocked reason is "pending" has no label and opens.
    return transcriptShareStatusFromRaw(status) == TranscriptShareStatus::accepted && !blockLabel();
}

constexpr JsonField<TranscriptSharesResponse> kTranscriptSharesResponseFields[] = {
    jsonMemberOr<&TranscriptSharesResponse::shares>("shares"),
};

const JsonFields<TranscriptSharesResponse> TranscriptSharesResponse::json{
    kTranscriptSharesResponseFields};

constexpr JsonField<TranscriptShareEnvelope> kTranscriptShareEnvelopeFields[] = {
    jsonMember<&TranscriptShareEnvelope::share>("share"),
};

const JsonFields<TranscriptShareEnvelope> TranscriptShareEnvelope::json{
    kTranscriptShareEnvelopeFields};

constexpr JsonField<GrantTranscriptShareRequest> kGrantTranscriptShareRequestFields[] = {
    jsonMember<&GrantTranscriptShareRequest::email>("email"),
    jsonMember<&GrantTranscriptShareRequest::scope>("scope"),
};

const JsonFields<GrantTranscriptShareRequest> GrantTranscriptShareRequest::json{
    kGrantTranscriptShareRequestFields};

QCoro::Task<std::vector<TranscriptShare>> myTranscriptShares(APIClient& api) {
    QCoro::Task<TranscriptSharesResponse> read =
        api.get<TranscriptSharesResponse>(Endpoints::url("me/transcript-shares"));
    TranscriptSharesResponse answer = co_await std::move(read);
    // The answer is a local that ends here, so its list is moved out instead of copied.
    co_return std::move(answer.shares);
}

// The id is taken by value and lives in the coroutine's frame across the wait; `api` is a
// reference and must outlive the task.
QCoro::Task<std::vector<TranscriptShare>> transcriptShares(APIClient& api, QString workspaceId) {
    QCoro::Task<TranscriptSharesResponse> read = api.get<TranscriptSharesResponse>(
        Endpoints::url(QStringList{"workspaces", workspaceId, "transcript-shares"}));
    TranscriptSharesResponse answer = co_await std::move(read);
    co_return std::move(answer.shares);
}

QCoro::Task<TranscriptShare> acceptTranscriptShare(APIClient& api, QString shareId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"transcript-shares", shareId, "accept"}));
    // The post answers plain bytes, unlike the typed get above, so decoding is done here, and a
    // failure in it reaches the awaiting caller.
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<TranscriptShareEnvelope>(bytes).share;
}

QCoro::Task<> endTranscriptShare(APIClient& api, QString shareId) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"transcript-shares", shareId}));
    // The answer's bytes are dropped; a refusal shows as the exception that this await rethrows.
    co_await std::move(send);
}

// The request is held by value so that it still exists while the post is suspended.
QCoro::Task<TranscriptShare> grantTranscriptShare(APIClient& api, QString workspaceId,
                                                  GrantTranscriptShareRequest request) {
    QCoro::Task<QByteArray> send = api.post(
        Endpoints::url(QStringList{"workspaces", workspaceId, "transcript-shares"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decode<TranscriptShareEnvelope>(bytes).share;
}

}  // namespace varnu
