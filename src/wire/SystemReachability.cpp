#include "wire/SystemReachability.h"

#include <QNetworkInformation>

namespace varnu {

SystemReachability::SystemReachability(QObject* parent) : Reachability(parent) {}

void SystemReachability::load() {
    if (m_tried)
        return;
    m_tried = true;
    m_loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!m_loaded)
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { Q_EMIT onlineChanged(isOnline()); });
}

bool SystemReachability::isOnline() const {
    // Asked before load(): the answer is the backend's all the same.
    const_cast<SystemReachability*>(this)->load();
    if (!m_loaded || !QNetworkInformation::instance())
        return true;
    return QNetworkInformation::instance()->reachability() !=
           QNetworkInformation::Reachability::Disconnected;
}

}  // namespace varnu
