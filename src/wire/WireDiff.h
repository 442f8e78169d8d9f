#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// What an agent changed in a workspace's folder: GET "workspaces/<id>/diff".

struct ChangedFile {
    QString path;    // "old -> new" for a rename
    QString status;  // a short git status code ("M", "A", "??") or any other text

    const QString& id() const { return path; }
    // The word for a known status code (exact match), else the status text itself.
    QString statusLabel() const;

    bool operator==(const ChangedFile&) const = default;
    static const JsonFields<ChangedFile> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct WorkspaceDiffResponse {
    QString workspaceId;
    std::vector<ChangedFile> changedFiles;
    QString diff;  // unified diff of the whole worktree
    bool truncated = false;

    bool operator==(const WorkspaceDiffResponse&) const = default;
    static const JsonFields<WorkspaceDiffResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The call. Failures are APIError; an answer that does not decode is 200 "decode_failed".
QCoro::Task<WorkspaceDiffResponse> workspaceDiff(APIClient& api, QString workspaceId);

}  // namespace varnu
