/*
 * Builds the table of settings calls over one API client. Each entry starts its request only when
 * invoked and hands back the task, leaving deadlines and the wording of failures to the caller.
 */
#include "features/settings/SettingsCalls.h"

#include "wire/APIClient.h"

namespace varnu {

SettingsCalls SettingsCalls::live(APIClient& api) {
    // The lambdas copy this pointer, so they stay usable after this function returns, for as long
    // as the client lives.
    APIClient* client = &api;
    SettingsCalls calls;
    calls.cursorKey = [client] { return cursorApiKeyStatus(*client); };
    calls.setCursorKey = [client](QString key) { return setCursorApiKey(*client, std::move(key)); };
    calls.clearCursorKey = [client] { return clearCursorApiKey(*client); };
    calls.updateMe = [client](UpdateMeRequest request) {
        // Qualified because the plain name would find the SettingsCalls member of the same name
        // instead of the wire function.
        return varnu::updateMe(*client, std::move(request));
    };
    calls.completeProfile = [client](CompleteProfileRequest request) {
        return varnu::completeProfile(*client, std::move(request));
    };
    calls.changePassword = [client](ChangePasswordRequest request) {
        return varnu::changePassword(*client, std::move(request));
    };
    calls.devices = [client](bool includeRevoked) {
        return devicePubkeys(*client, includeRevoked);
    };
    calls.revokeDevice = [client](QString keyId) {
        return revokeDevicePubkey(*client, std::move(keyId));
    };
    calls.revokeOtherSessions = [client] { return client->revokeOtherSessions(); };
    calls.deleteMe = [client] { return varnu::deleteMe(*client); };
    calls.signOut = [client] { return client->logOut(); };
    return calls;
}

}  // namespace varnu
