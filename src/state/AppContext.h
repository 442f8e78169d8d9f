#pragma once

class QSettings;

namespace varnu {

class APIClient;
class AppModel;
class Clock;
class NavigationFeed;
class NewsModel;
class ReduceMotion;
class SessionStore;
class StoreTeardown;
class TranscriptSharesModel;
class UploadStore;

// The long-lived objects the features are built with, handed down from the composition
// root in place of globals. More join as their subsystems arrive.
struct AppContext {
    AppModel& model;
    QSettings& settings;  // the one store of user defaults (see platform/UserDefaults.h)
    Clock& clock;
    APIClient& api;
    SessionStore& sessions;                   // the live terminal sessions by workspace
    NavigationFeed& navigation;               // what the sidebar, tab bar and dashboard read
    StoreTeardown& teardown;                  // empties the stores (an organisation switch)
    ReduceMotion& motion;                     // the app's reduce-motion switch
    UploadStore* uploads;                     // the upload queues of the open workspace tabs
    NewsModel* news;                          // the one store of news posts and broadcasts
    TranscriptSharesModel* shares = nullptr;  // the conversation shares given and received
};

}  // namespace varnu
