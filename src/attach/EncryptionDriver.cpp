#include "attach/EncryptionDriver.h"

namespace varnu {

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
    m_encrypted = target.e2eEnabled;
    if (m_encrypted)
        // No channel can be opened here, and an encrypted workspace is never attached in
        // the clear.
        co_return Preflight{Readiness::blocked, E2EBlock::of(E2EBlock::Kind::channelUnusable)};
    co_return Preflight{};
}

QCoro::Task<EncryptionDriver::Disposition> PassThroughDriver::consume(QString) {
    co_return Disposition::passThrough;
}

bool PassThroughDriver::sendInput(const QString&) {
    // An encrypted workspace never sends its input in the clear; the text is dropped.
    return m_encrypted;
}

}  // namespace varnu
