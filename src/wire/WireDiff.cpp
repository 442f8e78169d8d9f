#include "wire/WireDiff.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

QString ChangedFile::statusLabel() const {
    static const struct {
        const char* code;
        const char* label;
    } kLabels[] = {{"M", "modified"}, {"A", "added"},    {"D", "deleted"},    {"R", "renamed"},
                   {"C", "copied"},   {"U", "unmerged"}, {"??", "untracked"}, {"!!", "ignored"}};
    for (const auto& l : kLabels)
        if (status == QLatin1StringView(l.code))
            return QString::fromLatin1(l.label);
    return status;
}

ChangedFile ChangedFile::fromJson(const JsonReader& r) {
    return {r.required<QString>("path"), r.required<QString>("status")};
}

QJsonObject ChangedFile::toJson() const {
    return JsonWriter().set("path", path).set("status", status).object();
}

WorkspaceDiffResponse WorkspaceDiffResponse::fromJson(const JsonReader& r) {
    WorkspaceDiffResponse d;
    d.workspaceId = r.value<QString>("workspaceId", {});
    d.changedFiles = r.value<std::vector<ChangedFile>>("changedFiles", {});
    d.diff = r.value<QString>("diff", {});
    d.truncated = r.value<bool>("truncated", false);
    return d;
}

QJsonObject WorkspaceDiffResponse::toJson() const {
    return JsonWriter()
        .set("workspaceId", workspaceId)
        .set("changedFiles", changedFiles)
        .set("diff", diff)
        .set("truncated", truncated)
        .object();
}

QCoro::Task<WorkspaceDiffResponse> workspaceDiff(APIClient& api, QString workspaceId) {
    QCoro::Task<WorkspaceDiffResponse> read = api.get<WorkspaceDiffResponse>(
        Endpoints::url(QStringList{"workspaces", workspaceId, "diff"}));
    co_return co_await std::move(read);
}

}  // namespace varnu
