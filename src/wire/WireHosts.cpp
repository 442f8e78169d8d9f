#include "wire/WireHosts.h"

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

}  // namespace varnu
