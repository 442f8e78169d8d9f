#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "wire/WireDevices.h"
#include "wire/WireMe.h"
#include "wire/WireProfile.h"

namespace varnu {

class APIClient;

// The control-plane calls of the personal settings, and nothing else. `live` wraps the wire
// calls; tests play the control plane. Failures are thrown (APIError, or anything else). A
// task a call hands out refers to nothing of the function that made it.
struct SettingsCalls {
    std::function<QCoro::Task<CursorApiKeyStatus>()> cursorKey;
    std::function<QCoro::Task<>(QString key)> setCursorKey;
    std::function<QCoro::Task<>()> clearCursorKey;
    std::function<QCoro::Task<>(UpdateMeRequest)> updateMe;
    std::function<QCoro::Task<>(CompleteProfileRequest)> completeProfile;
    std::function<QCoro::Task<>(ChangePasswordRequest)> changePassword;
    std::function<QCoro::Task<DevicePubkeysResponse>(bool includeRevoked)> devices;
    std::function<QCoro::Task<>(QString keyId)> revokeDevice;
    std::function<QCoro::Task<>()> revokeOtherSessions;
    std::function<QCoro::Task<>()> deleteMe;
    // Signs this computer out (after the account is deleted).
    std::function<QCoro::Task<>()> signOut;

    // The calls over the app's client, which must outlive them.
    static SettingsCalls live(APIClient& api);
};

}  // namespace varnu
