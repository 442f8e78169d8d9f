#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// A host's folders and files, relayed by the control plane to the host's agent:
// GET "agent/hosts/<id>/fs" (?path), ".../fs/browse" (?path), ".../fs/read" (?path,
// maxBytes), POST ".../fs/mkdir" and ".../fs/duplicate".

// The byte limit the file browser reads a preview with.
inline constexpr qint64 kFilePreviewMaxBytes = 524288;

struct FSEntry {
    QString name;
    bool isDir = false;
    qint64 size = 0;
    std::optional<QDateTime> mtime;
    std::optional<bool> writable;

    // Entries of one listing are told apart by name.
    const QString& id() const { return name; }

    bool operator==(const FSEntry&) const = default;
    static const JsonFields<FSEntry> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct FSBrowseResponse {
    QString path;
    std::optional<QString> parent;  // absent at the top of what may be browsed
    std::optional<QString> homeDir;
    bool isEmpty = true;  // when absent: whether `entries` is empty
    bool isGitRepo = false;
    std::vector<FSEntry> entries;  // in the host's order
    std::vector<QString> roots;    // the host's browse roots

    bool operator==(const FSBrowseResponse&) const = default;
    static const JsonFields<FSBrowseResponse> json;
};

struct FSFileResponse {
    QString path;
    QString content;
    std::optional<qint64> size;  // the whole file's size
    bool truncated = false;
    std::optional<QString> encoding;  // "binary" marks content that is not text

    bool isBinary() const { return encoding == QLatin1StringView("binary"); }

    bool operator==(const FSFileResponse&) const = default;
    static const JsonFields<FSFileResponse> json;
};

struct FSPathResponse {
    QString path;

    bool operator==(const FSPathResponse&) const = default;
    static const JsonFields<FSPathResponse> json;
};

struct MkdirRequest {
    QString parent;
    QString name;

    bool operator==(const MkdirRequest&) const = default;
    static const JsonFields<MkdirRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct DuplicateRequest {
    QString src;
    QString dstParent;
    QString dstName;

    bool operator==(const DuplicateRequest&) const = default;
    static const JsonFields<DuplicateRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

// The calls. Listings and reads that do not decode are APIError 200 "decode_failed"; the
// answers of mkdir and duplicate that do not decode throw DecodeError (the folder may
// exist by then). Host paths travel as the "path" query value, encoded there.
QCoro::Task<FSBrowseResponse> hostListing(APIClient& api, QString hostId, QString path);
QCoro::Task<FSBrowseResponse> browseHost(APIClient& api, QString hostId,
                                         std::optional<QString> path);
QCoro::Task<FSFileResponse> readHostFile(APIClient& api, QString hostId, QString path,
                                         qint64 maxBytes = kFilePreviewMaxBytes);
QCoro::Task<FSPathResponse> makeHostFolder(APIClient& api, QString hostId, MkdirRequest request);
QCoro::Task<FSPathResponse> duplicateHostFolder(APIClient& api, QString hostId,
                                                DuplicateRequest request);

}  // namespace varnu
