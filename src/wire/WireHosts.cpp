#include "wire/WireHosts.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

QJsonObject RenameHostRequest::toJson() const {
    JsonWriter w;
    if (nickname)
        w.set("nickname", *nickname);
    else
        w.setNull("nickname");
    return w.object();
}

QJsonObject UpgradeHostRequest::toJson() const {
    return JsonWriter().set("force", force).object();
}

HostPingResponse HostPingResponse::fromJson(const JsonReader& r) {
    HostPingResponse p;
    p.ok = r.required<bool>("ok");
    p.rttMs = r.required<qint64>("rttMs");
    p.agentTs = r.optional<double>("agentTs");
    p.clockSkewMs = r.optional<qint64>("clockSkewMs");
    return p;
}

QJsonObject HostPingResponse::toJson() const {
    return JsonWriter()
        .set("ok", ok)
        .set("rttMs", rttMs)
        .setIfPresent("agentTs", agentTs)
        .setIfPresent("clockSkewMs", clockSkewMs)
        .object();
}

BrowseRootsResponse BrowseRootsResponse::fromJson(const JsonReader& r) {
    return {r.value<std::vector<QString>>("roots", {})};
}

QJsonObject SetBrowseRootsRequest::toJson() const {
    return JsonWriter().set("roots", roots).object();
}

SetBrowseRootsRequest SetBrowseRootsRequest::fromJson(const JsonReader& r) {
    return {r.required<std::vector<QString>>("roots")};
}

RenameHostRequest RenameHostRequest::fromJson(const JsonReader& r) {
    return {r.optional<QString>("nickname")};
}

UpgradeHostRequest UpgradeHostRequest::fromJson(const JsonReader& r) {
    return {r.required<bool>("force")};
}

QCoro::Task<> renameHost(APIClient& api, QString hostId, std::optional<QString> nickname) {
    RenameHostRequest body{nickname};
    QCoro::Task<QByteArray> send =
        api.patch(Endpoints::url(QStringList{"agent", "hosts", hostId}), body);
    co_await std::move(send);
}

QCoro::Task<> upgradeHost(APIClient& api, QString hostId, bool force) {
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

QCoro::Task<> setBrowseRoots(APIClient& api, QString hostId, std::vector<QString> roots) {
    SetBrowseRootsRequest body{roots};
    QCoro::Task<QByteArray> send =
        api.put(Endpoints::url(QStringList{"agent", "hosts", hostId, "browse-roots"}), body);
    co_await std::move(send);
}

}  // namespace varnu
