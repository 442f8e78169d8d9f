#pragma once

class QSettings;

namespace varnu {

class AppModel;
class Clock;

// The long-lived objects the screens are built with, handed down from the application
// object in place of globals. More join as their subsystems arrive.
struct AppContext {
    AppModel& model;
    QSettings& settings;  // the one store of user defaults
    Clock& clock;
};

}  // namespace varnu
