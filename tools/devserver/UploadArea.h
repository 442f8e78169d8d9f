#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class QWebSocket;

namespace varnu::dev {

class DevServer;

// The simulated agent's side of uploads: the plain upload frames on a workspace's attach
// socket ("upload.begin", "upload.chunk"s, "upload.end", answered by "upload_ack"), and the
// writing of every upload, plain or opened from its sealed frames, into the workspace's
// uploads folder. What tests script: acknowledgements held back, the next one refused.
class UploadArea {
public:
    static constexpr qint64 kMaxBytes = 20971520;

    struct Stored {
        std::optional<QString> path;     // on the host
        std::optional<QString> relPath;  // inside the workspace folder
        std::optional<QString> error;
        bool answered = false;  // refused at its beginning already
    };

    // Writes one file into the workspace's uploads folder under a free name.
    Stored store(DevServer& server, const QString& workspaceId, const QString& filename,
                 const QByteArray& data);
    // The local folder a workspace's uploads land in.
    QString localFolder(DevServer& server, const QString& workspaceId) const;

    // One text frame of a plain attach socket; true when it was an upload frame.
    bool handle(DevServer& server, QWebSocket* ws, const QString& workspaceId, const QString& text);

    // Scripting.
    bool holdAcks = false;              // write files but answer nothing
    std::optional<QString> refuseNext;  // the next "upload.end" is answered with this error
    // The next "upload.begin" is refused at once with this error, before any chunk arrives
    // (as an agent that cannot take the file says so early); the rest of that upload's
    // frames are ignored.
    std::optional<QString> refuseAtBegin;
    // What arrived: "begin <id>", "end <id>" per upload, and "ack <id>" where an answer left
    // early; chunks are counted only.
    QStringList log;
    qint64 chunks = 0;

private:
    struct Pending {
        QString workspaceId;
        QString filename;
        qint64 size = 0;
        qint64 chunkCount = 0;
        qint64 nextIndex = 0;
        QByteArray data;
        std::optional<QString> error;
        bool answered = false;  // refused at its beginning already
    };
    QHash<QString, Pending> m_pending;  // by upload id
};

}  // namespace varnu::dev
