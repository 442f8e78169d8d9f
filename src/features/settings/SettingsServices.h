#pragma once

#include "features/encryption/E2EEncryptionCalls.h"

namespace varnu {

class AuthService;
class E2EDeviceRegistry;
class HostTrustStore;
class VarnuNative;

// What the settings panes use beyond the app context: this computer's device key, the hosts'
// pinned keys and the encryption sections' calls (the security tab), the browser trips of
// single sign-on (the sign-in methods) and the desktop coordinator (the rows for opening at
// login, the tray icon and notifications). Each may be absent (a shell built by a test);
// the pane then leaves out what needs it.
struct SettingsServices {
    E2EDeviceRegistry* registry = nullptr;
    HostTrustStore* pins = nullptr;
    E2EEncryptionCalls encryption;
    AuthService* auth = nullptr;
    VarnuNative* native = nullptr;
};

}  // namespace varnu
