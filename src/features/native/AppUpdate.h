#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/Cancellation.h"

namespace varnu {

class Clock;

// What the last successful update check found.
struct AppUpdateState {
    enum class Kind { unknown, current, available };
    Kind kind = Kind::unknown;
    // current: the running build; available: the newer build on offer.
    qint64 build = 0;
    // The offer's short version; the check never learns one.
    std::optional<QString> shortVersion;

    static AppUpdateState current(qint64 running) { return {Kind::current, running, {}}; }
    static AppUpdateState available(qint64 build) { return {Kind::available, build, {}}; }
    bool operator==(const AppUpdateState&) const = default;
};

// Whether a newer build of the app is published. It reads the newest build's number from
// the download host at once and every six hours after a pass ends, and on demand
// (`checkNow`). A failed pass changes nothing and says nothing. Installing is the person's:
// the app never downloads or runs anything.
class AppUpdate final : public QObject {
    Q_OBJECT
public:
    // Answers the newest published build's number, or nullopt on any failure.
    using Fetch = std::function<QCoro::Task<std::optional<qint64>>()>;
    static constexpr std::chrono::hours kInterval{6};

    AppUpdate(Fetch fetch, Clock& clock, qint64 runningBuild, QString runningShortVersion,
              QObject* parent = nullptr);
    ~AppUpdate() override;

    // Starts the check loop; later calls do nothing.
    void start();
    // One pass: fetch, then compare with the running build. Overlapping passes are allowed;
    // the one that finishes last decides. Answers whether the host told a number: a failed
    // pass leaves the last state, which then says nothing about this pass.
    QCoro::Task<bool> checkNow();
    // Turns the offer on screen down until a different build is offered.
    void dismiss();

    const AppUpdateState& state() const { return m_state; }
    std::optional<qint64> dismissedBuild() const { return m_dismissedBuild; }
    qint64 runningBuild() const { return m_runningBuild; }
    const QString& runningShortVersion() const { return m_runningShortVersion; }
    // The build the update band offers: available and not turned down.
    std::optional<qint64> offeredBuild() const;
    static QUrl downloadURL();

    // This build's number ("+12" style text compiled in; 0 when it is not a number) and
    // its short version ("?" when none).
    static qint64 compiledBuild();
    static QString compiledShortVersion();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loop();
    void setState(const AppUpdateState& state);

    Fetch m_fetch;
    Clock& m_clock;
    const qint64 m_runningBuild;
    const QString m_runningShortVersion;
    AppUpdateState m_state;
    std::optional<qint64> m_dismissedBuild;
    bool m_started = false;
    Generation m_loop;
};

}  // namespace varnu
