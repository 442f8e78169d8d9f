#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <functional>

#include "wire/WireAgentHosts.h"

namespace varnu {

class Clock;
class HostsModel;

// What the parts of a host's page are built from: the store, the host as last listed, the
// moment the page is built at, and the page's own doings (starting a store action, opening a
// sheet).
struct HostPageContext {
    HostsModel& model;
    const AgentHost& host;
    Clock& clock;
    QDateTime now;
    // Starts a store action; nobody waits for it.
    std::function<void(QCoro::Task<>)> run;
    std::function<void()> rename;
    std::function<void()> editRoots;
    std::function<void()> addSomeone;
};

}  // namespace varnu
