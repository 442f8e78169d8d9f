/*
 * Derives each public form of the key in one pass: public key, its digest, then the id and text
 * forms.
 */
#include "e2e/DeviceIdentity.h"

#include "e2e/E2EEncoding.h"
#include "platform/Crypto.h"

namespace varnu {

DeviceIdentity::DeviceIdentity(QByteArray key) : privateKey(std::move(key)) {
    // `key` was moved from above, so the member is read.
    publicRaw = Crypto::x25519PublicKey(privateKey);
    const QByteArray digest = Crypto::sha256(publicRaw);
    fingerprint = e2eHexLowercase(digest);
    kid = digest.left(8);
    kidB64 = e2eBase64(kid);
    kidHex = e2eHexLowercase(kid);
    devicePubB64 = e2eBase64(publicRaw);
    publicB64URL = devicePubB64;
    publicB64URL.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
}

}  // namespace varnu
