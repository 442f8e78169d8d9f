/*
 * Checks the Crypto functions against published vectors, then against input they must refuse.
 * Keys, messages and results are mostly written as hex, and digests are compared as hex text so
 * that a failure can be read. Refusals come in three kinds: a wrong size or a small-order point
 * throws CryptoError, sealed data that fails its check throws CryptoAuthenticationError, and a
 * signature that does not match makes the verify call return false.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>

#include "platform/Crypto.h"

namespace varnu {
namespace {

// fromHex skips characters that are not hex digits, so a typing slip in a vector shows up as a
// wrong length or value, not as an error here. Empty text gives an empty array.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The bytes from up to but not including to. The bounds are ints so that 0x100 can be the end:
// range(0xb0, 0x100) is 80 bytes, the last of them 0xff.
QByteArray range(int from, int to) {
    QByteArray out;
    for (int i = from; i < to; ++i)
        out.append(char(i));
    return out;
}

// RFC 7748, section 5.2: scalar multiplication with arbitrary u-coordinates.
TEST(Crypto, X25519MatchesRfc7748ScalarVectors) {
    struct Case {
        const char* scalar;
        const char* u;
        const char* out;
    };
    // Both scalars have bits that X25519 must clamp first, such as the low three of the leading
    // bytes 0xa5 and 0x4b. The second u ends in 0x93, whose top bit has to be ignored. Using
    // either number as it stands would give another result.
    const Case cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crypto::x25519SharedSecret(hex(c.scalar), hex(c.u)).toHex(), QByteArray(c.out));
}

// RFC 7748, section 6.1: both sides of a Diffie-Hellman exchange.
TEST(Crypto, X25519DiffieHellmanMatchesRfc7748) {
    const QByteArray alice =
        hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bob = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray alicePub = Crypto::x25519PublicKey(alice);
    const QByteArray bobPub = Crypto::x25519PublicKey(bob);
    EXPECT_EQ(alicePub.toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(bobPub.toHex(), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Each side combines its own private key with the public key computed above for the other, so
    // this also ties the two functions together.
    EXPECT_EQ(Crypto::x25519SharedSecret(alice, bobPub).toHex(), shared);
    EXPECT_EQ(Crypto::x25519SharedSecret(bob, alicePub).toHex(), shared);
}

TEST(Crypto, X25519RefusesWrongSizesAndSmallOrderPeers) {
    const QByteArray priv = Crypto::x25519GeneratePrivateKey();
    ASSERT_EQ(priv.size(), 32);
    // One byte too few and one too many around the required 32.
    EXPECT_THROW(Crypto::x25519SharedSecret(priv, QByteArray(31, 9)), CryptoError);
    EXPECT_THROW(Crypto::x25519SharedSecret(priv, QByteArray(33, 9)), CryptoError);
    EXPECT_THROW(Crypto::x25519PublicKey(QByteArray(31, 1)), CryptoError);
    // The all-zero point and the point of order 1 give an all-zero secret.
    EXPECT_THROW(Crypto::x25519SharedSecret(priv, QByteArray(32, 0)), CryptoError);
    // The coordinate is little-endian, so a 1 in the first byte makes the number 1.
    QByteArray one(32, 0);
    one[0] = 1;
    EXPECT_THROW(Crypto::x25519SharedSecret(priv, one), CryptoError);
}

TEST(Crypto, GeneratedKeysAndRandomBytesDiffer) {
    QSet<QByteArray> seen;
    for (int i = 0; i < 8; ++i) {
        seen.insert(Crypto::x25519GeneratePrivateKey());
        seen.insert(Crypto::randomBytes(12));
    }
    // Two values from each of 8 rounds. A key has 32 bytes and the other value 12, so they can't
    // equal each other; a smaller set would mean a repeat within one kind.
    EXPECT_EQ(seen.size(), 16);
    EXPECT_TRUE(Crypto::randomBytes(0).isEmpty());
}

// RFC 8032, section 7.1, tests 1 to 3.
TEST(Crypto, Ed25519MatchesRfc8032) {
    // All fields are hex. A signature is written as two literals that the compiler joins into 128
    // digits, 64 bytes.
    struct Case {
        const char* seed;
        const char* pub;
        const char* message;
        const char* signature;
    };
    const Case cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
         "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
         "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
         "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pub);
        const QByteArray pub = hex(c.pub);
        const QByteArray message = hex(c.message);
        const QByteArray signature = hex(c.signature);
        EXPECT_EQ(Crypto::ed25519PublicKey(hex(c.seed)), pub);
        // Ed25519 signing uses no random input, so the signature can be compared byte for byte.
        EXPECT_EQ(Crypto::ed25519Sign(hex(c.seed), message), signature);
        EXPECT_TRUE(Crypto::ed25519Verify(pub, message, signature));

        QByteArray flipped = signature;
        // One bit in the first half of the signature is enough to make it fail.
        flipped[10] = char(flipped[10] ^ 0x01);
        EXPECT_FALSE(Crypto::ed25519Verify(pub, message, flipped));
        // Appending also works for the first case, whose message is empty. The line after it cuts
        // the signature to 63 bytes, which gives false and not an exception, unlike a key of the
        // wrong size.
        EXPECT_FALSE(Crypto::ed25519Verify(pub, message + "x", signature));
        EXPECT_FALSE(Crypto::ed25519Verify(pub, message, signature.left(63)));
    }
}

TEST(Crypto, Ed25519RefusesAPublicKeyOfTheWrongSize) {
    // The signature has its proper 64 bytes, so the size of the key is what is refused.
    EXPECT_THROW(Crypto::ed25519Verify(QByteArray(31, 1), "m", QByteArray(64, 0)), CryptoError);
    EXPECT_THROW(Crypto::ed25519Verify(QByteArray(33, 1), "m", QByteArray(64, 0)), CryptoError);
}

// RFC 5869, appendix A, test cases 1 to 3.
TEST(Crypto, HkdfSha256MatchesRfc5869) {
    const QByteArray ikm(22, 0x0b);
    // HKDF makes its output in blocks of 32 bytes, so 42 bytes take one whole block and 10 bytes
    // of a second.
    EXPECT_EQ(
        Crypto::hkdfSha256(ikm, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42)
            .toHex(),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
        "34007208d5b887185865");
    // 82 bytes take three blocks, the last cut to 18. The salt, the second argument, has 80 bytes,
    // more than the 64-byte block of SHA-256, so HMAC has to hash it down first.
    EXPECT_EQ(
        Crypto::hkdfSha256(range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82).toHex(),
        "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c"
        "59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71"
        "cc30c58179ec3e87c14c01d5c1f3434f1d87");
    // With no salt, HKDF uses 32 zero bytes in its place, so an empty one must be accepted; the
    // info may be empty as well.
    EXPECT_EQ(Crypto::hkdfSha256(ikm, {}, {}, 42).toHex(),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"
              "9d201395faa4b61a96c8");
    EXPECT_THROW(Crypto::hkdfSha256(ikm, {}, {}, 0), CryptoError);
}

// NIST SP 800-38D / the GCM specification's AES-256 test cases 13 to 16 (96-bit IV).
TEST(Crypto, Aes256GcmMatchesNistVectors) {
    const QByteArray k15 = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray iv15 = hex("cafebabefacedbaddecaf888");
    const QByteArray p15 =
        hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    const QByteArray c15 =
        hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
    struct Case {
        QByteArray key, iv, plaintext, aad, ciphertext, tag;
    };
    // The cases go from nothing at all to one block, four blocks, and 60 bytes with extra
    // authenticated data. 60 is three blocks and 12 bytes, so the last covers a partial block; its
    // ciphertext is the start of the one before, but the tag differs.
    const Case cases[] = {
        {QByteArray(32, 0), QByteArray(12, 0), {}, {}, {}, hex("530f8afbc74536b9a963b4f1c4cb738b")},
        {QByteArray(32, 0),
         QByteArray(12, 0),
         QByteArray(16, 0),
         {},
         hex("cea7403d4d606b6e074ec5d3baf39d18"),
         hex("d0d1c8a799996bf0265b98b5d48ab919")},
        {k15, iv15, p15, {}, c15, hex("b094dac5d93471bdec1a502270e3cc6c")},
        {k15, iv15, p15.left(60), hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"), c15.left(60),
         hex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
    for (const Case& c : cases) {
        // Named by the tag because the cases share keys and nonces, while the tags all differ.
        SCOPED_TRACE(c.tag.toHex().toStdString());
        const QByteArray sealed = Crypto::aes256GcmSeal(c.key, c.iv, c.plaintext, c.aad);
        // The sealed form is the ciphertext with the 16-byte tag right after it, and opening takes
        // the same joined bytes.
        EXPECT_EQ(sealed, c.ciphertext + c.tag);
        EXPECT_EQ(Crypto::aes256GcmOpen(c.key, c.iv, sealed, c.aad), c.plaintext);
    }
}

TEST(Crypto, Aes256GcmRefusesAnyTamperingAndWrongSizes) {
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray nonce = Crypto::randomBytes(12);
    const QByteArray sealed = Crypto::aes256GcmSeal(key, nonce, "hello world", "aad");
    ASSERT_EQ(sealed.size(), 11 + 16);
    // Goes over all 27 bytes: 0 to 10 are ciphertext, 11 to 26 the tag. A change in either part
    // must be refused.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray bad = sealed;
        bad[i] = char(bad[i] ^ 0x80);
        EXPECT_THROW(Crypto::aes256GcmOpen(key, nonce, bad, "aad"), CryptoAuthenticationError)
            << "byte " << i;
    }
    // The extra data is not stored in the sealed bytes, so the opener has to pass exactly what the
    // sealer used; leaving it out fails like changing it.
    EXPECT_THROW(Crypto::aes256GcmOpen(key, nonce, sealed, "aae"), CryptoAuthenticationError);
    EXPECT_THROW(Crypto::aes256GcmOpen(key, nonce, sealed, ""), CryptoAuthenticationError);
    // 15 bytes are too few to hold even a tag.
    EXPECT_THROW(Crypto::aes256GcmOpen(key, nonce, sealed.left(15), "aad"), CryptoError);
    EXPECT_THROW(Crypto::aes256GcmSeal(key.left(31), nonce, "x", {}), CryptoError);
    EXPECT_THROW(Crypto::aes256GcmSeal(key, nonce.left(11), "x", {}), CryptoError);

    // An empty plaintext seals to the tag alone and opens back to nothing.
    const QByteArray tagOnly = Crypto::aes256GcmSeal(key, nonce, {}, "aad");
    // Zero bytes of ciphertext and 16 of tag. The extra data is still covered, so opening needs it
    // here too.
    EXPECT_EQ(tagOnly.size(), 16);
    EXPECT_TRUE(Crypto::aes256GcmOpen(key, nonce, tagOnly, "aad").isEmpty());
}

TEST(Crypto, Sha256OfKnownInputs) {
    // Empty input is valid and has a digest of its own, not an empty result.
    EXPECT_EQ(Crypto::sha256("").toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::sha256("abc").toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace varnu
