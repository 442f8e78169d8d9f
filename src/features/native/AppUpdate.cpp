/*
 * Compares the published build number with the running one and keeps the result as a state that
 * changed() announces. start() launches a loop that runs checkNow, sleeps and repeats; other
 * callers may run checkNow on their own. The coroutines can outlive the object, so they hold a
 * QPointer and test it after a wait before touching a member.
 */
#include "features/native/AppUpdate.h"

#include <QPointer>

#include "platform/Clock.h"
#include "wire/Endpoints.h"
#include "wire/WireUpdate.h"

#ifndef VARNU_BUILD
#define VARNU_BUILD ""
#endif
#ifndef VARNU_VERSION
#define VARNU_VERSION ""
#endif

namespace varnu {

AppUpdate::AppUpdate(Fetch fetch, Clock& clock, qint64 runningBuild, QString runningShortVersion,
                     QObject* parent)
    : QObject(parent),
      m_fetch(std::move(fetch)),
      m_clock(clock),
      m_runningBuild(runningBuild),
      m_runningShortVersion(std::move(runningShortVersion)) {}

AppUpdate::~AppUpdate() {
    m_loop.cancel();
}

qint64 AppUpdate::compiledBuild() {
    return parseBuildNumber(QByteArrayView(VARNU_BUILD), false).value_or(0);
}

QString AppUpdate::compiledShortVersion() {
    const QString version = QStringLiteral(VARNU_VERSION);
    return version.isEmpty() ? QStringLiteral("?") : version;
}

QUrl AppUpdate::downloadURL() {
    return Endpoints::appDownload();
}

std::optional<qint64> AppUpdate::offeredBuild() const {
    // The refusal is tied to one number: with 13 turned down, 13 stays hidden but 14 is offered.
    if (m_state.kind != AppUpdateState::Kind::available || m_dismissedBuild == m_state.build)
        return std::nullopt;
    return m_state.build;
}

void AppUpdate::start() {
    if (m_started)
        return;
    m_started = true;
    detach(loop(), "update check");
}

QCoro::Task<> AppUpdate::loop() {
    QPointer<AppUpdate> self(this);
    const Generation::Ticket ticket = m_loop.begin();
    Clock* clock = &m_clock;
    // Also tested after the sleep, since the object may be gone by then; `self` comes first
    // because m_loop is a member.
    while (self && self->m_loop.isCurrent(ticket)) {
        QCoro::Task<bool> pass = checkNow();
        co_await std::move(pass);
        if (!self || !self->m_loop.isCurrent(ticket))
            co_return;
        // The next pass follows the end of this one, so a slow answer shifts the rest.
        QCoro::Task<> pause = clock->sleep(kInterval);
        co_await std::move(pause);
    }
}

QCoro::Task<bool> AppUpdate::checkNow() {
    QPointer<AppUpdate> self(this);
    QCoro::Task<std::optional<qint64>> fetched = m_fetch();
    const std::optional<qint64> latest = co_await std::move(fetched);
    if (!self || !latest)
        co_return false;
    // With build 12 running, an answer of 13 gives available(13), while 12 or 11 gives
    // current(12).
    setState(*latest > m_runningBuild ? AppUpdateState::available(*latest)
                                      : AppUpdateState::current(m_runningBuild));
    co_return true;
}

void AppUpdate::dismiss() {
    if (m_state.kind != AppUpdateState::Kind::available || m_dismissedBuild == m_state.build)
        return;
    m_dismissedBuild = m_state.build;
    Q_EMIT changed();
}

void AppUpdate::setState(const AppUpdateState& state) {
    // Repeated passes with the same result stay silent, so listeners hear real changes.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

}  // namespace varnu
