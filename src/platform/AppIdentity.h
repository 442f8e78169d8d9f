#pragma once

namespace varnu {

// The application's identifier: names the secret-store service, the log categories, the
// single-instance socket and the desktop entry. A fixed text, never read from the system.
inline constexpr const char kBundleId[] = "app.varnu.desktop";
inline constexpr const char kAppName[] = "Varnu";

}  // namespace varnu
