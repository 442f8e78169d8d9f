#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace varnu {

// A holder of an encrypted channel as the registry below sees it (E2EAttachDriver).
class E2EChannelPeer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A sibling of the same workspace detached: say hello again.
    virtual void peerDeviceDetached() = 0;
};

// The drivers of this process that hold an encrypted channel, by workspace. All of them
// speak for the one device key of this computer, so when one detaches from a workspace the
// agent counts the device as gone for its siblings too: they say hello again. Holds the
// drivers weakly; the composition root keeps one for the process and hands it to every
// driver it makes. Main thread only.
class E2EPeerChannels {
public:
    void registerDriver(E2EChannelPeer* driver, const QString& workspaceId);
    void forget(E2EChannelPeer* driver);
    // `driver`'s channel on the workspace ended: every other live driver there re-announces.
    void deviceDetached(const QString& workspaceId, E2EChannelPeer* except);

    // For tests: how many entries (live or not) a workspace has.
    int entries(const QString& workspaceId) const;
    bool knows(const QString& workspaceId) const { return m_byWorkspace.contains(workspaceId); }

private:
    QHash<QString, QHash<const void*, QPointer<E2EChannelPeer>>> m_byWorkspace;
};

}  // namespace varnu
