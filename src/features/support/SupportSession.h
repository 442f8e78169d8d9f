#pragma once

#include <qcoro/qcorotask.h>
#include <functional>

#include "state/AppPhase.h"
#include "wire/WireMe.h"

namespace varnu {

class AppModel;

// What the news and feedback models read of the signed-in state: the "me" answer, the
// phase, and the reload of both. The app hands over its model's; tests play them.
struct SupportSession {
    std::function<const MeResponse*()> me;
    std::function<AppPhase()> phase;
    std::function<QCoro::Task<>()> reload;

    // The app model's, which must outlive every copy.
    static SupportSession of(AppModel& model);

    // Ready or reconnecting: there is a session to show the pages with.
    bool hasSession() const;
    bool isLaunching() const;
    // The signed-in user's id; none while nobody is known.
    std::optional<QString> userId() const;
};

}  // namespace varnu
