#include "e2e/EncryptionDriver.h"

namespace varnu {

bool EncryptionDriver::reads(QByteArrayView type) {
    // The types E2ESession::dispatch handles; it passes everything else through.
    static constexpr QByteArrayView kRead[] = {
        "output", "session_key", "session_key_invalidated", "session_key_refused",
        "error",  "upload_ack"};
    for (const QByteArrayView read : kRead)
        if (type == read)
            return true;
    return false;
}

QString EncryptionDriver::Preflight::describe() const {
    switch (readiness) {
        case Readiness::ready:
            return QStringLiteral("ready");
        case Readiness::notEncrypted:
            return QStringLiteral("notEncrypted");
        case Readiness::blocked:
            return QStringLiteral("blocked(%1)").arg(block.title());
        case Readiness::awaitingTrust:
            return QStringLiteral("awaitingTrust");
    }
    return {};
}

QCoro::Task<EncryptionDriver::Preflight> PassThroughDriver::preflight(AttachTarget target) {
    using Verdict = SealedMemory::Verdict;
    const Verdict verdict = m_sealed            ? m_sealed->admit(target.id, target.e2eEnabled)
                            : target.e2eEnabled ? Verdict::sealed
                                                : Verdict::plain;
    // Anything but a plain verdict keeps typed input from going out in the clear.
    m_encrypted = verdict != Verdict::plain;
    switch (verdict) {
        case Verdict::plain:
            break;
        case Verdict::sealed:
            // No channel can be opened here, and an encrypted workspace is never attached in
            // the clear.
            co_return Preflight{Readiness::blocked, E2EBlock::of(E2EBlock::Kind::channelUnusable)};
        case Verdict::lost:
            co_return Preflight{Readiness::blocked, E2EBlock::of(E2EBlock::Kind::encryptionLost)};
        case Verdict::unknown:
            co_return Preflight{
                Readiness::blocked,
                E2EBlock::trustUnknown(QStringLiteral(
                    "The keyring didn't say whether this workspace was encrypted before"))};
    }
    co_return Preflight{};
}

QCoro::Task<EncryptionDriver::Disposition> PassThroughDriver::consume(QByteArray) {
    co_return Disposition::forward;
}

bool PassThroughDriver::sendInput(const QString&) {
    // An encrypted workspace never sends its input in the clear; the text is dropped.
    return m_encrypted;
}

}  // namespace varnu
