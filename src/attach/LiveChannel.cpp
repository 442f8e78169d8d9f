/*
 * Runs one live connection for its owner: it gets a token, opens the socket, feeds what arrives to
 * the owner's handlers in order, and times reconnects, heartbeats and terminal resizes. Each
 * delayed job is a coroutine that holds the channel by QPointer and checks, after waiting, that
 * the channel still exists; most also check a ticket, which a cancel or a newer start makes stale.
 * After a close, the owner decides what follows, usually through backoff(), and connects again
 * when reconnectDue is called.
 */
#include "attach/LiveChannel.h"

#include <algorithm>
#include <utility>

#include "attach/AttachAuth.h"
#include "attach/ReconnectPolicy.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Clock.h"
#include "platform/TurnBudget.h"

namespace varnu {

LiveChannel::LiveChannel(AttachAuth& auth, Clock& clock, Ping ping, QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_clock(clock),
      m_ping(std::move(ping)),
      m_socket(clock),
      m_heartbeat(clock, [this](int seq) {
          if (m_ping)
              m_socket.send(m_ping(seq));
      }) {
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setInterval(0);
    connect(&m_pumpTimer, &QTimer::timeout, this,
            [this] { detach(runPump(this), "live channel receive"); });
    connect(&m_socket, &AttachSocket::changed, this, &LiveChannel::changed);
    // Messages and the close go through the same inbox, so a close is handled after the messages
    // that came before it.
    connect(&m_socket, &AttachSocket::received, this,
            [this](Generation::Ticket ticket, const QByteArray& text) {
                receive({ticket, false, text, 0, std::nullopt});
            });
    connect(&m_socket, &AttachSocket::closed, this,
            [this](Generation::Ticket ticket, int code, const std::optional<QString>& reason) {
                receive({ticket, true, {}, code, reason});
            });
}

LiveChannel::~LiveChannel() {
    // Its owner is going: nobody is told anything more.
    m_handlers = {};
    // closeSocket() ends in updateReading(), which asks the waitingElsewhere handler, and socket
    // changes are relayed as changed(). Both are silenced first so that neither reaches an owner
    // being torn down.
    blockSignals(true);
    closeSocket();
}

// Connecting and closing.

void LiveChannel::connectTo(const QUrl& url, bool forceRefresh) {
    detach(runConnect(this, m_connect.begin(), url, forceRefresh), "live channel connect");
}

QCoro::Task<> LiveChannel::runConnect(QPointer<LiveChannel> self, Generation::Ticket ticket,
                                      QUrl url, bool forceRefresh) {
    if (!self)
        co_return;
    // Taken before the first wait, since self may be null once the coroutine resumes.
    AttachAuth* auth = &self->m_auth;
    if (forceRefresh) {
        auto refreshing = auth->forceRefresh();
        co_await refreshing;
    } else {
        auto refreshing = auth->refreshIfNeeded();
        co_await refreshing;
    }
    // The connect belongs to the channel: a refresh that finishes after a close or a newer
    // connect never opens a socket nobody owns.
    if (!self || !self->m_connect.isCurrent(ticket))
        co_return;
    const std::optional<QString> token = auth->currentAccessToken();
    // Without a token the attempt ends here; no retry is scheduled, and the owner hears signedOut
    // instead of opened.
    if (!token || token->isEmpty()) {
        if (self->m_handlers.signedOut)
            self->m_handlers.signedOut();
        co_return;
    }
    self->m_socket.open(url, *token);
    if (self->m_handlers.opened)
        self->m_handlers.opened();
    // The opened handler may have destroyed the channel or closed the socket, so both are checked
    // again.
    if (!self || !self->m_socket.isOpen())
        co_return;
    // The size is 0 until the viewport reports one; a known size is sent again on each new
    // connection.
    if (self->m_cols > 0 && self->m_rows > 0)
        self->send(ClientFrame::resize(self->m_cols, self->m_rows));
    self->startHeartbeat();
    Q_EMIT self->changed();
}

void LiveChannel::closeSocket() {
    m_reconnect.cancel();
    m_connect.cancel();
    m_heartbeat.stop();
    m_inbox.clear();
    m_inboxBytes = 0;
    // An active timer means a pump is due but none is suspended, so nobody else would clear
    // m_pumping, and receive() would never start a pump again. With the timer idle and the flag
    // set, a pump is inside a handler or waiting for one; it finds the inbox empty afterwards and
    // clears the flag itself.
    if (m_pumpTimer.isActive()) {
        m_pumpTimer.stop();
        m_pumping = false;
    }
    m_socket.close();
    updateReading();
}

// Receiving: every item goes through one ordered pump, so a message whose handling waits is
// never overtaken by the ones behind it. The pump runs on the turn after a message arrives
// (the socket has let go of it by then) and yields to the event loop once the turn's budget
// is spent; while too much waits, the socket stops reading.

void LiveChannel::receive(Inbound item) {
    // The size is read before the move below takes the text away.
    m_inboxBytes += item.text.size();
    m_inbox.push_back(std::move(item));
    // The flag is tested and not the timer, because the timer is idle while a pump waits for a
    // handler. A second pump started then would overtake the waiting message.
    if (!m_pumping) {
        m_pumping = true;
        m_pumpTimer.start();
    }
    updateReading();
}

// Bytes the owner has taken but not finished with count too, so a slow consumer behind the
// handlers also holds the sender back.
qint64 LiveChannel::backlog() const {
    return m_inboxBytes + (m_handlers.waitingElsewhere ? m_handlers.waitingElsewhere() : 0);
}

void LiveChannel::updateReading() {
    m_socket.setReadingPaused(backlog() > kReadBacklog);
}

QCoro::Task<> LiveChannel::runPump(QPointer<LiveChannel> self) {
    // The turn's budget is shared with the terminal's parser: what receiving spends, parsing
    // cannot.
    std::optional<TurnBudget::Slice> slice(std::in_place);
    while (self && !self->m_inbox.empty()) {
        // Tested before an item is taken out, so stopping here loses nothing and keeps the order.
        if (slice->exhausted()) {
            self->m_pumpTimer.start();  // the rest on a later turn; still pumping
            self->updateReading();
            co_return;
        }
        Inbound item = std::move(self->m_inbox.front());
        self->m_inbox.pop_front();
        // Counted out before the handler runs: a handler that calls closeSocket() sets the total
        // to 0, and subtracting afterwards would make it negative.
        self->m_inboxBytes -= item.text.size();
        if (!self->m_socket.isCurrent(item.ticket))
            continue;  // a replaced or closed socket says nothing
        if (item.isClose) {
            // The socket is over: let it go now; the next try opens a new one.
            self->m_socket.release();
            self->m_heartbeat.stop();
            if (self->m_handlers.closed)
                self->m_handlers.closed(item.closeCode, item.closeReason);
            continue;
        }
        if (!self->m_handlers.received)
            continue;
        // The handler returns a task only when the message has to wait for something; otherwise
        // the loop goes on within the same turn. It may also destroy the channel, which the loop
        // condition checks.
        std::optional<QCoro::Task<>> waiting = self->m_handlers.received(item.text);
        if (!waiting)
            continue;
        slice.reset();  // waiting is not work of this turn
        co_await std::move(*waiting);
        slice.emplace();
    }
    if (self) {
        // There is no wait between finding the inbox empty and clearing the flag, so no message
        // can slip in unpumped.
        self->m_pumping = false;
        self->updateReading();
    }
}

QCoro::Task<std::optional<ServerFrame>> LiveChannel::throughDriver(QPointer<LiveChannel> self,
                                                                   EncryptionDriver* driver,
                                                                   QByteArray bytes) {
    if (!self)
        co_return std::nullopt;
    // The ticket is taken before the wait, so that a connection opened meanwhile is not mistaken
    // for the one that delivered these bytes.
    const Generation::Ticket ticket = self->ticket();
    auto consuming = driver->consume(bytes);
    const EncryptionDriver::Disposition disposition = co_await consuming;
    // A connection replaced while the driver worked says nothing more.
    if (!self || !self->isCurrent(ticket) || disposition == EncryptionDriver::Disposition::consumed)
        co_return std::nullopt;
    const std::optional<RawServerFrame> raw = RawServerFrame::decode(bytes);
    if (!raw)
        co_return std::nullopt;  // not a frame of ours: dropped without a word
    co_return ServerFrame(*raw);
}

// Reconnecting.

void LiveChannel::setAttempt(int attempt) {
    // The exchange stores the new value and yields the old one, so changed() goes out only on a
    // real change.
    if (std::exchange(m_attempt, attempt) != attempt)
        Q_EMIT changed();
}

void LiveChannel::setReconnectDelay(int ms) {
    if (std::exchange(m_reconnectDelayMs, ms) != ms)
        Q_EMIT changed();
}

void LiveChannel::scheduleReconnect(int delayMs) {
    // A later schedule or closeSocket() makes this ticket stale, so an outdated timer wakes up and
    // does nothing.
    detach(runReconnect(this, m_reconnect.begin(), delayMs), "live channel reconnect");
}

// Plans the next try after the longer of the policy's delay and the caller's minimum: 1000 from
// the policy with a minimum of 5000 waits 5000 ms. When the policy gives up, the result is none,
// nothing is scheduled, and the attempt and delay keep their values.
std::optional<int> LiveChannel::backoff(int minimumDelayMs) {
    const ReconnectPolicy::Decision next = ReconnectPolicy::next(m_attempt);
    if (next.kind == ReconnectPolicy::Decision::Kind::giveUp)
        return std::nullopt;
    const int delay = std::max(next.delayMs, minimumDelayMs);
    setAttempt(next.attempt);
    setReconnectDelay(delay);
    scheduleReconnect(delay);
    return delay;
}

QCoro::Task<> LiveChannel::runReconnect(QPointer<LiveChannel> self, Generation::Ticket ticket,
                                        int delayMs) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(std::chrono::milliseconds(delayMs));
    co_await sleeping;
    if (!self || !self->m_reconnect.isCurrent(ticket))
        co_return;
    // Only the owner is told; opening the new connection is up to its handler.
    if (self->m_handlers.reconnectDue)
        self->m_handlers.reconnectDue();
}

// Heartbeat and visibility.

void LiveChannel::startHeartbeat() {
    if (m_ping)
        m_heartbeat.start();
}

void LiveChannel::setHealth(Health health) {
    if (std::exchange(m_health, health) != health)
        Q_EMIT changed();
}

void LiveChannel::resumeHeartbeat(bool pingWhenRunning) {
    // Without a ready handler the channel counts as not ready, and the heartbeat is not resumed.
    const bool ready = m_handlers.ready && m_handlers.ready();
    if (!m_socket.isOpen() || !ready)
        return;
    if (!m_heartbeat.running()) {
        // What was known before the pause no longer holds, so health starts over as unknown.
        setHealth(Health::unknown);
        startHeartbeat();
        return;
    }
    if (pingWhenRunning)
        m_heartbeat.pingNow();
}

void LiveChannel::pauseHeartbeat() {
    m_heartbeat.stop();
    // A channel that is not ready keeps its health value; only the heartbeat stops.
    if (m_handlers.ready && m_handlers.ready())
        setHealth(Health::paused);
}

void LiveChannel::applyVisibilityRule() {
    if (m_appVisible && m_paneOnScreen)
        resumeHeartbeat();
    else
        pauseHeartbeat();
}

bool LiveChannel::setAppVisible(bool visible) {
    // Records the state and tells whether it changed, without applying the rule;
    // appVisibilityChanged() does both.
    return std::exchange(m_appVisible, visible) != visible;
}

void LiveChannel::appVisibilityChanged(bool visible) {
    if (setAppVisible(visible))
        applyVisibilityRule();
}

void LiveChannel::paneCameOnScreen() {
    // Cancelling the pending check means a pane that leaves and returns within the debounce never
    // pauses the heartbeat.
    m_offScreen.cancel();
    m_paneOnScreen = true;
    applyVisibilityRule();
}

void LiveChannel::paneWentOffScreen() {
    detach(runOffScreenCheck(this, m_offScreen.begin()), "live channel off-screen check");
}

void LiveChannel::resetPane() {
    // Puts the pane back to on screen without touching the heartbeat, unlike paneCameOnScreen().
    m_offScreen.cancel();
    m_paneOnScreen = true;
}

QCoro::Task<> LiveChannel::runOffScreenCheck(QPointer<LiveChannel> self,
                                             Generation::Ticket ticket) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(kOffScreenDebounce);
    co_await sleeping;
    if (!self || !self->m_offScreen.isCurrent(ticket))
        co_return;
    self->m_paneOnScreen = false;
    self->applyVisibilityRule();
}

