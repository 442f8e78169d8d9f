/*
 * Holds the JSON tables and calls for renaming, updating and pinging a host and for its browse
 * roots. The calls that change something build a request body, send it and ignore the answer's
 * content, so success shows only as the absence of an exception. pingHost decodes the posted
 * answer itself, while browseRoots gets its type straight from api.get.
 */
#include "wire/WireHosts.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

// Written by hand so that the key is present in both cases: "build box" gives {"nickname":"build
// box"} and no nickname gives {"nickname":null}. An empty string is not the same as none and is
// sent as text.
QJsonObject RenameHostRequest::toJson() const {
    JsonWriter w;
    if (nickname)
        w.set("nickname", *nickname);
    else
        w.setNull("nickname");
    return w.object();
}

constexpr JsonField<UpgradeHostRequest> kUpgradeHostRequestFields[] = {
    jsonMember<&UpgradeHostRequest::force>("force"),
};

const JsonFields<UpgradeHostRequest> UpgradeHostRequest::json{kUpgradeHostRequestFields};

constexpr JsonField<HostPingResponse> kHostPingResponseFields[] = {
    jsonMember<&HostPingResponse::ok>("ok"),
    jsonMember<&HostPingResponse::rttMs>("rttMs"),
    jsonMember<&HostPingResponse::agentTs>("agentTs"),
    jsonMember<&HostPingResponse::clockSkewMs>("clockSkewMs"),
};

const JsonFields<HostPingResponse> HostPingResponse::json{kHostPingResponseFields};

constexpr JsonField<BrowseRootsResponse> kBrowseRootsResponseFields[] = {
    jsonMemberOr<&BrowseRootsResponse::roots>("roots"),
};

const JsonFields<BrowseRootsResponse> BrowseRootsResponse::json{kBrowseRootsResponseFields};

constexpr JsonField<SetBrowseRootsRequest> kSetBrowseRootsRequestFields[] = {
    jsonMember<&SetBrowseRootsRequest::roots>("roots"),
};

const JsonFields<SetBrowseRootsRequest> SetBrowseRootsRequest::json{kSetBrowseRootsRequestFields};

// toJson() does not use this table, so a new field has to be added in both places.
constexpr JsonField<RenameHostRequest> kRenameHostRequestFields[] = {
    jsonMember<&RenameHostRequest::nickname>("nickname"),
};

const JsonFields<RenameHostRequest> RenameHostRequest::json{kRenameHostRequestFields};

QCoro::Task<> renameHost(APIClient& api, QString hostId, std::optional<QString> nickname) {
    RenameHostRequest body{nickname};
    QCoro::Task<QByteArray> send =
        api.patch(Endpoints::url(QStringList{"agent", "hosts", hostId}), body);
    co_await std::move(send);
}

QCoro::Task<> upgradeHost(APIClient& api, QString hostId, bool force) {
    // The body is a local of the coroutine and so stays alive until the awaited post has finished.
    UpgradeHostRequest body{force};
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "upgrade"}), body);
    co_await std::move(send);
}

QCoro::Task<HostPingResponse> pingHost(APIClient& api, QString hostId) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "ping"}), QJsonObject{});
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<HostPingResponse>(bytes);
}

QCoro::Task<BrowseRootsResponse> browseRoots(APIClient& api, QString hostId) {
    QCoro::Task<BrowseRootsResponse> read = api.get<BrowseRootsResponse>(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "browse-roots"}));
    co_return co_await std::move(read);
}

// The list sent replaces the old one. To add "/opt" to "/srv", a caller has to send both, for
// example after fetching the present list with browseRoots(); sending "/opt" alone drops "/srv".
QCoro::Task<> setBrowseRoots(APIClient& api, QString hostId, std::vector<QString> roots) {
    SetBrowseRootsRequest body{roots};
    QCoro::Task<QByteArray> send =
        api.put(Endpoints::url(QStringList{"agent", "hosts", hostId, "browse-roots"}), body);
    co_await std::move(send);
}

}  // namespace varnu
