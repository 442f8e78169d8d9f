// The host file system over the sandbox: browse, read with a byte limit, make a folder and
// copy a folder. Every path is confined to the caller's home and the host's browse roots.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/Routes.h"
#include "devserver/Sandbox.h"

namespace varnu::dev {

namespace {

constexpr qint64 kDefaultMaxBytes = 524288;
constexpr qint64 kMaxMaxBytes = 8 * 1024 * 1024;

Response refusal(const Sandbox::Refusal& r) {
    return Response::error(r.status, r.code, r.detail);
}

// Home has to stay first: listing() drops the first entry before it reports the roots.
QStringList allowedRoots(DevServer& server, const QString& hostId) {
    return QStringList{Sandbox::homeDir()} + server.area<HostAreaState>().rootsOf(hostId);
}

// Turns a resolved folder into the browse answer. Hidden and system entries are listed, "." and
// ".." are not, and folders come before files, each group by name.
QJsonObject listing(const Sandbox::Resolved& at, const QStringList& roots) {
    QJsonArray entries;
    QDir dir(at.localPath);
    const QFileInfoList infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& info : infos) {
        // A folder reports size 0, since the size the file system gives for it says nothing about
        // its content.
        QJsonObject e{{"name", info.fileName()},
                      {"isDir", info.isDir()},
                      {"size", info.isDir() ? 0 : info.size()},
                      {"writable", info.isWritable()}};
        // The key is left out when the file system gives no valid time, so clients must not count
        // on it.
        const QDateTime mtime = info.lastModified();
        if (mtime.isValid())
            e.insert("mtime", isoDate(mtime));
        entries.append(e);
    }
    // isEmpty counts hidden entries, so a folder holding only ".git" is not empty. The ".git" test
    // asks for existence alone, because in a linked worktree it is a file. mid(1) leaves out the
    // home folder, which has its own key.
    QJsonObject out{
        {"path", at.hostPath},          {"homeDir", Sandbox::homeDir()},
        {"isEmpty", entries.isEmpty()}, {"isGitRepo", QFileInfo(at.localPath + "/.git").exists()},
        {"entries", entries},           {"roots", QJsonArray::fromStringList(roots.mid(1))}};
    // No parent is given at the root itself, so a client following it stays inside: under root
    // /data, /data/a/b gives /data/a, and /data gives none.
    if (at.hostPath != at.root)
        out.insert("parent", QFileInfo(at.hostPath).path());
    return out;
}

Response browse(DevServer& server, const Request& req, const QStringList& roots) {
    const QString path = req.query.queryItemValue("path", QUrl::FullyDecoded);
    Sandbox& box = sandbox(server);
    // A missing or empty path opens the home folder.
    auto resolved = box.resolve(path.isEmpty() ? Sandbox::homeDir() : path, roots);
    if (auto* r = std::get_if<Sandbox::Refusal>(&resolved))
        return refusal(*r);
    const auto& at = std::get<Sandbox::Resolved>(resolved);
    // A path can resolve and still not exist, so existence and kind are tested separately: 404 for
    // nothing there, 400 for a file.
    const QFileInfo info(at.localPath);
    if (!info.exists())
        return Response::error(404, "not_found", "no such folder");
    if (!info.isDir())
        return Response::error(400, "fs_failed", "not a folder");
    return Response::json(listing(at, roots));
}

Response readFile(DevServer& server, const Request& req, const QStringList& roots) {
    const QString path = req.query.queryItemValue("path", QUrl::FullyDecoded);
    // Stays true when maxBytes is absent, so the default applies. A present but empty or
    // non-numeric value turns it false and gets the 400.
    bool ok = true;
    qint64 maxBytes = kDefaultMaxBytes;
    if (req.query.hasQueryItem("maxBytes"))
        maxBytes = req.query.queryItemValue("maxBytes").toLongLong(&ok);
    if (!ok || maxBytes < 0)
        return Response::error(400, "invalid_request", "maxBytes must be a whole number");
    // Too large a limit is lowered, not refused: 20000000 becomes 8388608. Zero is allowed and
    // returns no content, with truncated set unless the file is empty.
    maxBytes = std::min(maxBytes, kMaxMaxBytes);
    auto resolved = sandbox(server).resolve(path, roots);
    if (auto* r = std::get_if<Sandbox::Refusal>(&resolved))
        return refusal(*r);
    const auto& at = std::get<Sandbox::Resolved>(resolved);
    QFile f(at.localPath);
    // Tested before opening, so that a folder gets its own 400 instead of the 404 for files that
    // do not open.
    if (QFileInfo(at.localPath).isDir())
        return Response::error(400, "fs_failed", "a folder has no content to read");
    if (!f.open(QIODevice::ReadOnly))
        return Response::error(404, "not_found", "no such file");
    // The full size is reported even when less is read: a 600000-byte file under the default limit
    // yields 524288 bytes and truncated = true.
    const qint64 size = f.size();
    const QByteArray bytes = f.read(maxBytes);
    QJsonObject out{{"path", at.hostPath}, {"size", size}, {"truncated", size > bytes.size()}};
    // One zero byte marks the file as binary and its content is withheld. Only the bytes read are
    // searched, so a zero byte past the limit does not count.
    if (bytes.contains('\0')) {
        out.insert("content", "");
        out.insert("encoding", "binary");
    } else {
        out.insert("content", QString::fromUtf8(bytes));
        out.insert("encoding", "utf-8");
    }
    return Response::json(out);
}

// Copies a folder with everything below it except links. It stops at the first failure and leaves
// in place what it had copied by then.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Keeps the path below the source: copying /a/src to /a/new turns /a/src/x/y.txt into
        // /a/new/x/y.txt.
        const QString target = to + '/' + QDir(from).relativeFilePath(info.filePath());
        if (info.isSymLink())
            continue;  // never copy a link: it could point anywhere
        // isDir follows links, so this relies on links having been skipped above; a linked folder
        // would otherwise appear in the copy as a real one.
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(info.filePath(), target)) {
            return false;
        }
    }
    return true;
}

