#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "features/shell/OrganisationSwitcher.h"
#include "wire/WireAccount.h"

namespace varnu {

class APIClient;
class AppModel;
class Clock;

// The control-plane calls of the account tab, and nothing else: create, rename, leave and
// delete an organisation, and the switch between organisations (the sidebar's own: the
// choice posted, then the app model reloaded). `live` wraps the wire calls; tests play the
// control plane. Failures are thrown (APIError, or anything else), but the switch's, which
// it answers as a sentence. A task a call hands out refers to nothing of the function that
// made it.
struct OrganisationCalls {
    std::function<QCoro::Task<CreatedAccount>(QString name)> create;
    std::function<QCoro::Task<CreatedAccount>(QString accountId, QString name)> rename;
    std::function<QCoro::Task<>(QString accountId)> leave;
    std::function<QCoro::Task<>(QString accountId)> remove;
    OrganisationSwitcher::SwitchFn switchTo;

    // The calls over the app's client; the client, the model and the clock must outlive them.
    static OrganisationCalls live(APIClient& api, AppModel& app, Clock& clock);
};

// The control-plane calls of the activity tab: the audit trail a page at a time and the
// organisation's members (whose names the trail shows).
struct ActivityCalls {
    std::function<QCoro::Task<AuditResponse>(QString accountId, qint64 limit,
                                             std::optional<QDateTime> before)>
        audit;
    std::function<QCoro::Task<AccountMembersResponse>(QString accountId)> members;

    // The calls over the app's client, which must outlive them.
    static ActivityCalls live(APIClient& api);
};

}  // namespace varnu
