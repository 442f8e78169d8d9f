#pragma once

#include <QByteArray>
#include <QString>

namespace varnu {

// The additional authenticated data that binds a sealed payload to its device, workspace,
// purpose and sequence number. The two directions order the device and workspace parts
// differently, so a payload sealed for one direction never opens as the other.
class E2EAAD {
public:
    // AAD types, each bound to one direction and one frame.
    static constexpr char kInput[] = "workspace.input";
    static constexpr char kUploadBegin[] = "workspace.upload.begin";
    static constexpr char kUploadChunk[] = "workspace.upload.chunk";
    static constexpr char kOutputChunk[] = "workspace.output.chunk";
    static constexpr char kUploadAck[] = "workspace.upload.ack";
    static constexpr char kOutputSnapshot[] = "workspace.output.snapshot";
    static constexpr char kTranscriptPage[] = "workspace.transcript.page";
    static constexpr char kTranscriptEvents[] = "workspace.transcript.events";

    // Client to agent: "device:<kidHex>|workspace:<id>|<type>|<seq>".
    static QString clientToAgent(const QString& kidHex, const QString& workspaceId,
                                 const QString& type, qint64 seq);
    // Agent to client: "workspace:<id>|device:<kidHex>|<type>|<seq>".
    static QString agentToClient(const QString& workspaceId, const QString& kidHex,
                                 const QString& type, qint64 seq);
    // The UTF-8 bytes of the text, nothing added.
    static QByteArray bytes(const QString& text) { return text.toUtf8(); }
};

}  // namespace varnu
