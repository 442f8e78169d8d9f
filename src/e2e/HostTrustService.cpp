/*
 * Settles whether a host's published keys are trusted and turns a confirmation into a stored pin.
 * The public methods wrap the client, and where pins are needed this service, in QPointers and
 * hand over to static coroutines, since either object can be destroyed during an await. runResolve
 * gets the checked keys from runKeys, then the account's trust record, and lets a local pin
 * outrank that record. When it returns a prompt, runConfirm can send that prompt's key to the
 * account and pins it only once the answer has passed its checks.
 */
#include "e2e/HostTrustService.h"

#include "e2e/E2EEncoding.h"
#include "e2e/HostTrustStore.h"
#include "platform/Cancellation.h"
#include "wire/APIClient.h"
#include "wire/Wire.h"
#include "wire/WireTrust.h"

namespace varnu {
namespace {

QString describe(const std::exception& error) {
    if (const auto* api = dynamic_cast<const APIError*>(&error))
        return api->displayText();
    return QString::fromUtf8(error.what());
}

}  // namespace

HostTrustService::HostTrustService(HostTrustStore& pins, QObject* parent)
    : QObject(parent), m_pins(pins) {}

QCoro::Task<HostTrustService::KeyLookup> HostTrustService::keys(QString agentHostId,
                                                                APIClient& api) {
    return runKeys(std::move(agentHostId), QPointer<APIClient>(&api));
}

// The X25519 key is judged before the Ed25519 key, so a host with neither in usable form ends as
// hostHasNoKey, not unavailable.
QCoro::Task<HostTrustService::KeyLookup> HostTrustService::runKeys(QString agentHostId,
                                                                   QPointer<APIClient> api) {
    using Kind = KeyLookup::Kind;
    KeyLookup out;
    HostPubkeyResponse published;
    try {
        if (!api)
            throw Cancelled();
        QCoro::Task<HostPubkeyResponse> request = hostPubkey(*api, agentHostId);
        published = co_await std::move(request);
    } catch (const std::exception& error) {
        out.kind = Kind::unavailable;
        out.text = describe(error);
        co_return out;
    }
    if (!published.x25519) {
        out.kind = Kind::hostHasNoKey;
        co_return out;
    }
    const std::optional<QByteArray> x25519 = e2eBase64URLDecode(*published.x25519);
    // A key that doesn't decode or has the wrong length, say 31 bytes, counts the same as no key.
    if (!x25519 || x25519->size() != 32) {
        out.kind = Kind::hostHasNoKey;
        co_return out;
    }
    const std::optional<QByteArray> ed25519 = e2eBase64URLDecode(published.ed25519);
    if (!ed25519 || ed25519->size() != 32) {
        out.kind = Kind::unavailable;
        out.text = QLatin1String(kIdentityKeyUnusable);
        co_return out;
    }
    // The result carries the fingerprint computed from the decoded bytes. The server's own is
    // optional and only compared, after lowercasing: a claim starting "AB12" can match a computed
    // "ab12", and a real difference ends in serverInconsistent.
    const QString computed = e2eFingerprint(*x25519);
    if (published.fingerprint) {
        const QString claimed = published.fingerprint->toLower();
        if (claimed != computed) {
            out.kind = Kind::serverInconsistent;
            out.computed = computed;
            out.claimed = claimed;
            co_return out;
        }
    }
    out.kind = Kind::keys;
    out.key = HostKeyIdentity{agentHostId, *ed25519, *x25519, computed};
    co_return out;
}

QCoro::Task<HostTrustService::Resolution> HostTrustService::resolve(QString agentHostId,
                                                                    QString hostLabel,
                                                                    APIClient& api) {
    return runResolve(QPointer<HostTrustService>(this), std::move(agentHostId),
                      std::move(hostLabel), QPointer<APIClient>(&api));
}

QCoro::Task<HostTrustService::Resolution> HostTrustService::runResolve(
    QPointer<HostTrustService> self, QString agentHostId, QString hostLabel,
    QPointer<APIClient> api) {
    using Kind = Resolution::Kind;
    Resolution out;
    QCoro::Task<KeyLookup> lookupTask = runKeys(agentHostId, api);
    const KeyLookup lookup = co_await std::move(lookupTask);
    switch (lookup.kind) {
        case KeyLookup::Kind::serverInconsistent:
            out.kind = Kind::serverInconsistent;
            out.computed = lookup.computed;
            out.claimed = lookup.claimed;
            co_return out;
        case KeyLookup::Kind::unavailable:
            out.kind = Kind::unavailable;
            out.text = lookup.text;
            co_return out;
        case KeyLookup::Kind::hostHasNoKey:
            out.kind = Kind::hostHasNoKey;
            co_return out;
        case KeyLookup::Kind::keys:
            break;
    }
    const HostKeyIdentity& key = lookup.key;
    HostTrustResponse record;
    try {
        if (!api)
            throw Cancelled();
        QCoro::Task<HostTrustResponse> request = hostTrust(*api, agentHostId);
        record = co_await std::move(request);
    } catch (const std::exception& error) {
        out.kind = Kind::unavailable;
        out.text = describe(error);
        co_return out;
    }
    // The pins are reached through self, which may have been destroyed during the awaits.
    // Cancelled then goes to the awaiting caller in place of a Resolution.
    if (!self)
        throw Cancelled();
    auto prompt = [&](HostTrustPrompt::Occasion occasion) {
        return HostTrustPrompt{hostLabel, key, std::move(occasion)};
    };
    using Occasion = HostTrustPrompt::Occasion;
    // An empty optional equals no fingerprint, so a record marked trusted but lacking a
    // fingerprint never counts as a match below.
    const std::optional<QString> recorded =
        record.fingerprint ? std::optional(record.fingerprint->toLower()) : std::nullopt;
    const std::optional<PinnedHost> pin = self->m_pins.pin(agentHostId);
    // The local pin decides alone. With a pin of "aa" and a published key of "bb", the outcome is
    // keyChanged with "aa" as previous, even if the account already trusts "bb".
    if (pin) {
        if (pin->fingerprint != key.fingerprint) {
            out.kind = Kind::keyChanged;
            out.prompt = prompt(Occasion{Occasion::Kind::keyChanged, pin->fingerprint});
            co_return out;
        }
        // Entered when the account's record is untrusted, has no fingerprint or names another one.
        // The outcome is trusted whether or not the send succeeds, and self isn't used after this
        // await, so it needs no second check.
        if (!(record.trusted && recorded == key.fingerprint)) {
            // Best effort: tell the account what this computer already trusts.
            try {
                if (api) {
                    QCoro::Task<QByteArray> request =
                        sendHostTrust(*api, agentHostId, key.fingerprint);
                    co_await std::move(request);
                }
            } catch (const std::exception&) {
            }
        }
        out.kind = Kind::trusted;
        out.fingerprint = key.fingerprint;
        out.key = key;
        co_return out;
    }
    // With no pin here, a different key trusted by the account is still a change: the prompt shows
    // the account's fingerprint as the previous one instead of presenting the host as new.
    if (record.trusted && recorded && *recorded != key.fingerprint) {
        out.kind = Kind::keyChanged;
        out.prompt = prompt(Occasion{Occasion::Kind::keyChanged, *recorded});
        co_return out;
    }
    // Adopting the account's trust as a pin means later resolutions that find it are judged by the
    // pin first.
    if (record.trusted && recorded == key.fingerprint) {
        self->m_pins.record(agentHostId, key.fingerprint, PinnedHost::Origin::account);
        out.kind = Kind::trusted;
        out.fingerprint = key.fingerprint;
        out.key = key;
        co_return out;
    }
    out.kind = Kind::needsConfirmation;
    out.prompt = prompt(Occasion{Occasion::Kind::firstUse, {}});
    co_return out;
}

QCoro::Task<HostTrustService::ConfirmOutcome> HostTrustService::confirm(
    HostTrustPrompt prompt, APIClient& api, std::function<bool()> stillWanted) {
    return runConfirm(QPointer<HostTrustService>(this), std::move(prompt),
                      QPointer<APIClient>(&api), std::move(stillWanted));
}

QCoro::Task<HostTrustService::ConfirmOutcome> HostTrustService::runConfirm(
    QPointer<HostTrustService> self, HostTrustPrompt prompt, QPointer<APIClient> api,
    std::function<bool()> stillWanted) {
    using Kind = ConfirmOutcome::Kind;
    const QString hostId = prompt.key.agentHostId;
    const QString fingerprint = prompt.key.fingerprint;
    QByteArray answer;
    try {
        if (!api)
            throw Cancelled();
        QCoro::Task<QByteArray> request = sendHostTrust(*api, hostId, fingerprint);
        answer = co_await std::move(request);
    } catch (const APIError& error) {
        // Both status and code must match to get a specific outcome; a 409 with another code ends
        // as failed with the error's own text.
        if (error.status == 409 && error.code == QLatin1String(kFingerprintMismatch))
            co_return ConfirmOutcome{Kind::keyChanged, {}, {}};
        if (error.status == 409 && error.code == QLatin1String(kHostHasNoX25519KeyYet))
            co_return ConfirmOutcome{Kind::hostHasNoKey, {}, {}};
        co_return ConfirmOutcome{Kind::failed, {}, error.displayText()};
    } catch (const std::exception& error) {
        co_return ConfirmOutcome{Kind::failed, {}, describe(error)};
    }
    if (!self)
        throw Cancelled();
    // Only an answer that says the confirmation was recorded, for this key, pins the host.
    TrustHostResponse recorded;
    try {
        recorded = Wire::decodeStrict<TrustHostResponse>(answer);
    } catch (const std::exception&) {
        co_return ConfirmOutcome{Kind::failed, {}, QLatin1String(kUnreadableAnswer)};
    }
    // The fingerprint in the answer is optional: when absent, ok alone decides. A differing one is
    // reported first, even if ok is false too.
    if (recorded.fingerprint && recorded.fingerprint->toLower() != fingerprint)
        co_return ConfirmOutcome{Kind::failed, {}, QLatin1String(kRecordedDifferently)};
    if (!recorded.ok)
        co_return ConfirmOutcome{Kind::failed, {}, QLatin1String(kNotRecorded)};
    // An empty function means nobody needs asking. No await lies between this check and the write
    // below, so the coroutine can't be suspended between the two.
    if (stillWanted && !stillWanted())
        co_return ConfirmOutcome{Kind::failed, {}, QLatin1String(kDeclined)};
    self->m_pins.record(hostId, fingerprint, PinnedHost::Origin::thisMac);
    co_return ConfirmOutcome{Kind::pinned, fingerprint, {}};
}

}  // namespace varnu
