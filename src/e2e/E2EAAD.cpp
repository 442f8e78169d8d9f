/*
 * Joins the fields into the text authenticated with a payload; sealing and opening must produce
 * identical bytes.
 */
#include "e2e/E2EAAD.h"

namespace varnu {

QString E2EAAD::clientToAgent(const QString& kidHex, const QString& workspaceId,
                              const QString& type, qint64 seq) {
    // Key id "ab", workspace "w1", kInput and 7 give "device:ab|workspace:w1|workspace.input|7".
    return QStringLiteral("device:") + kidHex + QStringLiteral("|workspace:") + workspaceId + u'|' +
           type + u'|' + QString::number(seq);
}

QString E2EAAD::agentToClient(const QString& workspaceId, const QString& kidHex,
                              const QString& type, qint64 seq) {
    return QStringLiteral("workspace:") + workspaceId + QStringLiteral("|device:") + kidHex + u'|' +
           type + u'|' + QString::number(seq);
}

}  // namespace varnu
