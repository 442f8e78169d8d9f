#include "attach/TranscriptShareCopy.h"

namespace varnu {

const QSet<QString>& TranscriptShareCopy::vocabulary() {
    static const QSet<QString> kReasons{QStringLiteral("pending"),
                                        QStringLiteral("suspended"),
                                        QStringLiteral("revoked"),
                                        QStringLiteral("ended"),
                                        QStringLiteral("unknown"),
                                        QStringLiteral("session_not_live"),
                                        QStringLiteral("agent_too_old"),
                                        QStringLiteral("e2e_device_required"),
                                        QStringLiteral("agent_unreachable"),
                                        QStringLiteral("host_key_mismatch"),
                                        QStringLiteral("host_key_unverifiable")};
    return kReasons;
}

QString TranscriptShareCopy::blocked(const QString& reason,
                                     const std::optional<QString>& sharedBy) {
    const QString who = sharedBy && !sharedBy->isEmpty() ? *sharedBy : QStringLiteral("The owner");
    if (reason == u"host_key_mismatch")
        return QStringLiteral("This isn't the machine you were shown");
    if (reason == u"revoked")
        return QStringLiteral("This conversation isn't shared with you any more");
    if (reason == u"pending")
        return who + QStringLiteral(" hasn't finished sharing this conversation");
    if (reason == u"suspended")
        return QStringLiteral("Sharing is paused");
    if (reason == u"ended" || reason == u"session_not_live")
        return QStringLiteral("This session has ended");
    if (reason == u"agent_too_old")
        return QStringLiteral("The agent on this machine is too old to share conversations");
    if (reason == u"e2e_device_required")
        return QStringLiteral("This computer isn't set up for encrypted conversations yet");
    if (reason == u"agent_unreachable")
        return QStringLiteral("The agent isn't reachable right now");
    if (reason == u"host_key_unverifiable")
        return QStringLiteral("The machine's key couldn't be checked");
    return QStringLiteral("This conversation can't be shown right now");
}

}  // namespace varnu
