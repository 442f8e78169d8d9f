// The upload socket's reading of what the server sends: any bytes give one answer, the same
// answer twice; an acknowledgement always names an upload, carries what its JSON says, and
// read back from its own JSON gives itself again.

#include <QJsonDocument>
#include <QJsonObject>

#include "common/FuzzCheck.h"
#include "features/uploads/UploadSocketFrame.h"

using namespace varnu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const UploadSocketFrame first = UploadSocketFrame::decode(bytes);
    FUZZ_CHECK(UploadSocketFrame::decode(bytes) == first);
    const auto* ack = std::get_if<UploadSocketFrame::Ack>(&first.value);
    if (!ack)
        return 0;
    const UploadAckFrame& a = ack->ack;
    FUZZ_CHECK(!a.uploadId.isEmpty());
    QJsonObject again{{"type", "upload_ack"}, {"uploadId", a.uploadId}};
    if (a.path)
        again.insert("path", *a.path);
    if (a.relPath)
        again.insert("relPath", *a.relPath);
    if (a.error)
        again.insert("error", *a.error);
    again.insert("seq", a.seq);
    const UploadSocketFrame reread =
        UploadSocketFrame::decode(QJsonDocument(again).toJson(QJsonDocument::Compact));
    const auto* back = std::get_if<UploadSocketFrame::Ack>(&reread.value);
    FUZZ_CHECK(back);
    FUZZ_CHECK(back->ack.uploadId == a.uploadId && back->ack.path == a.path &&
               back->ack.relPath == a.relPath && back->ack.error == a.error &&
               back->ack.seq == a.seq && !back->ack.enc);
    return 0;
}
