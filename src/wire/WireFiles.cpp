/*
 * Maps the folder and file types to JSON and runs the file calls against a host. Listings and file
 * reads go through api.get, which yields the finished type. Creating or duplicating a folder goes
 * through api.post, which yields raw bytes that are decoded here in a second step. That split
 * decides which kind of error a caller sees when an answer does not decode.
 */
#include "wire/WireFiles.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

constexpr JsonField<FSEntry> kFSEntryFields[] = {
    jsonMember<&FSEntry::name>("name"),         jsonMember<&FSEntry::isDir>("isDir"),
    jsonMember<&FSEntry::size>("size"),         jsonMember<&FSEntry::mtime>("mtime"),
    jsonMember<&FSEntry::writable>("writable"),
};

const JsonFields<FSEntry> FSEntry::json{kFSEntryFields};

constexpr JsonField<FSBrowseResponse> kFSBrowseResponseFields[] = {
    jsonMemberOr<&FSBrowseResponse::path>("path"),
    jsonMember<&FSBrowseResponse::parent>("parent"),
    jsonMember<&FSBrowseResponse::homeDir>("homeDir"),
    jsonMemberOr<&FSBrowseResponse::entries>("entries"),
    // An explicit isEmpty wins over the entries.
    jsonMemberReadBy<&FSBrowseResponse::isEmpty>(
        "isEmpty",
        [](const JsonReader& r, JsonKey key, FSBrowseResponse& into) {
            // The fallback looks at the entries already stored in `into`, so this relies on
            // "entries" having been read first and its row has to stay above this one. Without an
            // isEmpty key, three entries give false and an empty list gives true.
            into.isEmpty = r.value<bool>(key, into.entries.empty());
        }),
    jsonMemberOr<&FSBrowseResponse::isGitRepo>("isGitRepo"),
    jsonMemberOr<&FSBrowseResponse::roots>("roots"),
};

const JsonFields<FSBrowseResponse> FSBrowseResponse::json{kFSBrowseResponseFields};

constexpr JsonField<FSFileResponse> kFSFileResponseFields[] = {
    jsonMemberOr<&FSFileResponse::path>("path"),
    jsonMemberOr<&FSFileResponse::content>("content"),
    jsonMember<&FSFileResponse::size>("size"),
    jsonMemberOr<&FSFileResponse::truncated>("truncated"),
    jsonMember<&FSFileResponse::encoding>("encoding"),
};

const JsonFields<FSFileResponse> FSFileResponse::json{kFSFileResponseFields};

constexpr JsonField<FSPathResponse> kFSPathResponseFields[] = {
    jsonMember<&FSPathResponse::path>("path"),
};

const JsonFields<FSPathResponse> FSPathResponse::json{kFSPathResponseFields};

constexpr JsonField<MkdirRequest> kMkdirRequestFields[] = {
    jsonMember<&MkdirRequest::parent>("parent"),
    jsonMember<&MkdirRequest::name>("name"),
};

const JsonFields<MkdirRequest> MkdirRequest::json{kMkdirRequestFields};

constexpr JsonField<DuplicateRequest> kDuplicateRequestFields[] = {
    jsonMember<&DuplicateRequest::src>("src"),
    jsonMember<&DuplicateRequest::dstParent>("dstParent"),
    jsonMember<&DuplicateRequest::dstName>("dstName"),
};

const JsonFields<DuplicateRequest> DuplicateRequest::json{kDuplicateRequestFields};

// The coroutine keeps its own copies of hostId and path but only a reference to api, so the client
// has to outlive the task. The same holds for the other calls here.
QCoro::Task<FSBrowseResponse> hostListing(APIClient& api, QString hostId, QString path) {
    QCoro::Task<FSBrowseResponse> read = api.get<FSBrowseResponse>(Endpoints::hostFS(hostId, path));
    co_return co_await std::move(read);
}

// An absent path is handed to the endpoint as it is, so the caller need not know a starting
// folder; hostListing has no such choice.
QCoro::Task<FSBrowseResponse> browseHost(APIClient& api, QString hostId,
                                         std::optional<QString> path) {
    QCoro::Task<FSBrowseResponse> read =
        api.get<FSBrowseResponse>(Endpoints::hostBrowse(hostId, path));
    co_return co_await std::move(read);
}

QCoro::Task<FSFileResponse> readHostFile(APIClient& api, QString hostId, QString path,
                                         qint64 maxBytes) {
    // The limit is sent as decimal text, "524288" for the default. It is not range-checked here,
    // so zero or a negative number would go out unchanged.
    const Endpoints::Query query{{"maxBytes", QString::number(maxBytes)}, {"path", path}};
    QCoro::Task<FSFileResponse> read = api.get<FSFileResponse>(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "read"}, query));
    co_return co_await std::move(read);
}

// `request` is taken by value and lives in the coroutine until it ends, so it stays valid while
// the post is awaited.
QCoro::Task<FSPathResponse> makeHostFolder(APIClient& api, QString hostId, MkdirRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "mkdir"}), request);
    const QByteArray bytes = co_await std::move(send);
    // Reached only once the post has succeeded; a failed request leaves at the co_await above. A
    // DecodeError therefore concerns the answer and does not show that the folder is missing.
    co_return Wire::decodeStrict<FSPathResponse>(bytes);
}

QCoro::Task<FSPathResponse> duplicateHostFolder(APIClient& api, QString hostId,
                                                DuplicateRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "duplicate"}), request);
    const QByteArray bytes = co_await std::move(send);
    // Strict decoding as in makeHostFolder, so repeating the call after a DecodeError may meet a
    // copy that already exists.
    co_return Wire::decodeStrict<FSPathResponse>(bytes);
}

}  // namespace varnu
