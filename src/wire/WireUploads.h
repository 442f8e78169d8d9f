#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// Files sent into a workspace over an attach socket as JSON text frames ("upload.begin",
// numbered "upload.chunk"s, "upload.end"), the agent's "upload_ack", and the workspace's
// uploads folder: GET "workspaces/<id>/uploads", DELETE "workspaces/<id>/uploads/<name>".

inline constexpr qint64 kUploadChunkBytes = 16384;
inline constexpr qint64 kMaxUploadBytes = 20971520;  // 20 MiB, both paths
inline constexpr qint64 kMaxPlainUploadChunks = 4096;
inline constexpr qsizetype kMaxUploadNameLength = 255;  // sealed path

// At least one chunk, even for an empty file.
constexpr qint64 uploadChunkCount(qint64 size) {
    return size <= 0 ? 1 : (size + kUploadChunkBytes - 1) / kUploadChunkBytes;
}
// Bytes [offset, offset + length) of chunk `index` of a file of `size` bytes.
struct UploadChunkRange {
    qint64 offset = 0;
    qint64 length = 0;
    bool operator==(const UploadChunkRange&) const = default;
};
UploadChunkRange uploadChunkRange(qint64 size, qint64 index);

// At most this much of an upload waits in the socket, sent and not yet written: the file is
// cut, sealed and framed a chunk at a time as the network takes it, whatever the pace.
inline constexpr qint64 kMaxUnsentUploadBytes = 1024 * 1024;
inline constexpr std::chrono::milliseconds kUnsentUploadPoll{5};
// Returns once `unsent()` is at most kMaxUnsentUploadBytes, looking again every
// kUnsentUploadPoll. This waits for the network to take bytes, not for time to pass, so it
// runs on the event loop's own timer and not on a Clock: a test clock that stands still
// must not hold back a socket that drains. The caller checks its owner afterwards.
QCoro::Task<> roomToSend(std::function<qint64()> unsent);

// Why a file may not be sent; checked before any frame goes out.
enum class UploadRefusal {
    tooLarge,
    tooManyChunks,
    emptyName,
    nameWithSlash,
    dotDotName,
    nameTooLong
};
std::optional<UploadRefusal> plainUploadRefusal(qint64 size);
std::optional<UploadRefusal> sealedUploadRefusal(const QString& filename, qint64 size);

// 32 lower-case hexadecimal characters from 16 random bytes, new for each upload.
QString newUploadId();

// The plain frames of one upload; each encodes as one flat object with a "type" key.
class UploadFrame {
public:
    struct Begin {
        QString uploadId;
        QString filename;  // one path component
        qint64 size = 0;
        qint64 chunkCount = 0;
        bool operator==(const Begin&) const = default;
    };
    struct Chunk {
        QString uploadId;
        qint64 chunkIndex = 0;
        QString data;  // standard base64 with padding
        bool operator==(const Chunk&) const = default;
    };
    struct End {
        QString uploadId;
        bool operator==(const End&) const = default;
    };

    static UploadFrame begin(QString uploadId, QString filename, qint64 size, qint64 chunkCount);
    static UploadFrame chunk(QString uploadId, qint64 chunkIndex, const QByteArray& bytes);
    static UploadFrame end(QString uploadId);

    const std::variant<Begin, Chunk, End>& value() const { return m_value; }
    QJsonObject toJson() const;
    QByteArray text() const;  // the UTF-8 text message

    bool operator==(const UploadFrame&) const = default;

private:
    explicit UploadFrame(std::variant<Begin, Chunk, End> v) : m_value(std::move(v)) {}
    std::variant<Begin, Chunk, End> m_value;
};

enum class SealedUploadKind { begin, chunk };
QString sealedUploadKindRaw(SealedUploadKind kind);
std::optional<SealedUploadKind> sealedUploadKindFromRaw(QStringView raw);

// The sealed begin and chunk frames of an encrypted workspace. The begin frame carries no
// chunk index, a chunk frame no chunk count; the name and size travel inside `enc`. A
// sealed upload ends with the plain end frame.
template <typename Payload>
struct SealedUploadFrame {
    SealedUploadKind kind = SealedUploadKind::begin;
    QString uploadId;
    std::optional<qint64> chunkCount;
    std::optional<qint64> chunkIndex;
    Payload enc;
    qint64 seq = 0;

    QJsonObject toJson() const {
        QJsonObject o = JsonWriter()
                            .set("type", sealedUploadKindRaw(kind))
                            .set("uploadId", uploadId)
                            .setIfPresent("chunkCount", chunkCount)
                            .setIfPresent("chunkIndex", chunkIndex)
                            .set("seq", seq)
                            .object();
        o.insert(QLatin1StringView("enc"), enc.toJson());
        return o;
    }
    QByteArray text() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }
};

// The agent's answer to one upload (a frame of type "upload_ack"). A sealed answer's
// `enc` and `seq` are read by whoever opens it, not here.
struct UploadAck {
    QString uploadId;  // missing or null: ""
    std::optional<QString> path;
    std::optional<QString> relPath;
    std::optional<QString> error;

    bool operator==(const UploadAck&) const = default;
    static const JsonFields<UploadAck> json;
    QJsonObject toJson() const;  // for the devserver
};

struct WorkspaceUploadsListing {
    struct Entry {
        QString name;
        qint64 size = 0;
        QString mtime;  // text as sent; never parsed

        const QString& id() const { return name; }
        bool operator==(const Entry&) const = default;
        static const JsonFields<Entry> json;
        QJsonObject toJson() const { return json.write(*this); }  // for the devserver
    };

    QString workspaceId;
    QString dir;
    QString relDir;
    std::vector<Entry> entries;

    bool operator==(const WorkspaceUploadsListing&) const = default;
    static const JsonFields<WorkspaceUploadsListing> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

// The calls. Failures are APIError; a listing that does not decode is 200 "decode_failed".
// An upload's name travels as one path segment ("/" as %2F; "." and ".." refused).
QCoro::Task<WorkspaceUploadsListing> workspaceUploads(APIClient& api, QString workspaceId);
QCoro::Task<> deleteUpload(APIClient& api, QString workspaceId, QString name);

}  // namespace varnu
