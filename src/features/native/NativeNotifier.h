#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "features/native/AttentionItem.h"

class QSettings;

namespace varnu {

class DesktopNotifications;

// The app's one way to the desktop's notifications: one notification per workspace that
// needs the person, withdrawn when the need has passed, a click opening the workspace. The
// desktop asks no permission, so the person's consent is an app setting, next to the
// mute switch.
class NativeNotifier : public QObject {
    Q_OBJECT
public:
    enum class Consent { unknown, notAsked, granted, denied };

    // The notification of a workspace goes under "varnu.workspace." + its id.
    static QString keyOf(const QString& workspaceId);
    static QString workspaceOf(const QString& key);  // empty for a key of another kind

    // `server` may be null (no desktop session): then nothing is posted or withdrawn.
    NativeNotifier(QSettings& settings, DesktopNotifications* server, QObject* parent = nullptr);

    bool isAvailable() const;
    // Why notifications cannot work here, while unavailable.
    QString unavailableReason() const;
    Consent consent() const { return m_consent; }
    bool didOffer() const { return m_didOffer; }
    bool muted() const { return m_muted; }

    // The person's choices. Muting withdraws nothing already shown.
    void setMuted(bool muted);
    void markOffered();
    // The person answered the offer (or switched notifications in the settings).
    void setAllowed(bool allowed);
    // Reads the consent again from the settings.
    void refreshConsent();

    // Installs what a click does (`onOpen`, with the workspace id) and what is held back
    // (`shouldSuppress`: the workspace the person is looking at).
    void attach(std::function<void(const QString&)> onOpen,
                std::function<bool(const QString&)> shouldSuppress);

    // Posts (or replaces) the item's notification, when allowed, not muted and not held back.
    void announce(const AttentionItem& item);
    // Withdraws the workspaces' notifications, allowed or not.
    void retract(const QStringList& workspaceIds);
    // Withdraws every notification this app has shown.
    void retractAll();

Q_SIGNALS:
    void changed();

private:
    void setConsent(Consent consent);

    QSettings& m_settings;
    DesktopNotifications* m_server;
    Consent m_consent = Consent::unknown;
    bool m_didOffer = false;
    bool m_muted = false;
    std::function<bool(const QString&)> m_shouldSuppress;
};

}  // namespace varnu
