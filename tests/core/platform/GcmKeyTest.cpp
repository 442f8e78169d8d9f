/*
 * Checks a reusable AES-256-GCM key against fixed vectors and against the one-shot cipher. A
 * sealed message is the ciphertext followed by its 16-byte tag, and opening writes the plaintext
 * into a buffer the caller passes in. One key object and one buffer serve all the cases, so state
 * left by one message would show up in the next.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/Crypto.h"
#include "platform/GcmKey.h"

namespace varnu {
namespace {

QByteArray vectorHex(const char* text) {
    return QByteArray::fromHex(text);
}

// One key set up once must give, message after message, exactly what a fresh one-shot
// cipher gives: nothing of one message (its nonce, its additional data, a failed open) may
// reach the next.
TEST(GcmKey, ManyMessagesUnderOneKeyMatchTheStandardVectorsInAnyOrder) {
    const QByteArray key =
        vectorHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray iv = vectorHex("cafebabefacedbaddecaf888");
    const QByteArray p = vectorHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    const QByteArray c = vectorHex(
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
        "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
    struct Case {
        QByteArray nonce, plaintext, aad, sealed;
    };
    // A random nonce has no fixed vector, so the one-shot cipher supplies the expected bytes for
    // the cases that use it.
    const QByteArray otherNonce = Crypto::randomBytes(12);
    const Case cases[] = {
        {iv, p, {}, c + vectorHex("b094dac5d93471bdec1a502270e3cc6c")},
        {iv, p.left(60), vectorHex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
         c.left(60) + vectorHex("76fc6ece0f4e1768cddf8853bb2d551b")},
        {otherNonce, {}, "aad", Crypto::aes256GcmSeal(key, otherNonce, {}, "aad")},
        {otherNonce, QByteArray(20000, 'x'), "a",
         Crypto::aes256GcmSeal(key, otherNonce, QByteArray(20000, 'x'), "a")},
    };
    GcmKey gcm(key);
    QByteArray opened;
    // The second round starts again from the first case after the long message and after failed
    // opens.
    for (int round = 0; round < 2; ++round) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.sealed.right(16).toHex().toStdString());
            EXPECT_EQ(gcm.seal(k.nonce, k.plaintext, k.aad), k.sealed);
            gcm.open(k.nonce, k.sealed, k.aad, opened);
            EXPECT_EQ(opened, k.plaintext);

            // Byte 0 belongs to the ciphertext, except for the empty plaintext, where the sealed
            // message is nothing but the tag. Authentication must fail either way.
            QByteArray tampered = k.sealed;
            tampered[0] = char(tampered[0] ^ 1);
            EXPECT_THROW(gcm.open(k.nonce, tampered, k.aad, opened), CryptoAuthenticationError);
            // The buffer held the right plaintext a moment ago, so finding it empty proves that a
            // failed open clears it.
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_THROW(gcm.open(k.nonce, k.sealed, k.aad + "!", opened),
                         CryptoAuthenticationError);
        }
    }
}

// Each wrong size is one byte short: 31 for a 32-byte key, 11 for a 12-byte nonce, 15 for a
// message that must hold at least its 16-byte tag.
TEST(GcmKey, RefusesWrongSizes) {
    EXPECT_THROW(GcmKey(QByteArray(31, 0)), CryptoError);
    GcmKey gcm(QByteArray(32, 0));
    QByteArray out = "left over";
    EXPECT_THROW(gcm.seal(QByteArray(11, 0), "x", {}), CryptoError);
    EXPECT_THROW(gcm.open(QByteArray(12, 0), QByteArray(15, 0), {}, out), CryptoError);
    EXPECT_TRUE(out.isEmpty());
    // Still usable after a refusal.
    const QByteArray sealed = gcm.seal(QByteArray(12, 0), "x", {});
    gcm.open(QByteArray(12, 0), sealed, {}, out);
    EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace varnu
