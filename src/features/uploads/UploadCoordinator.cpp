/*
 * Keeps the list of uploads of one workspace and sends them one after another. enqueue and retry
 * inspect the file, test whether the workspace can take uploads, and start the pump; drain then
 * performs queued items in list order until none is left. After that the transport is kept for a
 * short idle time and closed, unless new work cancels the linger. Receipts of sealed uploads come
 * in through deliverReceipt and are matched to the waiting upload by id. Generation tickets and
 * guarded pointers end the coroutines after teardown or destruction.
 */
#include "features/uploads/UploadCoordinator.h"

#include <QFileInfo>

#include "features/uploads/EncryptedUploadRelay.h"
#include "platform/Clock.h"
#include "wire/APIClient.h"

namespace varnu {

UploadCoordinator::UploadCoordinator(Services services, Workspace workspace,
                                     std::optional<YouAre> youAre,
                                     std::shared_ptr<EncryptedUploadRelay> relay, QObject* parent)
    : QObject(parent),
      m_calls(std::move(services.calls)),
      m_clock(services.clock),
      m_makeTransport(std::move(services.makeTransport)),
      m_reader(std::move(services.reader)),
      m_workspace(std::move(workspace)),
      m_youAre(std::move(youAre)),
      m_relay(std::move(relay)) {}

UploadCoordinator::~UploadCoordinator() {
    teardown();
}

void UploadCoordinator::setWorkspace(const Workspace& workspace) {
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    Q_EMIT changed();
}

void UploadCoordinator::setYouAre(const std::optional<YouAre>& youAre) {
    if (youAre == m_youAre)
        return;
    m_youAre = youAre;
    Q_EMIT changed();
}

// The checks go from the general to the particular and the first failure is returned: a live
// session, an active agent user, then the rule for the channel. A workspace without encryption is
// decided by refusedInTheClear and never asks the relay.
std::optional<UploadFailure> UploadCoordinator::blocker() const {
    if (!sessionExists(m_workspace.status))
        return UploadFailure::notLive(m_workspace.isResumable(m_clock.now()));
    if (!m_youAre)
        return UploadFailure::noAgentUser(false);
    if (m_youAre->status == u"pending")
        return UploadFailure::noAgentUser(true);
    if (m_youAre->status != u"active")
        return UploadFailure::noAgentUser(false);
    if (!m_workspace.e2eEnabled)
        return refusedInTheClear();
    if (!m_relay)
        return UploadFailure::sealingUnavailable();
    if (std::optional<QString> sentence = m_relay->encryptedUploadBlocker())
        return UploadFailure::channelNotReady(*sentence);
    return std::nullopt;
}

std::optional<UploadFailure> UploadCoordinator::refusedInTheClear() const {
    // The control plane's answer of the moment is not enough: a workspace seen encrypted
    // and now said to be clear gets nothing in the clear, as its terminal does not attach.
    if (plainRefusal)
        if (std::optional<QString> sentence = plainRefusal(m_workspace.id))
            return UploadFailure::channelNotReady(*sentence);
    return std::nullopt;
}

int UploadCoordinator::activeCount() const {
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const UploadItem& i) { return i.phase.isActive(); }));
}

std::optional<double> UploadCoordinator::overallProgress() const {
    double sum = 0;
    int counted = 0;
    for (const UploadItem& item : m_items) {
        // A break counts the item and a continue leaves it out. Queued items count as 0, so with
        // one queued, one half sent and one finishing the result is (0 + 0.5 + 1) / 3 = 0.5. Other
        // phases, sealing among them, are left out of both sum and count.
        switch (item.phase.kind) {
            case UploadItem::Phase::Kind::queued:
                break;
            case UploadItem::Phase::Kind::sending:
                sum += item.phase.fraction;
                break;
            case UploadItem::Phase::Kind::finishing:
                sum += 1;
                break;
            default:
                continue;
        }
        ++counted;
    }
    // None instead of 0 lets a view tell "nothing to measure" from "just started", and avoids
    // dividing by zero.
    if (counted == 0)
        return std::nullopt;
    return sum / counted;
}

std::optional<QString> UploadCoordinator::browseStartPath() const {
    if (m_workspace.path.isEmpty())
        return std::nullopt;
    return m_workspace.path;
}