// The terminal's size.

void LiveChannel::viewportChanged(int cols, int rows) {
    // An empty viewport is ignored, so the last usable size stays in force.
    if (cols <= 0 || rows <= 0)
        return;
    if (cols == m_cols && rows == m_rows)
        return;
    m_cols = cols;
    m_rows = rows;
    send(ClientFrame::resize(cols, rows));
}

// After this, the next viewport report is sent even if its size is the same as before, and a
// connect sends no resize until one arrives.
void LiveChannel::forgetSize() {
    m_cols = 0;
    m_rows = 0;
}

// Makes the far side see a size change: at 80x24 it sends 79x24, and after kJiggleRestore 80x24
// again. At least two columns are needed so that the narrowed width is not 0.
void LiveChannel::jiggle(int minRows) {
    if (m_cols < 2 || m_rows < minRows)
        return;
    send(ClientFrame::resize(m_cols - 1, m_rows));
    detach(runJiggle(this, kJiggleRestore, true, minRows), "live channel jiggle restore");
}

void LiveChannel::jiggleOnce(int minRows) {
    // The flag is set before the delay, so later calls do nothing even if jiggle() then finds the
    // terminal too small.
    if (std::exchange(m_didJiggle, true))
        return;
    detach(runJiggle(this, kJiggleDelay, false, minRows), "live channel jiggle");
}

QCoro::Task<> LiveChannel::runJiggle(QPointer<LiveChannel> self, std::chrono::milliseconds delay,
                                     bool restore, int minRows) {
    Clock* clock = &self->m_clock;
    auto sleeping = clock->sleep(delay);
    co_await sleeping;
    if (!self)
        co_return;
    // The size is read after the delay, so a resize made in the meantime is not undone.
    if (restore)
        self->send(ClientFrame::resize(self->m_cols, self->m_rows));
    else
        self->jiggle(minRows);
}

}  // namespace varnu
