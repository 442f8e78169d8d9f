/*
 * Recomputes a fixed set of key, encoding and sealing results with the client's own primitives and
 * compares each with a stored expected value. A run first decodes the hex inputs and derives both
 * public keys; if any of that fails it stops with one record. After that, keys and AAD texts
 * computed between the checks are shared by the checks that follow, so one wrong derivation can
 * fail several of them. Each check is a callable that returns a failure text or nothing, and its
 * outcome is appended in call order. Two checks are inverted: they pass only when opening a sealed
 * text throws.
 */
#include "e2e/E2EInterop.h"

#include <functional>

#include "e2e/DeviceIdentity.h"
#include "e2e/E2EAAD.h"
#include "e2e/E2ECrypto.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EUTF8Stream.h"
#include "platform/Crypto.h"

namespace varnu {
namespace {

using Body = std::function<std::optional<QString>()>;

// Failure text for a check whose input is absent, so that it is recorded as failed rather than
// dereferencing an empty optional.
QString noKey() {
    return QStringLiteral("no key");
}

QString quoted(const QString& text) {
    return u'`' + text + u'`';
}

// Turns a throwing derivation into an empty optional. The keys are derived between the checks,
// where no handler would catch the exception, and each check that needs a key tests for its
// absence.
std::optional<QByteArray> tryDerive(const QByteArray& privateKey, const QByteArray& peer,
                                    const QByteArray& salt, const QString& workspaceId) {
    try {
        return E2ECrypto::derive(privateKey, peer, salt, workspaceId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The values depend on each other: changing a key, the salt, the nonce, a workspace id or a
// plaintext makes the sealed values that were computed from it wrong.
const E2EInterop::Fixtures& E2EInterop::Fixtures::standard() {
    static const Fixtures fixtures = [] {
        Fixtures f;
        f.clientPrivate = QStringLiteral(
            "7f63a373b3b1e035d4b4450ce0c8a613"
            "5274fe73d17e7600ac91a7a29a2e248c");
        f.clientPublic = QStringLiteral(
            "e73d8e831dd09d2b928c735192ba2951"
            "80fc9603484df22720b248ed73cad265");
        f.agentPrivate = QStringLiteral(
            "762a0328cba0e42d8e69bb36e6850591"
            "55e0f9bc100d6adfcc9b02a934b39ccf");
        f.agentPublic = QStringLiteral(
            "03728c7c66535255728fc096bdbbd4c6"
            "0bcbe998d2a7b0a681d216ee1424c278");
        f.salt = QStringLiteral(
            "a25f6632aa11e12b8679c6ca8d6b4a4d"
            "3554fee2180e4939db0f68c9819aebc0");
        f.nonce = QStringLiteral("b4b6470b677d460e604fe873");
        f.shortWorkspaceId = QStringLiteral("ws-interop-1");
        f.uuidWorkspaceId = QStringLiteral("6f1c2a9e-3b4d-4e8f-9a0b-1c2d3e4f5a6b");
        f.greeting = QStringLiteral("hello, browser!");
        f.fixtureAad = QStringLiteral("varnu/e2e interop fixture AAD 1");
        // The 15 bytes of the greeting plus GCM's 16-byte tag make 31 bytes, hence 62 digits. The
        // literal is cut after 31 digits, in the middle of a byte, which is harmless because the
        // compiler joins the halves before anything decodes them.
        f.sealedGreeting = QStringLiteral(
            "31993ac907cc13bfc4e8e80ed8ce747"
            "5dbfd45043136790a715e834b072cfd");
        // The same sixteen digits open the fingerprint and follow "device:" in both AAD texts
        // below, so these fixtures can only change together.
        f.kidHex = QStringLiteral("c15c4315ef708e2a");
        f.kidB64 = QStringLiteral("wVxDFe9wjio=");
        f.fingerprint = QStringLiteral(
            "c15c4315ef708e2a61c03025caafbe08"
            "aa4bc4f55983ea90d5e929bfd3d5f307");
        f.outboundAad = QStringLiteral(
            "device:c15c4315ef708e2a|workspace:6f1c2a9e-3"
            "b4d-4e8f-9a0b-1c2d3e4f5a6b|workspace.input|1");
        f.sealedGreetingOutbound = QStringLiteral(
            "b8dac8d54ad37bf454a45e807c83c85"
            "2913f4f13486ba39e1684899e69f87c");
        f.prompt = QStringLiteral("agent prompt> ");
        f.inboundAad = QStringLiteral(
            "workspace:6f1c2a9e-3b4d-4e8f-9a0b-1c2d3e4f5a6b|"
            "device:c15c4315ef708e2a|workspace.output.chunk|1");
        f.sealedPromptInbound =
            QStringLiteral("b1d8c1d751df2be449a6598727d18a371817130de6cc1e2d8fb1f87738e5");
        f.reflection = QStringLiteral("ls -la\n");
        // Two three-byte characters and then six ASCII bytes, 12 in all. The space also ends the
        // last hex escape, which would otherwise take in any hex digit that followed it.
        f.splitText = QString::fromUtf8("\xe2\x94\x8c\xe2\x94\x80 hello");
        // Every hex digit here is a letter, so uppercase output would show at once; decimal digits
        // look the same in either case.
        f.hexSample = QByteArray("\xab\xcd\xef", 3);
        return f;
    }();
    return fixtures;
}

QList<E2EInterop::Check> E2EInterop::run() {
    return run(Fixtures::standard());
}

QList<E2EInterop::Check> E2EInterop::run(const Fixtures& f) {
    // Each decode runs only if the one before it succeeded, so a failure anywhere leaves the nonce
    // empty. The single test of the nonce below therefore covers all six values, and the later
    // dereferences rely on it.
    const std::optional<QByteArray> clientPriv = e2eHex(f.clientPrivate);
    const std::optional<QByteArray> clientPub = clientPriv ? e2eHex(f.clientPublic) : std::nullopt;
    const std::optional<QByteArray> agentPriv = clientPub ? e2eHex(f.agentPrivate) : std::nullopt;
    const std::optional<QByteArray> agentPub = agentPriv ? e2eHex(f.agentPublic) : std::nullopt;
    const std::optional<QByteArray> salt = agentPub ? e2eHex(f.salt) : std::nullopt;
    const std::optional<QByteArray> nonce = salt ? e2eHex(f.nonce) : std::nullopt;
    const QList<Check> unparsed{{QStringLiteral("vectors decode"), false,
                                 QStringLiteral("the committed test vectors did not parse")}};
    if (!nonce)
        return unparsed;
    QByteArray clientPublicComputed;
    QByteArray agentPublicComputed;
    // Computed before any check so that a private key the library rejects ends the run with the
    // single record. Whether the results equal the fixture's public keys is judged later, by the
    // first check.
    try {
        clientPublicComputed = Crypto::x25519PublicKey(*clientPriv);
        agentPublicComputed = Crypto::x25519PublicKey(*agentPriv);
    } catch (const std::exception&) {
        return unparsed;
    }
    if (nonce->size() != Crypto::kGcmNonceSize)
        return unparsed;

    QList<Check> results;
    // Runs the body at once and records one result: an empty return is a pass, a text is the
    // reason for failure, and an exception becomes a failure carrying its message, so the later
    // checks still run.
    auto check = [&results](const QString& name, const Body& body) {
        try {
            if (std::optional<QString> failure = body())
                results.append({name, false, *failure});
            else
                results.append({name, true, std::nullopt});
        } catch (const std::exception& e) {
            results.append({name, false, QString::fromUtf8(e.what())});
        }
    };
    const QByteArray fixtureAad = E2EAAD::bytes(f.fixtureAad);
    // Seals with the fixture's fixed nonce, since only a repeated nonce gives a ciphertext that
    // can be compared with a stored one. Live GCM traffic must never reuse a nonce under the same
    // key.
    auto sealHex = [&](const QByteArray& key, const QString& plaintext, const QString& aad) {
        return e2eHexLowercase(
            E2ECrypto::seal(plaintext.toUtf8(), key, *nonce, E2EAAD::bytes(aad)));
    };

    check(QStringLiteral("public keys round-trip from the private scalars"),
          [&]() -> std::optional<QString> {
              if (clientPublicComputed != *clientPub)
                  return QStringLiteral("browser public key did not match the fixture");
              if (agentPublicComputed != *agentPub)
                  return QStringLiteral("agent public key did not match the fixture");
              return std::nullopt;
          });

    // Each side combines its own private key with the other's public key. X25519 yields the same
    // shared secret both ways, and with equal salt and workspace id the two derived keys must
    // match.
    const std::optional<QByteArray> clientKey =
        tryDerive(*clientPriv, *agentPub, *salt, f.shortWorkspaceId);
    const std::optional<QByteArray> agentKey =
        tryDerive(*agentPriv, *clientPub, *salt, f.shortWorkspaceId);

    check(QStringLiteral("both ECDH directions derive one key"), [&]() -> std::optional<QString> {
        if (!clientKey || !agentKey)
            return QStringLiteral("derivation threw");
        if (clientKey->size() != 32)
            return QStringLiteral("key was %1 bytes, expected 32").arg(clientKey->size());
        if (*clientKey != *agentKey)
            return QStringLiteral("the two directions derived different keys");
        return std::nullopt;
    });

    check(QStringLiteral("fixture ciphertext, sealed from the client side"),
          [&]() -> std::optional<QString> {
              if (!clientKey)
                  return noKey();
              const QByteArray sealed =
                  E2ECrypto::seal(f.greeting.toUtf8(), *clientKey, *nonce, fixtureAad);
              const QString hex = e2eHexLowercase(sealed);
              if (hex != f.sealedGreeting)
                  return QStringLiteral("got %1 bytes, ").arg(sealed.size()) + hex;
              return std::nullopt;
          });

    check(QStringLiteral("fixture ciphertext, sealed from the agent side"),
          [&]() -> std::optional<QString> {
              if (!agentKey)
                  return noKey();
              if (sealHex(*agentKey, f.greeting, f.fixtureAad) != f.sealedGreeting)
                  return QStringLiteral("diverged from the fixture");
              return std::nullopt;
          });

    // If this hex does not decode, the two checks that open it report the same text as for a
    // missing key.
    const std::optional<QByteArray> sealedGreeting = e2eHex(f.sealedGreeting);
    check(QStringLiteral("round-trip open recovers the plaintext"),
          [&]() -> std::optional<QString> {
              if (!clientKey || !sealedGreeting)
                  return noKey();
              const QByteArray opened =
                  E2ECrypto::open(*sealedGreeting, *clientKey, *nonce, fixtureAad);
              if (QString::fromUtf8(opened) != f.greeting)
                  return QStringLiteral("the opened bytes were not the plaintext");
              return std::nullopt;
          });

    // Passes only when opening throws. The check before it opens the same ciphertext with the same
    // key and nonce, so if that one passed, the one added character is what made this one fail.
    check(QStringLiteral("a tampered AAD fails to authenticate"), [&]() -> std::optional<QString> {
        if (!clientKey || !sealedGreeting)
            return noKey();
        try {
            E2ECrypto::open(*sealedGreeting, *clientKey, *nonce,
                            E2EAAD::bytes(f.fixtureAad + u'!'));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return QStringLiteral(
            "opening with a modified AAD SUCCEEDED — the AAD is not being authenticated");
    });

    // Made from the fixture's client key. Its kidHex also goes into both AAD texts below, so a
    // wrong value there fails the two AAD checks as well as this one.
    const DeviceIdentity identity(*clientPriv);
    check(QStringLiteral("kid, fingerprint and base64 encodings"), [&]() -> std::optional<QString> {
        if (identity.kidHex != f.kidHex)
            return QStringLiteral("kidHex was ") + identity.kidHex;
        if (identity.kidB64 != f.kidB64)
            return QStringLiteral("kidB64 was ") + identity.kidB64;
        if (identity.fingerprint != f.fingerprint)
            return QStringLiteral("fingerprint diverged");
        if (identity.kid.size() != 8)
            return QStringLiteral("kid was %1 bytes").arg(identity.kid.size());
        // Padded Base64 of a 32-byte key has 44 characters and ends in one equals sign; this form
        // must leave it out and have 43.
        if (identity.publicB64URL.contains(u'='))
            return QStringLiteral("registration key was padded");
        const std::optional<QByteArray> roundTrip = e2eBase64URLDecode(identity.publicB64URL);
        if (!roundTrip || *roundTrip != *clientPub)
            return QStringLiteral("base64url did not round-trip");
        if (identity.devicePubB64 != e2eBase64(*clientPub))
            return QStringLiteral("hello pubkey was not standard base64");
        return std::nullopt;
    });

    check(QStringLiteral("hex is lowercase"), [&]() -> std::optional<QString> {
        const QString hex = e2eHexLowercase(f.hexSample);
        if (hex != QLatin1String("abcdef"))
            return QStringLiteral("hex rendered as ") + hex;
        return std::nullopt;
    });

    // The workspace id is an input of the derivation, so the sealed texts tied to the longer id
    // need their own key and cannot be checked with clientKey.
    const std::optional<QByteArray> uuidKey =
        tryDerive(*clientPriv, *agentPub, *salt, f.uuidWorkspaceId);
    const QString outboundAad =
        E2EAAD::clientToAgent(identity.kidHex, f.uuidWorkspaceId, QLatin1String(E2EAAD::kInput), 1);
    // The same two ids as the outbound text but in the opposite order, workspace first, and with
    // another message type.
    const QString inboundAad = E2EAAD::agentToClient(f.uuidWorkspaceId, identity.kidHex,
                                                     QLatin1String(E2EAAD::kOutputChunk), 1);

    check(QStringLiteral("client → agent AAD (workspace.input, seq 1)"),
          [&]() -> std::optional<QString> {
              if (!uuidKey)
                  return noKey();
              // The AAD text is compared before the ciphertext, so a formatting mistake is shown
              // as readable text instead of only as a diverged ciphertext.
              if (outboundAad != f.outboundAad)
                  return QStringLiteral("AAD was ") + quoted(outboundAad);
              if (sealHex(*uuidKey, f.greeting, outboundAad) != f.sealedGreetingOutbound)
                  return QStringLiteral("ciphertext diverged");
              return std::nullopt;
          });

    check(QStringLiteral("agent → client AAD (workspace.output.chunk, seq 1)"),
          [&]() -> std::optional<QString> {
              if (!uuidKey)
                  return noKey();
              if (inboundAad != f.inboundAad)
                  return QStringLiteral("AAD was ") + quoted(inboundAad);
              const QByteArray aad = E2EAAD::bytes(inboundAad);
              const QByteArray sealed = E2ECrypto::seal(f.prompt.toUtf8(), *uuidKey, *nonce, aad);
              if (e2eHexLowercase(sealed) != f.sealedPromptInbound)
                  return QStringLiteral("ciphertext diverged");
              if (QString::fromUtf8(E2ECrypto::open(sealed, *uuidKey, *nonce, aad)) != f.prompt)
                  return QStringLiteral("round trip lost the plaintext");
              return std::nullopt;
          });

    // Seals with the outbound AAD and opens with the inbound one. Key and nonce are the same both
    // times, so the AAD alone has to make the opening fail.
    check(QStringLiteral("direction cannot be reflected"), [&]() -> std::optional<QString> {
        if (!uuidKey)
            return noKey();
        const QByteArray sealed =
            E2ECrypto::seal(f.reflection.toUtf8(), *uuidKey, *nonce, E2EAAD::bytes(outboundAad));
        try {
            E2ECrypto::open(sealed, *uuidKey, *nonce, E2EAAD::bytes(inboundAad));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return QStringLiteral("a reflected frame OPENED — direction is not bound");
    });

    check(QStringLiteral("UTF-8 survives a frame boundary"), [&]() -> std::optional<QString> {
        const QByteArray bytes = f.splitText.toUtf8();
        E2EUTF8Stream stream;
        // Four bytes are the whole first character and the first byte of the second. The stream
        // has to hold that lone byte back until the other eight arrive; decoding each part
        // separately would put replacement characters in the joined text.
        const QString first = stream.append(bytes.left(4));
        const QString joined = first + stream.append(bytes.mid(4));
        if (joined != f.splitText)
            return QStringLiteral("reassembled as ") + quoted(joined);
        return std::nullopt;
    });

    return results;
}

}  // namespace varnu
