/*
 * Takes uploads that arrive as text frames on a socket and writes them to disk. An "upload.begin"
 * opens an entry by upload id, chunks add to it in order, and "upload.end" removes it, checks that
 * it is complete and hands the bytes to store(). Errors found on the way are kept in the entry and
 * reported only at the end, so an upload gets one answer at most. Paths come in pairs: the one on
 * the simulated host, which is reported, and the local one, which is written.
 */
#include "devserver/UploadArea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "devserver/AttachArea.h"
#include "devserver/Base64Text.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/Sandbox.h"

namespace varnu::dev {

namespace {
// The folder as the host would name it, used only in answers. It must choose between the
// workspace's path and the fallback by the same test as localFolder(), or the reported path won't
// match the written file.
QString hostFolder(DevServer& server, const QString& workspaceId) {
    if (auto facts = workspaceFacts(server, workspaceId); facts && !facts->path.isEmpty())
        return Sandbox::uploadsDir(facts->path);
    return QStringLiteral("/workspaces/") + workspaceId + QStringLiteral("/.varnu/uploads");
}

// "name.txt", then "name-1.txt", "name-2.txt"…: an upload never replaces another.
QString freeName(const QString& folder, const QString& name) {
    if (!QFileInfo::exists(folder + u'/' + name))
        return name;
    // Only a dot after the first character starts an extension: "a.tar.gz" becomes "a.tar-1.gz",
    // while ".env" becomes ".env-1".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = stem + u'-' + QString::number(n) + ext;
        if (!QFileInfo::exists(folder + u'/' + candidate))
            return candidate;
    }
}

// The agent keeps its uploads out of the worktree's status, as the app tells the person:
// the ".varnu" folder holds a .gitignore that ignores everything in it, itself included.
void keepUploadsOutOfGit(const QString& uploadsFolder) {
    // The file goes in the parent of the uploads folder, so that folder must have been created
    // first.
    const QString ignore = QFileInfo(uploadsFolder).dir().filePath(QStringLiteral(".gitignore"));
    if (QFileInfo::exists(ignore))
        return;
    QFile file(ignore);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.write("*\n");
}

void answerStored(QWebSocket* ws, const QString& uploadId, const UploadArea::Stored& stored) {
    QJsonObject ack{{"type", "upload_ack"}, {"uploadId", uploadId}};
    if (stored.path)
        ack.insert("path", *stored.path);
    if (stored.relPath)
        ack.insert("relPath", *stored.relPath);
    if (stored.error)
        ack.insert("error", *stored.error);
    ws->sendTextMessage(QString::fromUtf8(QJsonDocument(ack).toJson(QJsonDocument::Compact)));
}
}  // namespace

QString UploadArea::localFolder(DevServer& server, const QString& workspaceId) const {
    if (auto facts = workspaceFacts(server, workspaceId); facts && !facts->path.isEmpty())
        return sandbox(server).localPath(Sandbox::uploadsDir(facts->path));
    return server.area<AttachArea>().sandbox() + u'/' + workspaceId +
           QStringLiteral("/.varnu/uploads");
}

// The name is checked before it is joined to a path. Each failure comes back as error text with no
// paths set; on success the paths carry the name really used, which can differ from the one asked
// for.
UploadArea::Stored UploadArea::store(DevServer& server, const QString& workspaceId,
                                     const QString& filename, const QByteArray& data) {
    if (!Sandbox::isPlainName(filename))
        return {std::nullopt, std::nullopt, QStringLiteral("invalid filename")};
    if (data.size() > kMaxBytes)
        return {std::nullopt, std::nullopt, QStringLiteral("file too large")};
    const QString folder = localFolder(server, workspaceId);
    if (!QDir().mkpath(folder))
        return {std::nullopt, std::nullopt, QStringLiteral("couldn't create the uploads folder")};
    keepUploadsOutOfGit(folder);
    const QString name = freeName(folder, filename);
    QFile file(folder + u'/' + name);
    // NewOnly makes the open fail if the name was taken since freeName() looked, and a short write
    // counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size())
        return {std::nullopt, std::nullopt, QStringLiteral("couldn't write the file")};
    return {hostFolder(server, workspaceId) + u'/' + name, Sandbox::uploadsRelDir() + u'/' + name,
            std::nullopt};
}

bool UploadArea::handle(DevServer& server, QWebSocket* ws, const QString& workspaceId,
                        const QString& text) {
    // A cheap test that spares other frames the JSON parsing. The text could also occur deeper
    // inside a frame, so the parsed type is checked again below.
    if (!text.contains(QLatin1StringView("\"type\":\"upload.")))
        return false;
    const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = f.value("type").toString();
    if (!type.startsWith(QLatin1StringView("upload.")))
        return false;
    const QString id = f.value("uploadId").toString();
    if (type == u"upload.begin") {
        log << QStringLiteral("begin ") + id;
        Pending p;
        p.workspaceId = workspaceId;
        p.filename = f.value("filename").toString();
        // A missing or non-integer number becomes -1 and fails the check below. A size of 0 is
        // allowed, but even an empty file must announce at least one chunk.
        p.size = f.value("size").toInteger(-1);
        p.chunkCount = f.value("chunkCount").toInteger(-1);
        if (p.size < 0 || p.size > kMaxBytes || p.chunkCount < 1)
            p.error = QStringLiteral("bad upload header");
        // The refusal is used up by one upload. Its entry is still stored, marked as answered, so
        // that its chunks are ignored and its end brings no second answer.
        if (refuseAtBegin) {
            p.answered = true;
            log << QStringLiteral("ack ") + id;
            answerStored(ws, id,
                         {std::nullopt, std::nullopt, *std::exchange(refuseAtBegin, std::nullopt)});
        }
        m_pending.insert(id, std::move(p));
        return true;
    }
    auto it = m_pending.find(id);
    if (type == u"upload.chunk") {
        ++chunks;
        // The first error stands: later chunks are counted but can't change it.
        if (it == m_pending.end() || it->error || it->answered)
            return true;
        // Indexes must run 0, 1, 2 and so on, so a repeated or skipped chunk spoils the upload.
        if (f.value("chunkIndex").toInteger(-1) != it->nextIndex) {
            it->error = QStringLiteral("chunk out of order");
            return true;
        }
        ++it->nextIndex;
        const std::optional<QByteArray> bytes = decodeBase64(f.value("data").toString());
        if (!bytes) {
            it->error = QStringLiteral("chunk is not Base64");
            return true;
        }
        it->data += *bytes;
        if (it->data.size() > it->size)
            it->error = QStringLiteral("more bytes than announced");
        return true;
    }
    if (type == u"upload.end") {
        log << QStringLiteral("end ") + id;
        if (it == m_pending.end())
            return true;
        // Copied out because erasing invalidates the iterator.
        const Pending p = *it;
        m_pending.erase(it);
        if (p.answered)
            return true;
        Stored stored;
        // A scripted refusal outranks real errors, and nothing is written. An upload already
        // refused at its beginning returned above, so it doesn't use this refusal up.
        if (refuseNext)
            stored.error = *std::exchange(refuseNext, std::nullopt);
        else if (p.error)
            stored.error = *p.error;
        else if (p.nextIndex != p.chunkCount || p.data.size() != p.size)
            stored.error = QStringLiteral("upload incomplete");
        else
            stored = store(server, workspaceId, p.filename, p.data);
        if (!holdAcks)
            answerStored(ws, id, stored);
        return true;
    }
    return false;
}

}  // namespace varnu::dev
