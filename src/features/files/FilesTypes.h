#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "wire/WireFiles.h"

namespace varnu {

// The small values the file browser's model, failure texts and views share.

enum class FilesSort { name, size, modified };
QString rawText(FilesSort sort);
std::optional<FilesSort> filesSortFrom(const QString& raw);

// Which listing the browser shows: the workspace's own folder, or the host's browse roots.
enum class FilesRoute { project, host };

// One file's preview as the preview pane shows it.
struct FilesPreview {
    QString path;
    QString name;
    QString text;
    qint64 bytes = 0;  // UTF-8 bytes of `text`
    std::optional<qint64> totalBytes;
    bool truncated = false;
    qint64 lineCount = 0;
    std::optional<QDateTime> modified;

    static FilesPreview make(QString path, QString name, QString text,
                             std::optional<qint64> totalBytes, bool truncated,
                             std::optional<QDateTime> modified);
    // The longest start of `text` that takes at most `maxBytes` in UTF-8, never ending inside
    // a character; nullopt when the whole text fits. A host may send more than was asked.
    static std::optional<QString> clipped(const QString& text, qint64 maxBytes);
    bool operator==(const FilesPreview&) const = default;
};

// The UNIX account the caller's file requests run as on the host.
struct FilesIdentity {
    enum class Kind { mapped, notApproved, unmapped };
    Kind kind = Kind::unmapped;
    QString username;
    qint64 uid = 0;  // mapped
    QString status;  // notApproved: the mapping's status word

    static FilesIdentity mapped(QString username, qint64 uid) {
        return {Kind::mapped, std::move(username), uid, {}};
    }
    static FilesIdentity notApproved(QString username, QString status) {
        return {Kind::notApproved, std::move(username), 0, std::move(status)};
    }
    static FilesIdentity unmapped() { return {}; }
    QString statusLine() const;
    bool operator==(const FilesIdentity&) const = default;
};

struct FilesCrumb {
    QString label;
    QString path;
    bool operator==(const FilesCrumb&) const = default;
};

// Why a file is not previewed.
struct FilesRefusal {
    QString headline;
    QString explanation;

    // Refused without asking the host: an empty file, or a name that marks it binary.
    static std::optional<FilesRefusal> before(const FSEntry& entry);
    static FilesRefusal binary(const QString& name, std::optional<qint64> size);
    // An entry whose name could not be a file's (see `FilesPath::isPlainName`).
    static FilesRefusal unsafeName(const QString& name);
    bool operator==(const FilesRefusal&) const = default;
};

// Sizes in the file-size style: decimal units, "1.2 MB".
QString fileSizeText(qint64 bytes);

namespace FilesPath {
std::vector<FilesCrumb> crumbs(const QString& path);
std::optional<QString> parent(const QString& path);
bool isInside(const QString& path, const QString& root);
QString join(const QString& folder, const QString& name);
// Whether a name from a listing names one entry of that folder: not empty, not "." or "..",
// and holding no slash and no NUL. Only such names are joined to a folder's path.
bool isPlainName(const QString& name);
}  // namespace FilesPath

}  // namespace varnu