std::variant<UploadItem, UploadFailure> UploadCoordinator::inspect(const QUrl& url) const {
    const QString local = url.toLocalFile();
    const QString name = QFileInfo(local).fileName();
    // "." and ".." name folders: the host would write them outside the uploads folder.
    if (name.isEmpty() || name == u"." || name == u"..")
        return UploadFailure::unusableName(name.isEmpty() ? local : name);
    const QFileInfo info(local);
    // Existence is tested before the kind of file, so a missing path is reported as unreadable and
    // a folder gets its own message.
    if (!info.exists())
        return UploadFailure::unreadable(name, QStringLiteral("it isn't a readable file"));
    if (info.isDir())
        return UploadFailure::isDirectory(name);
    if (!info.isFile() || !info.isReadable())
        return UploadFailure::unreadable(name, QStringLiteral("it isn't a readable file"));
    const qint64 size = info.size();
    if (size == 0)
        return UploadFailure::empty(name);
    if (size > kMaxUploadBytes)
        return UploadFailure::tooLarge(name, size);
    // Each successful inspection makes a new id, also when a retry inspects the same file again.
    return UploadItem{QUuid::createUuid(), url, name, size, UploadItem::Phase::queued()};
}

UploadItem* UploadCoordinator::find(const QUuid& id) {
    // The result points into m_items, so it must not be kept across a change to the list or an
    // await.
    for (UploadItem& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

void UploadCoordinator::setPhase(const QUuid& id, UploadItem::Phase phase) {
    UploadItem* item = find(id);
    // The item may have been removed in the meantime; its phase change is then dropped without a
    // signal.
    if (!item)
        return;
    item->phase = std::move(phase);
    Q_EMIT changed();
}

void UploadCoordinator::enqueue(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        // Links that are not local files are skipped without a row, while a local file that fails
        // inspection gets a failed row that says why.
        if (!url.isLocalFile())
            continue;
        auto inspected = inspect(url);
        if (auto* item = std::get_if<UploadItem>(&inspected)) {
            m_items.push_back(std::move(*item));
        } else {
            const QString name = QFileInfo(url.toLocalFile()).fileName();
            m_items.push_back(UploadItem{
                QUuid::createUuid(), url, name, 0,
                UploadItem::Phase::failed(std::get<UploadFailure>(std::move(inspected)))});
        }
    }
    // A blocker fails all queued items, including those left from an earlier call, so none stays
    // queued without a pump to send it.
    if (const std::optional<UploadFailure> blocked = blocker()) {
        for (UploadItem& item : m_items)
            if (item.phase.kind == UploadItem::Phase::Kind::queued)
                item.phase = UploadItem::Phase::failed(*blocked);
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    startPump();
}

void UploadCoordinator::cancel(const QUuid& id) {
    UploadItem* item = find(id);
    // An item that is being sealed cannot be cancelled; the request is ignored.
    if (!item || !item->phase.isActive() || item->phase.kind == UploadItem::Phase::Kind::sealing)
        return;
    // For the running item only its run is signalled, and its phase is not changed here. An item
    // still waiting in the queue has no run, so it is marked failed directly.
    if (m_currentItemId == id) {
        if (m_currentRun)
            m_currentRun->cancel();
        return;
    }
    setPhase(id, UploadItem::Phase::failed(UploadFailure::cancelledClean()));
}

void UploadCoordinator::retry(const QUuid& id) {
    UploadItem* item = find(id);
    if (!item || item->phase.kind != UploadItem::Phase::Kind::failed ||
        !item->phase.failure->retryable())
        return;
    // The file may have changed or gone since the first attempt, so it is inspected afresh. On
    // success the whole item is replaced in its place in the list and gets a new id; the id passed
    // in no longer finds it.
    auto inspected = inspect(item->url);
    if (auto* failure = std::get_if<UploadFailure>(&inspected)) {
        item->phase = UploadItem::Phase::failed(*failure);
        Q_EMIT changed();
        return;
    }
    *item = std::get<UploadItem>(std::move(inspected));
    if (const std::optional<UploadFailure> blocked = blocker()) {
        item->phase = UploadItem::Phase::failed(*blocked);
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    startPump();
}

void UploadCoordinator::dismiss(const QUuid& id) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const UploadItem& i) { return i.id == id; });
    // Active items have to be cancelled first; only settled ones can be taken off the list.
    if (it == m_items.end() || it->phase.isActive())
        return;
    m_items.erase(it);
    Q_EMIT changed();
}

void UploadCoordinator::dismissFinished() {
    const auto before = m_items.size();
    std::erase_if(m_items, [](const UploadItem& i) { return !i.phase.isActive(); });
    if (m_items.size() != before)
        Q_EMIT changed();
}

void UploadCoordinator::startPump() {
    // New work keeps the open transport: the pending idle close becomes stale.
    m_linger.cancel();
    // One drain at a time is enough, since it searches the list again after each item and so finds
    // what was added meanwhile.
    if (m_pumping)
        return;
    // Set before drain starts, because drain runs at once up to its first suspension and may
    // already clear the flag.
    m_pumping = true;
    detach(drain(this, m_pump.begin()), "upload queue");
}

