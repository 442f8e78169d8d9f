// Sealed envelopes: any JSON decodes to an envelope or is refused without harm, a decoded
// envelope survives its own JSON text unchanged, opening a hostile envelope fails with the
// layer's errors only, and whatever is sealed opens back to the same bytes.

#include <QJsonDocument>

#include "common/FuzzCheck.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/EncBlock.h"
#include "platform/Crypto.h"

using namespace varnu;

namespace {

const QByteArray kKey(32, '\x5a');
const QByteArray kAad("workspace.output.chunk|ws-1|kid|7");

// What the session does with an envelope it received, under a fixed key.
std::optional<QByteArray> open(const EncBlock& enc) {
    const std::optional<QByteArray> nonce = e2eBase64Decode(enc.nonce);
    const std::optional<QByteArray> ct = e2eBase64Decode(enc.ct);
    if (!nonce || !ct || nonce->size() != Crypto::kGcmNonceSize || ct->size() < Crypto::kGcmTagSize)
        return std::nullopt;
    try {
        return E2ECrypto::open(*ct, kKey, *nonce, kAad);
    } catch (const CryptoError&) {
        return std::nullopt;
    } catch (const E2ECryptoError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);

    const QJsonDocument doc = QJsonDocument::fromJson(input);
    if (doc.isObject()) {
        if (const std::optional<EncBlock> block = EncBlock::fromJson(doc.object())) {
            const QJsonDocument again = QJsonDocument::fromJson(block->toJsonText());
            FUZZ_CHECK(again.isObject());
            FUZZ_CHECK(EncBlock::fromJson(again.object()) == block);
            FUZZ_CHECK(EncBlock::fromJson(block->toJson()) == block);
            (void)open(*block);
        }
    }

    // A seal of the input under a nonce taken from it opens to the input again, through
    // the envelope's JSON text.
    QByteArray nonce = input.left(Crypto::kGcmNonceSize);
    nonce.resize(Crypto::kGcmNonceSize, '\0');
    EncBlock sealed;
    sealed.v = EncBlock::kVersion;
    sealed.alg = QString::fromLatin1(EncBlock::kAlgorithm);
    sealed.nonce = e2eBase64(nonce);
    sealed.ct = e2eBase64(E2ECrypto::seal(input, kKey, nonce, kAad));
    const QJsonDocument text = QJsonDocument::fromJson(sealed.toJsonText());
    const std::optional<EncBlock> received = EncBlock::fromJson(text.object());
    FUZZ_CHECK(received == sealed);
    FUZZ_CHECK(open(*received) == input);
    return 0;
}
