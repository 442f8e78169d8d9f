/*
 * Checks the upload rules that can be decided locally and the frames that carry an upload. A file
 * is cut into chunks of 16384 bytes, size and name are tested against limits, and begin, chunk and
 * end frames tied by one uploadId carry the data. Sealed frames put their payload under enc and
 * add a sequence number. The last test covers new ids, the server's acknowledgement and the
 * listing of uploaded files.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "../WireTestSupport.h"
#include "wire/WireUploads.h"

namespace varnu {
namespace {

TEST(WireUploadsTest, ChunkCountsAndRanges) {
    struct Case {
        qint64 size;
        qint64 chunks;
    };
    // An empty file still takes one chunk. 16385 bytes are one full chunk and one byte over, so
    // two; 20971520 divides evenly by 16384 and gives exactly 1280 with no empty chunk at the end.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{16384, 1}, Case{16385, 2},
                          Case{20971520, 1280}, Case{4096LL * 16384, 4096}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(uploadChunkCount(c.size), c.chunks);
    }
    EXPECT_EQ(uploadChunkRange(16385, 0), (UploadChunkRange{0, 16384}));
    // The second chunk starts at offset 16384 and holds the single byte left. For an empty file,
    // the one chunk has length 0.
    EXPECT_EQ(uploadChunkRange(16385, 1), (UploadChunkRange{16384, 1}));
    EXPECT_EQ(uploadChunkRange(0, 0), (UploadChunkRange{0, 0}));
}

TEST(WireUploadsTest, LimitsRefuseBeforeSending) {
    // The limit is inclusive: a file of exactly kMaxUploadBytes passes and one byte more is
    // refused. An empty result means no refusal.
    EXPECT_FALSE(plainUploadRefusal(kMaxUploadBytes));
    EXPECT_EQ(plainUploadRefusal(kMaxUploadBytes + 1), UploadRefusal::tooLarge);
    EXPECT_FALSE(sealedUploadRefusal("a.txt", kMaxUploadBytes));
    struct Case {
        QString name;
        qint64 size;
        std::optional<UploadRefusal> refusal;
    };
    // Only the exact name ".." is refused for its dots, so "..." passes. Length is allowed up to
    // 255 characters and refused from 256.
    for (const Case& c :
         {Case{"a.txt", kMaxUploadBytes + 1, UploadRefusal::tooLarge},
          Case{"", 1, UploadRefusal::emptyName}, Case{"a/b", 1, UploadRefusal::nameWithSlash},
          Case{"..", 1, UploadRefusal::dotDotName},
          Case{QString(256, 'x'), 1, UploadRefusal::nameTooLong},
          Case{QString(255, 'x'), 1, std::nullopt}, Case{"...", 1, std::nullopt}}) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        EXPECT_EQ(sealedUploadRefusal(c.name, c.size), c.refusal);
    }
}

TEST(WireUploadsTest, FramesWriteExactlyTheirKeys) {
    auto keys = [](const QJsonObject& o) {
        QStringList k = o.keys();
        k.sort();
        return k;
    };
    const QJsonObject begin = UploadFrame::begin("u", "a.txt", 3, 1).toJson();
    EXPECT_EQ(keys(begin), (QStringList{"chunkCount", "filename", "size", "type", "uploadId"}));
    EXPECT_EQ(begin.value("type").toString(), "upload.begin");
    // The length is passed explicitly because the data contains a zero byte, at which a plain C
    // string would end. In base64 the bytes ff 00 01 split into the values 63, 48, 0 and 1, which
    // are "/wAB" in the standard alphabet.
    const QJsonObject chunk = UploadFrame::chunk("u", 0, QByteArray("\xff\x00\x01", 3)).toJson();
    EXPECT_EQ(keys(chunk), (QStringList{"chunkIndex", "data", "type", "uploadId"}));
    EXPECT_EQ(chunk.value("data").toString(), "/wAB");
    EXPECT_EQ(keys(UploadFrame::end("u").toJson()), (QStringList{"type", "uploadId"}));
    EXPECT_EQ(UploadFrame::end("u").text(), R"({"type":"upload.end","uploadId":"u"})");

    // The smallest payload a sealed frame can be tested with: toJson() is what the frame needs
    // from it.
    struct Payload {
        QJsonObject toJson() const { return {{"v", 1}}; }
    };
    // An unset optional writes no key, so the begin frame has chunkCount but no chunkIndex and the
    // chunk frame the reverse. The file name and size that a plain begin frame shows are not among
    // the outer keys here.
    SealedUploadFrame<Payload> sealedBegin{SealedUploadKind::begin, "u", 2, std::nullopt, {}, 7};
    EXPECT_EQ(keys(sealedBegin.toJson()),
              (QStringList{"chunkCount", "enc", "seq", "type", "uploadId"}));
    SealedUploadFrame<Payload> sealedChunk{SealedUploadKind::chunk, "u", std::nullopt, 0, {}, 8};
    EXPECT_EQ(keys(sealedChunk.toJson()),
              (QStringList{"chunkIndex", "enc", "seq", "type", "uploadId"}));
    EXPECT_EQ(sealedChunk.toJson().value("type").toString(), "upload.chunk");
    // There is no sealed form of the end frame, so its type word gives no kind.
    EXPECT_EQ(sealedUploadKindFromRaw(u"upload.end"), std::nullopt);
}

TEST(WireUploadsTest, IdsAckAndListing) {
    const QString a = newUploadId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, newUploadId());

    EXPECT_EQ(test::decoded<UploadAck>("{}").uploadId, "");
    EXPECT_FALSE(test::decodes<UploadAck>(R"({"uploadId":5})"));
    // The extra keys enc and seq do not disturb the decode.
    EXPECT_EQ(test::decoded<UploadAck>(R"({"uploadId":"u","path":"/p","enc":{},"seq":1})").path,
              "/p");

    // Ends inside the entries array, so each row below adds its entry and closes both array and
    // object. The last row is written out in full because it leaves out relDir, which the head
    // always has.
    const QByteArray head = R"({"workspaceId":"w","dir":"/d","relDir":"d","entries":[)";
    test::expectDecodeTable<WorkspaceUploadsListing>({
        {(head + "]}").constData(), true},
        {(head + R"({"name":"a","size":1,"mtime":"any text"}]})").constData(), true},
        {(head + R"({"name":"a","size":1.5,"mtime":"t"}]})").constData(), false},
        {(head + R"({"name":"a","size":"1","mtime":"t"}]})").constData(), false},
        {(head + R"({"name":"a","size":1}]})").constData(), false},
        {(head + R"({"name":"a","size":1,"mtime":3}]})").constData(), false},
        {R"({"workspaceId":"w","dir":"/d","entries":[]})", false},
    });
}

}  // namespace
}  // namespace varnu
