/*
 * Reads what changed in a workspace and puts git status codes into words. workspaceDiff awaits a
 * single request and yields the decoded record, whose files can then be asked for their label.
 */
#include "wire/WireDiff.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

namespace varnu {

QString ChangedFile::statusLabel() const {
    static const struct {
        const char* code;
        const char* label;
    } kLabels[] = {{"M", "modified"}, {"A", "added"},    {"D", "deleted"},    {"R", "renamed"},
                   {"C", "copied"},   {"U", "unmerged"}, {"??", "untracked"}, {"!!", "ignored"}};
    // The whole text must match, including case: "R" gives "renamed", but "R100" and "m" match no
    // row and come back unchanged, as does an empty status.
    for (const auto& l : kLabels)
        if (status == QLatin1StringView(l.code))
            return QString::fromLatin1(l.label);
    return status;
}

constexpr JsonField<ChangedFile> kChangedFileFields[] = {
    jsonMember<&ChangedFile::path>("path"),
    jsonMember<&ChangedFile::status>("status"),
};

const JsonFields<ChangedFile> ChangedFile::json{kChangedFileFields};

// These rows use jsonMemberOr, while those of ChangedFile use jsonMember, so keep the difference
// in mind when moving a row.
constexpr JsonField<WorkspaceDiffResponse> kWorkspaceDiffResponseFields[] = {
    jsonMemberOr<&WorkspaceDiffResponse::workspaceId>("workspaceId"),
    jsonMemberOr<&WorkspaceDiffResponse::changedFiles>("changedFiles"),
    jsonMemberOr<&WorkspaceDiffResponse::diff>("diff"),
    jsonMemberOr<&WorkspaceDiffResponse::truncated>("truncated"),
};

const JsonFields<WorkspaceDiffResponse> WorkspaceDiffResponse::json{kWorkspaceDiffResponseFields};

// The id is copied into the coroutine, so the caller's string may go away while the request runs.
QCoro::Task<WorkspaceDiffResponse> workspaceDiff(APIClient& api, QString workspaceId) {
    QCoro::Task<WorkspaceDiffResponse> read = api.get<WorkspaceDiffResponse>(
        Endpoints::url(QStringList{"workspaces", workspaceId, "diff"}));
    co_return co_await std::move(read);
}

}  // namespace varnu
