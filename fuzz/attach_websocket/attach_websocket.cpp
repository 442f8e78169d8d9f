// The attach WebSocket's readers of what a server sends: the answer to the upgrade and the
// frames after it. Whatever the bytes, nothing crashes; a text message handed on is UTF-8;
// nothing comes after a failure or a close; and the reader makes the same of the bytes
// whether they arrive at once or in small pieces.

#include "attach/WebSocketFrameReader.h"
#include "attach/WebSocketHandshake.h"
#include "common/FuzzCheck.h"

using namespace varnu;

namespace {

using Event = WebSocketFrameReader::Event;

bool same(const Event& a, const Event& b) {
    return a.kind == b.kind && a.payload == b.payload && a.code == b.code;
}

std::vector<Event> readAll(QByteArrayView wire, qsizetype step) {
    WebSocketFrameReader reader(4096);
    std::vector<Event> events;
    while (!wire.isEmpty() && !reader.finished()) {
        const qsizetype wanted = reader.wanted();
        FUZZ_CHECK(wanted > 0);
        const qsizetype n = std::min(step, wire.size());
        qsizetype used = 0;
        std::optional<Event> event = reader.take(wire.first(n), &used);
        FUZZ_CHECK(used > 0 && used <= n);
        if (event) {
            if (event->kind == Event::Kind::text)
                FUZZ_CHECK(WebSocketFrameReader::isValidUtf8(event->payload));
            if (event->kind == Event::Kind::failure || event->kind == Event::Kind::close)
                FUZZ_CHECK(reader.finished());
            events.push_back(std::move(*event));
        }
        wire = wire.sliced(used);
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);

    // The upgrade's answer: never read past the input, never accepted without its head.
    qsizetype head = -1;
    const auto answer = WebSocketHandshake::readAnswer(input, "dGhlIHNhbXBsZSBub25jZQ==", &head);
    if (answer == WebSocketHandshake::Answer::accepted)
        FUZZ_CHECK(head > 0 && head <= input.size());

    // The strict UTF-8 check agrees with a round trip through UTF-16.
    if (WebSocketFrameReader::isValidUtf8(input))
        FUZZ_CHECK(QString::fromUtf8(input).toUtf8() == input);

    // Frames: at once, and byte by byte.
    const std::vector<Event> whole = readAll(input, qsizetype(size) + 1);
    const std::vector<Event> bytewise = readAll(input, 1);
    FUZZ_CHECK(whole.size() == bytewise.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        FUZZ_CHECK(same(whole[i], bytewise[i]));
    return 0;
}
