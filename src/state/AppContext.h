#pragma once

class QSettings;

namespace varnu {

class APIClient;
class AppModel;
class Clock;
class NavigationFeed;
class ReduceMotion;
class SessionStore;
class StoreTeardown;

// The long-lived objects the features are built with, handed down from the composition
// root in place of globals. The stores only the shell shows (the news, the conversation
// shares, the uploads) are not here: the shell scope hands them to the shell's parts.
struct AppContext {
    AppModel& model;
    QSettings& settings;  // the one store of user defaults (see platform/UserDefaults.h)
    Clock& clock;
    APIClient& api;
    SessionStore& sessions;      // the live terminal sessions by workspace
    NavigationFeed& navigation;  // what the sidebar, tab bar and dashboard read
    StoreTeardown& teardown;     // empties the stores (an organisation switch)
    ReduceMotion& motion;        // the app's reduce-motion switch
};

}  // namespace varnu
