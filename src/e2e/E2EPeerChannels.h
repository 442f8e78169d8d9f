#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

namespace varnu {

class E2EAttachDriver;

// The drivers of this process that hold an encrypted channel, by workspace. All of them
// speak for the one device key of this computer, so when one detaches from a workspace the
// agent counts the device as gone for its siblings too: they say hello again. Holds the
// drivers weakly; the composition root keeps one for the process and hands it to every
// driver it makes. Main thread only.
class E2EPeerChannels {
public:
    void registerDriver(E2EAttachDriver* driver, const QString& workspaceId);
    void forget(E2EAttachDriver* driver);
    // `driver`'s channel on the workspace ended: every other live driver there re-announces.
    void deviceDetached(const QString& workspaceId, E2EAttachDriver* except);

    // For tests: how many entries (live or not) a workspace has.
    int entries(const QString& workspaceId) const;
    bool knows(const QString& workspaceId) const { return m_byWorkspace.contains(workspaceId); }

private:
    QHash<QString, QHash<const void*, QPointer<E2EAttachDriver>>> m_byWorkspace;
};

}  // namespace varnu
