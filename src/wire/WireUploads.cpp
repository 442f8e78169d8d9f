/*
 * Cuts a file into chunks, checks whether it may be sent, builds the JSON frames that carry it,
 * and lists or deletes what was uploaded. A sender checks for a refusal first, then makes an id
 * and uses it in the begin frame, the chunk frames and the end frame alike. Before more bytes are
 * queued, roomToSend can hold the sender back until the socket has drained enough.
 */
#include "wire/WireUploads.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"

#include <qcoro/qcorotimer.h>
#include <QRandomGenerator>
#include <QTimer>

namespace varnu {

QCoro::Task<> roomToSend(std::function<qint64()> unsent) {
    // The amount is looked at before the first timer, so a socket with room causes no wait, and
    // exactly the limit counts as room. An empty `unsent` skips the wait. What the function
    // captures must stay valid across the awaits.
    while (unsent && unsent() > kMaxUnsentUploadBytes) {
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kUnsentUploadPoll);
        co_await qCoro(poll).waitForTimeout();
    }
}

UploadChunkRange uploadChunkRange(qint64 size, qint64 index) {
    // A file of 40000 bytes has 3 chunks: index 2 starts at 32768 and ends at 40000, so its length
    // is 7232. Index 3 would start at 49152, past the end, and its length is held at 0. An empty
    // file's one chunk is {0, 0}.
    const qint64 offset = index * kUploadChunkBytes;
    const qint64 end = std::min(offset + kUploadChunkBytes, std::max<qint64>(size, 0));
    return {offset, std::max<qint64>(end - offset, 0)};
}

std::optional<UploadRefusal> plainUploadRefusal(qint64 size) {
    if (size > kMaxUploadBytes)
        return UploadRefusal::tooLarge;
    // At the present limits the largest file makes 1280 chunks, so this check takes effect only if
    // the constants change.
    if (uploadChunkCount(size) > kMaxPlainUploadChunks)
        return UploadRefusal::tooManyChunks;
    return std::nullopt;
}

// The first failing check decides, so a file that is too large and also badly named is reported as
// too large. The length is counted in UTF-16 units, and 255 of them still pass.
std::optional<UploadRefusal> sealedUploadRefusal(const QString& filename, qint64 size) {
    if (size > kMaxUploadBytes)
        return UploadRefusal::tooLarge;
    if (filename.isEmpty())
        return UploadRefusal::emptyName;
    if (filename.contains(QLatin1Char('/')))
        return UploadRefusal::nameWithSlash;
    if (filename == QLatin1StringView(".."))
        return UploadRefusal::dotDotName;
    if (filename.size() > kMaxUploadNameLength)
        return UploadRefusal::nameTooLong;
    return std::nullopt;
}

QString newUploadId() {
    quint32 words[4];
    // The words are turned to text as they lie in memory; the machine's byte order does not matter
    // for random bits.
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

UploadFrame UploadFrame::begin(QString uploadId, QString filename, qint64 size, qint64 chunkCount) {
    return UploadFrame(Begin{std::move(uploadId), std::move(filename), size, chunkCount});
}

UploadFrame UploadFrame::chunk(QString uploadId, qint64 chunkIndex, const QByteArray& bytes) {
    // Base64 makes the frame larger than its bytes: a full chunk of 16384 becomes 21848
    // characters.
    return UploadFrame(
        Chunk{std::move(uploadId), chunkIndex, QString::fromLatin1(bytes.toBase64())});
}

UploadFrame UploadFrame::end(QString uploadId) {
    return UploadFrame(End{std::move(uploadId)});
}

QJsonObject UploadFrame::toJson() const {
    if (const auto* b = std::get_if<Begin>(&m_value))
        return JsonWriter()
            .set("type", "upload.begin")
            .set("uploadId", b->uploadId)
            .set("filename", b->filename)
            .set("size", b->size)
            .set("chunkCount", b->chunkCount)
            .object();
    if (const auto* c = std::get_if<Chunk>(&m_value))
        return JsonWriter()
            .set("type", "upload.chunk")
            .set("uploadId", c->uploadId)
            .set("chunkIndex", c->chunkIndex)
            .set("data", c->data)
            .object();
    // Begin and Chunk are ruled out above, so this get cannot throw. A further alternative would
    // need its own branch before it.
    const auto& e = std::get<End>(m_value);
    return JsonWriter().set("type", "upload.end").set("uploadId", e.uploadId).object();
}

QByteArray UploadFrame::text() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// These are the same type words as in the plain frames; a receiver tells a sealed frame by its
// `enc`.
QString sealedUploadKindRaw(SealedUploadKind kind) {
    return kind == SealedUploadKind::begin ? QStringLiteral("upload.begin")
                                           : QStringLiteral("upload.chunk");
}

std::optional<SealedUploadKind> sealedUploadKindFromRaw(QStringView raw) {
    if (raw == u"upload.begin")
        return SealedUploadKind::begin;
    if (raw == u"upload.chunk")
        return SealedUploadKind::chunk;
    // "upload.end" lands here too, because the end frame has no sealed kind.
    return std::nullopt;
}

constexpr JsonField<UploadAck> kUploadAckFields[] = {
    jsonMemberOr<&UploadAck::uploadId>("uploadId"),
    jsonMember<&UploadAck::path>("path"),
    jsonMember<&UploadAck::relPath>("relPath"),
    jsonMember<&UploadAck::error>("error"),
};

const JsonFields<UploadAck> UploadAck::json{kUploadAckFields};

QJsonObject UploadAck::toJson() const {
    QJsonObject o = json.write(*this);
    // `type` is not in the field table, so it is added after the write. Reading through `json`
    // does not check it either: the frame's type has to be looked at beforehand.
    o.insert(QLatin1StringView("type"), QStringLiteral("upload_ack"));
    return o;
}

constexpr JsonField<WorkspaceUploadsListing::Entry> kWorkspaceUploadsListingEntryFields[] = {
    jsonMember<&WorkspaceUploadsListing::Entry::name>("name"),
    jsonMember<&WorkspaceUploadsListing::Entry::size>("size"),
    jsonMember<&WorkspaceUploadsListing::Entry::mtime>("mtime"),
};

const JsonFields<WorkspaceUploadsListing::Entry> WorkspaceUploadsListing::Entry::json{
    kWorkspaceUploadsListingEntryFields};

constexpr JsonField<WorkspaceUploadsListing> kWorkspaceUploadsListingFields[] = {
    jsonMember<&WorkspaceUploadsListing::workspaceId>("workspaceId"),
    jsonMember<&WorkspaceUploadsListing::dir>("dir"),
    jsonMember<&WorkspaceUploadsListing::relDir>("relDir"),
    jsonMember<&WorkspaceUploadsListing::entries>("entries"),
};

const JsonFields<WorkspaceUploadsListing> WorkspaceUploadsListing::json{
    kWorkspaceUploadsListingFields};

QCoro::Task<WorkspaceUploadsListing> workspaceUploads(APIClient& api, QString workspaceId) {
    QCoro::Task<WorkspaceUploadsListing> read = api.get<WorkspaceUploadsListing>(
        Endpoints::url(QStringList{"workspaces", workspaceId, "uploads"}));
    co_return co_await std::move(read);
}

QCoro::Task<> deleteUpload(APIClient& api, QString workspaceId, QString name) {
    QCoro::Task<QByteArray> send = api.del(Endpoints::upload(workspaceId, name));
    // Nothing of the answer is kept; a failed delete shows as the exception rethrown here.
    co_await std::move(send);
}

}  // namespace varnu
