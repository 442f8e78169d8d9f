#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "design/BillingLoad.h"
#include "features/support/SupportSession.h"
#include "platform/Tone.h"
#include "wire/WireMe.h"
#include "wire/WireNews.h"

class QSettings;

namespace varnu {

class AppModel;
class Clock;
class SupportCalls;

// The app's one store of news posts and broadcasts, with what the person at this computer
// read and dismissed. Posts are fetched on demand; broadcasts come with the signed-in
// user's "me" answer and are only filtered here. The marks live in the user defaults, one
// pair of entries per user, and always belong to whoever is signed in at the moment they
// are read: another user's marks are never shown or written.
class NewsModel : public QObject {
    Q_OBJECT
public:
    NewsModel(SupportSession session, std::shared_ptr<SupportCalls> calls, QSettings& settings,
              Clock& clock, QObject* parent = nullptr);
    ~NewsModel() override;

    // Follows the app model: every change of the "me" answer or of the phase re-reads the
    // marks of whoever is signed in now.
    void follow(AppModel& app);

    const BillingLoad<std::vector<NewsItem>>& news() const { return m_news; }
    const std::optional<QDateTime>& loadedAt() const { return m_loadedAt; }
    // The marks of the user signed in now.
    const QSet<QString>& readIds() const;
    const QSet<QString>& dismissedIds() const;
    bool isRead(const QString& id) const { return readIds().contains(id); }

    // Syncs the marks with the signed-in user (what `attach` does when a view comes on
    // screen).
    void attach();
    // Fetches the posts; unforced, skipped once they are loaded. One fetch at a time.
    QCoro::Task<> load(bool force);
    // Reloads the signed-in user (30 s at most, failures unreported), then syncs the marks.
    QCoro::Task<> reloadIdentity();

    void markRead(const QString& id);
    void markUnread(const QString& id);
    void markAllRead();
    void dismiss(const QString& id);

    int unreadNewsCount() const;
    // The broadcasts of the "me" answer that have not ended, in their order.
    std::vector<Broadcast> activeBroadcasts() const;
    // The active ones this user has not dismissed.
    std::vector<Broadcast> pendingBroadcasts() const;
    bool appIsLaunching() const { return m_session.isLaunching(); }
    bool hasSession() const { return m_session.hasSession(); }

    static Tone tone(const QString& severity);

Q_SIGNALS:
    void changed();

private:
    // Re-reads the marks when they belong to another user than the one signed in now.
    void syncStore() const;
    void writeRead();
    void writeDismissed();
    QString storeKey() const;

    SupportSession m_session;
    std::shared_ptr<SupportCalls> m_calls;
    QSettings& m_settings;
    Clock& m_clock;
    BillingLoad<std::vector<NewsItem>> m_news = BillingLoad<std::vector<NewsItem>>::idle();
    std::optional<QDateTime> m_loadedAt;
    // Synced lazily from the readers, hence mutable.
    mutable QSet<QString> m_readIds;
    mutable QSet<QString> m_dismissedIds;
    mutable std::optional<QString> m_storeUser;
    mutable bool m_synced = false;
};

}  // namespace varnu
