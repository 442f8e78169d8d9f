#include "attach/EncryptionDriver.h"

namespace varnu {

QString EncryptionDriver::Preflight::describe() const {
    switch (readiness) {
        case Readiness::ready:
            return QStringLiteral("ready");
        case Readiness::notEncrypted:
            return QStringLiteral("notEncrypted");
        case Readiness::blocked:
            return QStringLiteral("blocked(%1)").arg(block.code);
        case Readiness::awaitingTrust:
            return QStringLiteral("awaitingTrust");
    }
    return {};
}

QCoro::Task<EncryptionDriver::Preflight> PassThroughDriver::preflight(AttachTarget target) {
    m_encrypted = target.e2eEnabled;
    if (m_encrypted)
        co_return Preflight{
            Readiness::blocked,
            {QStringLiteral("e2e_unavailable"), QStringLiteral("Encryption isn't available"),
             QStringLiteral("This workspace is end-to-end encrypted, and this "
                            "build can't open its channel yet.")}};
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