QCoro::Task<> UploadCoordinator::drain(QPointer<UploadCoordinator> self,
                                       Generation::Ticket ticket) {
    for (;;) {
        if (!self || !self->m_pump.isCurrent(ticket))
            co_return;
        // The first queued item is taken each time, so perform has to move it out of the queued
        // phase or it would be picked again.
        const auto next = std::find_if(
            self->m_items.begin(), self->m_items.end(),
            [](const UploadItem& i) { return i.phase.kind == UploadItem::Phase::Kind::queued; });
        if (next == self->m_items.end()) {
            self->m_pumping = false;
            self->startLinger();
            co_return;
        }
        // The id is copied because the list can change during the await, which would leave the
        // iterator dangling.
        const QUuid id = next->id;
        auto run = std::make_shared<UploadCancel>();
        self->m_currentItemId = id;
        self->m_currentRun = run;
        QCoro::Task<> performing = perform(self, id, run);
        co_await std::move(performing);
        if (!self)
            co_return;
        // teardown may have cleared the run and a newer pump may have set its own; only this
        // pass's run is cleared.
        if (self->m_currentRun == run) {
            self->m_currentRun.reset();
            self->m_currentItemId.reset();
        }
    }
}

void UploadCoordinator::startLinger() {
    detach(linger(this, m_linger.begin()), "upload socket linger");
}

QCoro::Task<> UploadCoordinator::linger(QPointer<UploadCoordinator> self,
                                        Generation::Ticket ticket) {
    // Taken before the sleep, as self may be gone afterwards. The sleep can outlast the
    // coordinator, so the clock has to live longer than both.
    Clock* clock = &self->m_clock;
    QCoro::Task<> sleeping = clock->sleep(kIdleLinger);
    co_await std::move(sleeping);
    // New work during the sleep makes the ticket stale, and the count guards against closing under
    // an active item.
    if (!self || !self->m_linger.isCurrent(ticket) || self->activeCount() > 0)
        co_return;
    if (std::unique_ptr<UploadTransport> transport = std::move(self->m_transport))
        transport->close();
    Q_EMIT self->changed();
}

void UploadCoordinator::teardown() {
    // The pump's ticket goes stale first, so a drain that resumes because of the failures below
    // stops instead of taking the next item.
    m_pump.cancel();
    m_pumping = false;
    m_linger.cancel();
    // The socket's close ends a plain upload that waits for its acknowledgement, and the
    // closing of the workspace ends a sealed one: those failures win over the cancellation.
    if (std::unique_ptr<UploadTransport> transport = std::move(m_transport))
        transport->close();
    // The map is emptied before the waiters are failed, so whatever they trigger finds no old
    // entries.
    const auto waiters = std::exchange(m_encryptedWaiters, {});
    for (UploadWait<UploadAckPlaintext> waiter : waiters)
        waiter.fail(UploadFailure::connectionLost(QStringLiteral("the workspace was closed")));
    m_encryptedEarly.clear();
    m_sealedAwaited.reset();
    // Cancelled last, after the member is cleared, so that the more telling failures above reach
    // the upload first.
    if (auto run = std::exchange(m_currentRun, nullptr))
        run->cancel();
    m_currentItemId.reset();
}

QCoro::Task<WorkspaceUploadsListing> UploadCoordinator::listUploads() {
    return m_calls.list(m_workspace.id);
}

QCoro::Task<> UploadCoordinator::deleteUpload(QString name) {
    return m_calls.remove(m_workspace.id, std::move(name));
}

void UploadCoordinator::deliverReceipt(const E2EUploadReceipt& receipt) {
    // An unreadable receipt becomes a failure. A readable one is passed on with its error field,
    // which is left for the waiting upload to judge.
    Early result = receipt.unreadable
                       ? Early(UploadFailure::ackUnreadable())
                       : Early(UploadAckPlaintext{receipt.path, receipt.relPath, receipt.error});
    auto it = m_encryptedWaiters.find(receipt.uploadId);
    if (it == m_encryptedWaiters.end()) {
        // A receipt can arrive before its upload starts to wait. It is kept only for the one
        // sealed upload that is expected, and others are dropped so they do not pile up.
        if (m_sealedAwaited == receipt.uploadId)
            m_encryptedEarly.insert(receipt.uploadId, std::move(result));
        return;
    }
    m_sealedAwaited.reset();
    // Copied before the erase, which invalidates the iterator, and removed before it is settled,
    // so a repeated receipt finds no waiter.
    UploadWait<UploadAckPlaintext> waiter = *it;
    m_encryptedWaiters.erase(it);
    if (auto* ack = std::get_if<UploadAckPlaintext>(&result))
        waiter.resolve(*ack);
    else
        waiter.fail(std::get<UploadFailure>(result));
}

}  // namespace varnu
