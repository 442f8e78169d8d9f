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
    if (m_loaded)
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this] { Q_EMIT onlineChanged(isOnline()); });
    // Said from the event loop: a load asked for by isOnline() resumes no request inside
    // whoever asked.
    QMetaObject::invokeMethod(this, &SystemReachability::ready, Qt::QueuedConnection);
}

void SystemReachability::prepare() {
    if (m_tried || m_preparing)
        return;
    m_preparing = true;
    QMetaObject::invokeMethod(this, &SystemReachability::load, Qt::QueuedConnection);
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