Response mkdir(DevServer& server, const Request& req, const QStringList& roots) {
    const QJsonObject body = req.object();
    const auto parent = stringField(body, "parent");
    const auto name = stringField(body, "name");
    if (!parent || !name)
        return Response::error(400, "invalid_request", "parent and name are required");
    // The sandbox resolves only the parent, so the name needs its own check before it is appended.
    if (!Sandbox::isPlainName(*name))
        return Response::error(400, "invalid_name", "a folder name is one plain name");
    auto resolved = sandbox(server).resolve(*parent, roots);
    if (auto* r = std::get_if<Sandbox::Refusal>(&resolved))
        return refusal(*r);
    const auto& at = std::get<Sandbox::Resolved>(resolved);
    if (!QFileInfo(at.localPath).isDir())
        return Response::error(404, "not_found", "no such folder");
    const QString local = at.localPath + '/' + *name;
    // exists() follows links and is false for a dangling one, so isSymLink is needed to see that
    // the name is taken.
    if (QFileInfo::exists(local) || QFileInfo(local).isSymLink())
        return Response::error(409, "already_exists", "that name is taken");
    if (!QDir().mkdir(local))
        return Response::error(500, "fs_failed", "could not create the folder");
    // Answers with the host path, not the local one. cleanPath removes the double slash that a
    // parent of "/" would leave.
    return Response::json(QJsonObject{{"path", QDir::cleanPath(at.hostPath + '/' + *name)}});
}

// Resolves source and destination parent separately against the same roots, so a folder may be
// copied from one root to another.
Response duplicate(DevServer& server, const Request& req, const QStringList& roots) {
    const QJsonObject body = req.object();
    const auto src = stringField(body, "src");
    const auto dstParent = stringField(body, "dstParent");
    const auto dstName = stringField(body, "dstName");
    if (!src || !dstParent || !dstName)
        return Response::error(400, "invalid_request", "src, dstParent and dstName are required");
    if (!Sandbox::isPlainName(*dstName))
        return Response::error(400, "invalid_name", "a folder name is one plain name");
    Sandbox& box = sandbox(server);
    auto from = box.resolve(*src, roots);
    if (auto* r = std::get_if<Sandbox::Refusal>(&from))
        return refusal(*r);
    auto into = box.resolve(*dstParent, roots);
    if (auto* r = std::get_if<Sandbox::Refusal>(&into))
        return refusal(*r);
    const auto& source = std::get<Sandbox::Resolved>(from);
    const auto& parent = std::get<Sandbox::Resolved>(into);
    if (!QFileInfo(source.localPath).isDir() || !QFileInfo(parent.localPath).isDir())
        return Response::error(404, "not_found", "no such folder");
    const QString target = parent.localPath + '/' + *dstName;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return Response::error(409, "already_exists", "that name is taken");
    // The added slash matters: /w/app may be copied to /w/app-copy, but not to /w/app/copy, where
    // the walk could meet its own output.
    if (target.startsWith(source.localPath + '/'))
        return Response::error(400, "invalid_request", "a folder cannot be copied into itself");
    if (!copyTree(source.localPath, target))
        return Response::error(500, "fs_failed", "could not copy the folder");
    return Response::json(QJsonObject{{"path", QDir::cleanPath(parent.hostPath + '/' + *dstName)}});
}

// Runs `body(server, req, roots)` for a caller who may see the host, confined to that
// host's roots.
Handler onHostFiles(DevServer& server,
                    Response (*body)(DevServer&, const Request&, const QStringList&)) {
    return onVisibleHostId(server, [&server, body](const Request& req, const Caller&,
                                                   const QString& id) {
        // Files are read by the agent: an offline host answers nothing.
        const AgentHost* host = demo(server).host(id);
        // A host without a record passes; only one on record as something other than online is
        // refused.
        if (host && host->status != QLatin1String("online"))
            return Response::error(503, "agent_not_connected", "the host's agent is not connected");
        // The roots are worked out per request, so a change to the host's browse roots counts from
        // the next call.
        return body(server, req, allowedRoots(server, id));
    });
}

}  // namespace

void registerFileRoutes(DevServer& server) {
    // This path and fs/browse give the same listing.
    server.route("GET", "agent/hosts/{id}/fs", onHostFiles(server, browse));
    server.route("GET", "agent/hosts/{id}/fs/browse", onHostFiles(server, browse));
    server.route("GET", "agent/hosts/{id}/fs/read", onHostFiles(server, readFile));
    server.route("POST", "agent/hosts/{id}/fs/mkdir", onHostFiles(server, mkdir));
    server.route("POST", "agent/hosts/{id}/fs/duplicate", onHostFiles(server, duplicate));
}

}  // namespace varnu::dev
