#include "wire/WireOrphans.h"

namespace varnu {

OrphanSession OrphanSession::fromJson(const JsonReader& r) {
    return {r.value<QString>("workspaceId", {}), r.optional<QString>("repositoryPath"),
            r.optional<QString>("worktreeDir"), r.value<bool>("worktree", false),
            r.optional<QDateTime>("firstSeenAt")};
}
QJsonObject OrphanSession::toJson() const {
    return JsonWriter()
        .set("workspaceId", workspaceId)
        .setIfPresent("repositoryPath", repositoryPath)
        .setIfPresent("worktreeDir", worktreeDir)
        .set("worktree", worktree)
        .setIfPresent("firstSeenAt", firstSeenAt)
        .object();
}

OrphansResponse OrphansResponse::fromJson(const JsonReader& r) {
    return {r.value<bool>("connected", false), r.value<std::vector<OrphanSession>>("orphans", {})};
}
QJsonObject OrphansResponse::toJson() const {
    return JsonWriter().set("connected", connected).set("orphans", orphans).object();
}

CloseOrphanResponse CloseOrphanResponse::fromJson(const JsonReader& r) {
    return {r.optional<bool>("ok"), r.optional<bool>("closed"), r.optional<QString>("hint")};
}
QJsonObject CloseOrphanResponse::toJson() const {
    return JsonWriter()
        .setIfPresent("ok", ok)
        .setIfPresent("closed", closed)
        .setIfPresent("hint", hint)
        .object();
}

}  // namespace varnu
