/*
 * Keeps one live, read-only connection to a shared conversation going through preparation,
 * connection, watching and retries. open() stores the share and calls connectSocket(), whose
 * coroutine prepares the encrypted channel before LiveChannel opens the socket. Received frames
 * run from ingest(), through the encrypted session when there is one, to dispatch(), which updates
 * the block or feeds the conversation. Frames from the conversation and the encrypted session
 * leave through send() and its allow list. A close reported by the channel goes to handleClose(),
 * which stops, refreshes the token once or backs off. Tickets from m_connect let a cancelled
 * asynchronous step end without opening a socket.
 */
#include "attach/TranscriptWatchSession.h"

#include <QLoggingCategory>
#include <cmath>

#include "attach/AttachAuth.h"
#include "attach/CloseCodes.h"
#include "attach/ConversationLink.h"
#include "attach/TranscriptShareCopy.h"
#include "attach/ViewerFrames.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2ESession.h"
#include "e2e/SealedMemory.h"
#include "platform/Clock.h"
#include "wire/Endpoints.h"

namespace varnu {

namespace {

Q_LOGGING_CATEGORY(lcWatch, "app.varnu.desktop.transcript-watch")

constexpr char kWatchPing[] = R"({"type":"ping"})";
// Handled like the close reason "not_found": the share is shown as revoked and no reconnect
// follows.
constexpr int kRevoked = 4404;

}  // namespace

TranscriptWatchSession::TranscriptWatchSession(AttachAuth& auth, Clock& clock,
                                               ConversationLink& conversation,
                                               PrepareChannel prepare, SealedMemory* sealed,
                                               QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_conversation(conversation),
      m_prepare(std::move(prepare)),
      m_sealed(sealed),
      m_url([](const QString& id) { return Endpoints::transcriptWatch(id); }),
      m_channel(auth, clock, [](int) { return QByteArray(kWatchPing); }) {
    LiveChannel::Handlers handlers;
    handlers.received = [this](QByteArray& bytes) -> std::optional<QCoro::Task<>> {
        // Anything the server says counts as a connection that worked.
        m_channel.setAttempt(0);
        ingest(bytes);
        return std::nullopt;
    };
    handlers.closed = [this](int code, const std::optional<QString>& reason) {
        qCWarning(lcWatch).noquote() << QStringLiteral("watch socket died code=%1 http=- reason=%2")
                                            .arg(code)
                                            .arg(reason.value_or(QStringLiteral("-")));
        handleClose(code, reason);
    };
    handlers.opened = [this] { opened(); };
    handlers.signedOut = [this] { closeWith(QStringLiteral("not signed in")); };
    // The old socket and any preparation still in flight end before the next connection starts.
    // The error code is forgotten too, so the next close is not classified by an error from this
    // one.
    handlers.reconnectDue = [this] {
        teardownSocket();
        m_lastErrorCode.reset();
        connectSocket();
    };
    m_channel.setHandlers(std::move(handlers));
    // The conversation is not owned here and stores these callbacks, so they hold a guarded
    // pointer and do nothing once the session is gone.
    QPointer<TranscriptWatchSession> self(this);
    m_conversation.send = [self](const QString& text) {
        if (self)
            self->send(text);
    };
    m_conversation.openSealed = [self](const EncBlock& enc, const QString& type,
                                       qint64 seq) -> std::optional<QByteArray> {
        if (!self || !self->m_e2e)
            return std::nullopt;
        try {
            QByteArray opened = self->m_e2e->open(enc, type, seq);
            // Set only after a frame has really opened. From then on ingest() refuses a switch to
            // plain frames, so a failed open must not count.
            self->m_sealedSeen = true;
            return opened;
        } catch (const std::exception& e) {
            E2ELog::note(QStringLiteral("viewer: ") + type + QStringLiteral(" open failed: ") +
                         QString::fromUtf8(e.what()));
            return std::nullopt;
        } catch (...) {
            E2ELog::note(QStringLiteral("viewer: ") + type + QStringLiteral(" open failed"));
            return std::nullopt;
        }
    };
}

// The channel's handlers go first, so that closing the socket cannot call back into an object
// being destroyed. The conversation's callbacks are cleared because it may outlive this session.
TranscriptWatchSession::~TranscriptWatchSession() {
    m_connect.cancel();
    m_channel.setHandlers({});
    m_channel.closeSocket();
    m_conversation.send = nullptr;
    m_conversation.openSealed = nullptr;
    stopPumps();
}

void TranscriptWatchSession::setState(State state) {
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

// Emits changed() only on a real difference, so dispatch() can clear the block on every transcript
// frame without waking observers each time.
void TranscriptWatchSession::setBlock(std::optional<QString> block) {
    if (block == m_block)
        return;
    m_block = std::move(block);
    Q_EMIT changed();
}

void TranscriptWatchSession::closeWith(const QString& label) {
    setState({State::Kind::closed, 0, label});
}

// Gives a line only while reconnecting. The delay is rounded to whole seconds, halves upwards: 500
// ms reads as "1s", not "0s".
std::optional<QString> TranscriptWatchSession::reconnectLine() const {
    if (m_state.kind != State::Kind::reconnecting)
        return std::nullopt;
    const long seconds = std::lround(double(m_channel.reconnectDelayMs()) / 1000.0);
    return QStringLiteral("Reconnecting in %1s\u2026 (%2/%3)")
        .arg(seconds)
        .arg(m_state.attempt)
        .arg(kMaxAttempts);
}

// Can be called while another share is open: the old socket is torn down before the stored share
// changes. The retry count, the single re-authentication and the memory of sealed frames start
// afresh here, and automatic reconnects do not reset the last two.
void TranscriptWatchSession::open(const TranscriptShare& share) {
    teardownSocket();
    m_workspaceId = share.workspaceId;
    m_agentHostId = share.workspace ? share.workspace->agentHostId : QString();
    m_promised = share.hostKeyFingerprint;
    m_sharedBy.reset();
    // A blank name falls back to the email, so a name of only spaces never reaches the block
    // texts.
    if (share.grantedBy) {
        const QString name = share.grantedBy->name.value_or(QString()).trimmed();
        m_sharedBy = name.isEmpty() ? share.grantedBy->email : name;
    }
    m_channel.setAttempt(0);
    m_reauthConsumed = false;
    m_sealedSeen = false;
    setBlock(share.blockLabel());
    m_conversation.show();
    connectSocket();
}

// Does nothing without a workspace, which is the case before open() and after close(). The new
// ticket is what runConnect() checks before it opens the socket.
void TranscriptWatchSession::connectSocket() {
    if (!m_workspaceId)
        return;
    setState({State::Kind::connecting, 0, {}});
    m_lastErrorCode.reset();
    const Generation::Ticket ticket = m_connect.begin();
    detach(runConnect(QPointer<TranscriptWatchSession>(this), ticket), "transcript watch connect");
}

// Static and guarded because the session may be destroyed while the channel is being prepared;
// self has to be tested after the co_await before any member is touched.
QCoro::Task<> TranscriptWatchSession::runConnect(QPointer<TranscriptWatchSession> self,
                                                 Generation::Ticket ticket) {
    // The channel of the previous connection ends; a fresh one is prepared for this one.
    self->stopPumps();
    self->m_e2e.reset();
    self->m_handshakeNote.reset();
    // These two blocks judge the host key of one connection, so they are dropped before the key is
    // checked again. A leftover mismatch would close the new attempt at the test further down.
    // Other blocks stay until the server's frames lift them.
    if (self->m_block == u"host_key_mismatch" || self->m_block == u"host_key_unverifiable")
        self->setBlock(std::nullopt);
    Channel channel;
    if (self->m_prepare && self->m_workspaceId && !self->m_agentHostId.isEmpty()) {
        QCoro::Task<Channel> preparing =
            self->m_prepare(*self->m_workspaceId, self->m_agentHostId, self->m_promised);
        channel = co_await std::move(preparing);
        if (!self)
            co_return;
    }
    if (channel.mismatch) {
        qCCritical(lcWatch)
            << "viewer: host key does not match the fingerprint vouched in the share";
        self->setBlock(QStringLiteral("host_key_mismatch"));
    } else if (channel.session) {
        self->m_e2e = channel.session;
        E2ESession* e2e = channel.session.get();
        // The connection is kept so that stopPumps() can cut it before the session is replaced.
        // Having this object as context also ends it on destruction, which is why the raw pointer
        // suffices inside.
        self->m_pump =
            connect(e2e, &E2ESession::outboundAvailable, self.data(), [raw = self.data(), e2e] {
                for (const QString& frame : e2e->takeOutbound())
                    raw->send(frame);
            });
    } else {
        // Reached when no channel could be prepared, including when there is no prepare function
        // or no host id. The socket still opens, and the note lets dispatch() give a more exact
        // reason if the server then demands an encrypted device.
        self->m_handshakeNote = QStringLiteral("host_key_unverifiable");
    }
    if (!self->m_connect.isCurrent(ticket))
        co_return;
    // A contradicted host key ends the attempt here, before any socket is opened, and no retry is
    // scheduled.
    if (self->m_block == u"host_key_mismatch") {
        self->closeWith(
            TranscriptShareCopy::blocked(QStringLiteral("host_key_mismatch"), self->m_sharedBy)
                .title);
        co_return;
    }
    self->m_channel.connectTo(self->m_url(*self->m_workspaceId), false);
}

// Subscribes at once, even with an encrypted session whose key is not ready; ingest() subscribes
// again when the key arrives.
void TranscriptWatchSession::opened() {
    setState({State::Kind::watching, 0, {}});
    if (m_e2e)
        m_e2e->socketOpened();
    m_conversation.setEncrypted(m_e2e != nullptr);
    m_conversation.setAttached(true);
    m_conversation.subscribe();
}

// The type is read from the frame itself, so text that does not parse or has no type is refused as
// well. Frames of the encrypted session pass the same test. An allowed frame is dropped silently
// when there is no socket; nothing is queued.
void TranscriptWatchSession::send(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::optional<ViewerFrames::Head> head = ViewerFrames::head(utf8);
    if (!head || !head->type || !ViewerFrames::allowed().contains(*head->type)) {
        qCWarning(lcWatch).noquote() << "refused to send on a read-only socket:"
                                     << (head && head->type ? *head->type : QStringLiteral("?"));
        return;
    }
    if (m_channel.hasSocket())
        m_channel.send(utf8);
}

// Also cancels a preparation or token refresh in flight. The encrypted session is told of the
// closure but kept; runConnect() or close() discards it later.
void TranscriptWatchSession::teardownSocket() {
    m_conversation.setAttached(false);
    m_conversation.setKeyReady(false);
    if (m_e2e)
        m_e2e->socketClosed();
    m_connect.cancel();
    m_channel.closeSocket();
}

void TranscriptWatchSession::stopPumps() {
    QObject::disconnect(m_pump);
    if (m_e2e)
        m_e2e->shutdown();
}

// Without an encrypted session frames go straight to dispatch(). With one, the session sees each
// typed frame first, except the refusal handled below, and decides whether it is dropped, consumed
// or passed on.
void TranscriptWatchSession::ingest(const QByteArray& utf8) {
    const std::optional<ViewerFrames::Head> head = ViewerFrames::head(utf8);
    if (!head || !head->type)
        return;
    const QString& type = *head->type;
    if (!m_e2e) {
        dispatch(utf8, *head);
        return;
    }
    if (type == u"session_key_refused" && head->reason == u"not_e2e") {
        // The agent says this conversation is not encrypted. Believed only for one this
        // computer has never seen sealed: otherwise a relay could talk it into the clear.
        const bool knownSealed = m_sealedSeen || (m_sealed && m_workspaceId &&
                                                  m_sealed->admit(*m_workspaceId, false) !=
                                                      SealedMemory::Verdict::plain);
        if (knownSealed) {
            E2ELog::note(
                QStringLiteral("viewer: the agent refused encryption for a sealed conversation"));
            teardownSocket();
            stopPumps();
            closeWith(
                QStringLiteral("This conversation is encrypted, and it was offered "
                               "unencrypted. Reopen it to try again."));
            return;
        }
        // The conversation is accepted as plain: with the session gone, later frames take the
        // direct path above, and a new subscription is sent on the same socket.
        stopPumps();
        m_e2e.reset();
        m_handshakeNote.reset();
        m_conversation.setEncrypted(false);
        m_conversation.setAttached(true);
        m_conversation.subscribe();
        return;
    }
    // Readiness is sampled before the frame is handled, so only the frame that completes the key
    // exchange triggers the new subscription, not each handled frame after it.
    const bool wasReady = m_e2e->isReady();
    const E2EInbound inbound = m_e2e->receive(QByteArrayView(utf8));
    if (const auto* dropped = std::get_if<E2EInbound::Dropped>(&inbound.value)) {
        E2ELog::note(QStringLiteral("viewer: ") + dropped->reason);
    } else if (std::holds_alternative<E2EInbound::Handled>(inbound.value)) {
        if (!wasReady && m_e2e && m_e2e->isReady()) {
            m_conversation.setKeyReady(true);
            m_conversation.subscribe();
        }
    } else if (std::holds_alternative<E2EInbound::Passthrough>(inbound.value)) {
        dispatch(utf8, *head);
    }
}

void TranscriptWatchSession::dispatch(const QByteArray& utf8, const ViewerFrames::Head& head) {
    const QString& type = *head.type;
    if (type == u"error") {
        // The first non-empty code wins and is kept for handleClose(), which uses it to classify
        // the close; later errors on the same connection do not replace it.
        if (!m_lastErrorCode || m_lastErrorCode->isEmpty())
            m_lastErrorCode = head.code;
    } else if (type == u"transcript_page" || type == u"transcript_events") {
        setBlock(std::nullopt);
        m_conversation.ingest(utf8);
    } else if (type == u"transcript_state") {
        if (head.available.value_or(false)) {
            if (m_block) {
                setBlock(std::nullopt);
                // Hidden and shown again only if it was visible, so lifting a block does not bring
                // up a conversation that was hidden.
                if (m_conversation.isVisible()) {
                    m_conversation.hide();
                    m_conversation.show();
                }
            }
            return;
        }
        const QString reason = head.reason.value_or(QString());
        if (!reason.isEmpty() && TranscriptShareCopy::vocabulary().contains(reason)) {
            // The local cause is preferred when known: "e2e_device_required" after a failed host
            // check becomes "host_key_unverifiable". Other reasons are kept as sent.
            setBlock(reason == u"e2e_device_required" && m_handshakeNote ? *m_handshakeNote
                                                                         : reason);
            return;
        }
        setBlock(std::nullopt);
        m_conversation.ingest(utf8);
    }
}

// The order of the tests matters: a known block reason wins over the code, so 4404 with such a
// reason shows that reason, while 4404 with an empty one shows "revoked". Only closes matching
// none of the special cases reach the general classification.
void TranscriptWatchSession::handleClose(int code, const std::optional<QString>& reason) {
    const QString trimmed = reason.value_or(QString()).trimmed();
    if (!trimmed.isEmpty() && TranscriptShareCopy::vocabulary().contains(trimmed)) {
        setBlock(trimmed);
        closeWith(TranscriptShareCopy::blocked(trimmed, m_sharedBy).title);
        return;
    }
    if (code == kRevoked || trimmed == u"not_found") {
        setBlock(QStringLiteral("revoked"));
        closeWith(TranscriptShareCopy::blocked(QStringLiteral("revoked"), m_sharedBy).title);
        return;
    }
    if (trimmed == u"read_only") {
        qCCritical(lcWatch)
            << "closed 4403 read_only \u2014 this client sent a frame a reader may not send";
        closeWith(
            QStringLiteral("Varnu sent something this read-only view isn't allowed to send. "
                           "Reopen the conversation."));
        return;
    }
    const CloseClass kind = CloseCodes::classify(code, reason, m_lastErrorCode);
    if (const auto* terminal = std::get_if<CloseClass::Terminal>(&kind.value)) {
        closeWith(terminal->label);
    } else if (const auto* stuck = std::get_if<CloseClass::Stuck>(&kind.value)) {
        closeWith(stuck->label);
    } else if (kind.is<CloseClass::Reauthenticate>()) {
        // The flag is reset only by open(), so a second refusal of the token ends the session even
        // if reconnects came between. This prevents an endless loop of refresh and refusal.
        if (m_reauthConsumed) {
            closeWith(QStringLiteral("unauthenticated"));
            return;
        }
        m_reauthConsumed = true;
        // The server refused the token: a fresh one first, however far its expiry.
        setState({State::Kind::connecting, 0, {}});
        const Generation::Ticket ticket = m_connect.begin();
        detach(runReauthenticate(QPointer<TranscriptWatchSession>(this), ticket),
               "transcript watch re-authentication");
    } else {
        scheduleReconnect();
    }
}

// The refresh gives no result to test; the next connection shows whether the token is accepted. If
// the session was closed or reopened meanwhile, the ticket is stale and nothing is connected.
QCoro::Task<> TranscriptWatchSession::runReauthenticate(QPointer<TranscriptWatchSession> self,
                                                        Generation::Ticket ticket) {
    QCoro::Task<> refreshing = self->m_auth.forceRefresh();
    co_await std::move(refreshing);
    if (!self || !self->m_connect.isCurrent(ticket))
        co_return;
    self->connectSocket();
}

// backoff() returns false when no further try is granted, and the session then closes for good.
// Otherwise the channel calls reconnectDue later, which starts the next connection.
void TranscriptWatchSession::scheduleReconnect() {
    if (!m_channel.backoff()) {
        closeWith(QStringLiteral("Can't reach this conversation right now."));
        return;
    }
    setState({State::Kind::reconnecting, m_channel.attempt(), {}});
}

// The socket is torn down before m_e2e is released, because teardownSocket() still has to tell the
// session. Clearing the workspace makes any later connectSocket() a no-op.
void TranscriptWatchSession::close() {
    m_conversation.hide();
    teardownSocket();
    stopPumps();
    m_e2e.reset();
    m_handshakeNote.reset();
    setState({State::Kind::idle, 0, {}});
    m_workspaceId.reset();
    m_agentHostId.clear();
    m_promised.reset();
    m_sharedBy.reset();
    setBlock(std::nullopt);
    m_channel.setReconnectDelay(0);
    m_lastErrorCode.reset();
}

}  // namespace varnu
