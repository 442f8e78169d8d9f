#pragma once

namespace varnu {

class AuthService;
class E2EDeviceRegistry;
class HostTrustService;
class HostTrustStore;
class VarnuNative;

// What the settings panes use beyond the app context: this computer's device key and the
// hosts' pinned keys (the security tab and its encryption sections), the browser trips of
// single sign-on (the sign-in methods) and the desktop coordinator (the rows for opening at
// login, the tray icon and notifications). Each may be absent (a shell built by a test);
// the pane then leaves out what needs it.
struct SettingsServices {
    E2EDeviceRegistry* registry = nullptr;
    HostTrustStore* pins = nullptr;
    HostTrustService* trust = nullptr;
    AuthService* auth = nullptr;
    VarnuNative* native = nullptr;
};

}  // namespace varnu
