#include "wire/SystemReachability.h"

#include <QNetworkInformation>

namespace varnu {

SystemReachability::SystemReachability(QObject* parent) : Reachability(parent) {
    m_loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!m_loaded)
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { Q_EMIT onlineChanged(isOnline()); });
}

bool SystemReachability::isOnline() const {
    if (!m_loaded || !QNetworkInformation::instance())
        return true;
    return QNetworkInformation::instance()->reachability() !=
           QNetworkInformation::Reachability::Disconnected;
}

}  // namespace varnu
