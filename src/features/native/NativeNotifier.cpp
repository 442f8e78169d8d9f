/*
 * Decides whether a workspace's notification reaches the desktop, and maps workspace ids to
 * notification keys and back when a click comes in. The mute and offer flags are read from the
 * settings at construction, but consent stays unknown until refreshConsent runs with a connected
 * server, so nothing is posted before then. Setters store the choice first and emit changed only
 * when the cached value differs.
 */
#include "features/native/NativeNotifier.h"

#include <QSettings>

#include "platform/DesktopNotifications.h"
#include "platform/UserDefaults.h"

namespace varnu {

namespace {
const QString kPrefix = QStringLiteral("varnu.workspace.");
const QString kCategory = QStringLiteral("varnu.workspace");
}  // namespace

QString NativeNotifier::keyOf(const QString& workspaceId) {
    return kPrefix + workspaceId;
}

QString NativeNotifier::workspaceOf(const QString& key) {
    if (!key.startsWith(kPrefix))
        return {};
    return key.mid(kPrefix.size());
}

NativeNotifier::NativeNotifier(QSettings& settings, DesktopNotifications* server, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server) {
    m_didOffer = UserDefaults::notificationsOffered.read(settings);
    m_muted = UserDefaults::notificationsMuted.read(settings);
}

bool NativeNotifier::isAvailable() const {
    return m_server && m_server->isConnected();
}

QString NativeNotifier::unavailableReason() const {
    if (isAvailable())
        return {};
    return QStringLiteral(
        "Notifications need the desktop's session bus, and this session has none.");
}

void NativeNotifier::setMuted(bool muted) {
    UserDefaults::notificationsMuted.write(m_settings, muted);
    if (muted == m_muted)
        return;
    m_muted = muted;
    Q_EMIT changed();
}

void NativeNotifier::markOffered() {
    UserDefaults::notificationsOffered.write(m_settings, true);
    if (m_didOffer)
        return;
    m_didOffer = true;
    Q_EMIT changed();
}

void NativeNotifier::setAllowed(bool allowed) {
    // An answer also counts as having been offered. With no server connected the choice is still
    // stored, but m_consent keeps its old value until a later refreshConsent finds one.
    markOffered();
    UserDefaults::notificationsAllowed.write(m_settings, allowed);
    refreshConsent();
}

void NativeNotifier::refreshConsent() {
    if (!isAvailable())
        return;
    // A missing answer is kept apart from a refusal: nothing stored gives notAsked, a stored false
    // gives denied.
    const std::optional<bool> allowed = UserDefaults::notificationsAllowed.stored(m_settings);
    setConsent(!allowed ? Consent::notAsked : (*allowed ? Consent::granted : Consent::denied));
}

void NativeNotifier::setConsent(Consent consent) {
    if (consent == m_consent)
        return;
    m_consent = consent;
    Q_EMIT changed();
}

void NativeNotifier::attach(std::function<void(const QString&)> onOpen,
                            std::function<bool(const QString&)> shouldSuppress) {
    m_shouldSuppress = std::move(shouldSuppress);
    if (!m_server)
        return;
    // Each call adds another connection, so attaching twice would run both openers on one click.
    connect(m_server, &DesktopNotifications::activated, this,
            [open = std::move(onOpen)](const QString& key) {
                // A key without the prefix, or the bare prefix alone, gives an empty id and is
                // ignored.
                const QString id = workspaceOf(key);
                if (!id.isEmpty() && open)
                    open(id);
            });
}

void NativeNotifier::announce(const AttentionItem& item) {
    if (!isAvailable() || m_consent != Consent::granted || m_muted)
        return;
    // The desktop shows whatever arrives: the workspace on screen in the active window is
    // held back here instead.
    if (m_shouldSuppress && m_shouldSuppress(item.id))
        return;
    m_server->post(keyOf(item.id), item.alertTitle(), item.alertBody(), kCategory);
}

void NativeNotifier::retract(const QStringList& workspaceIds) {
    if (!isAvailable() || workspaceIds.isEmpty())
        return;
    QStringList keys;
    // Three keys go per workspace: for id "w1", "varnu.workspace.w1" and the same with ".waiting"
    // and ".failed", although announce posts only under the first.
    for (const QString& id : workspaceIds)
        keys << keyOf(id) << keyOf(id) + QStringLiteral(".waiting")
             << keyOf(id) + QStringLiteral(".failed");
    m_server->withdraw(keys);
}

void NativeNotifier::retractAll() {
    if (!isAvailable())
        return;
    m_server->withdraw(m_server->shown());
}

}  // namespace varnu
