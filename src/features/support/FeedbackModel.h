#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "design/BillingLoad.h"
#include "features/support/FeedbackRecords.h"
#include "features/support/SupportSession.h"
#include "wire/WireNews.h"

namespace varnu {

class Clock;
class SupportCalls;

// The signed-in user's own support tickets and feature requests, and the sending of new
// ones. Not shared: every screen that offers feedback keeps one for as long as it exists.
class FeedbackModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSubjectLimit = 200;
    static constexpr int kBodyLimit = 8000;

    FeedbackModel(SupportSession session, std::shared_ptr<SupportCalls> calls, Clock& clock,
                  QObject* parent = nullptr);
    ~FeedbackModel() override;

    const BillingLoad<std::vector<FeedbackItem>>& mine() const { return m_mine; }
    const std::optional<QDateTime>& loadedAt() const { return m_loadedAt; }
    bool submitting() const { return m_submitting; }
    const std::optional<FeedbackReceipt>& receipt() const { return m_receipt; }
    const std::optional<BillingNotice>& notice() const { return m_notice; }
    bool hasSession() const { return m_session.hasSession(); }
    bool appIsLaunching() const { return m_session.isLaunching(); }
    const MeResponse* me() const { return m_session.me ? m_session.me() : nullptr; }
    // The model's clock's time, which the list's relative times are counted against.
    QDateTime now() const;
    // Reloads the signed-in user (the sign-in placeholder's "Try again").
    QCoro::Task<> reloadIdentity();

    // Lists the user's submissions; unforced, skipped once loaded. One listing at a time.
    QCoro::Task<> loadMine(bool force);
    // Checks and sends one submission; true only when the control plane accepted it. The
    // texts are trimmed; an area empty after trimming is left out.
    QCoro::Task<bool> submit(FeedbackKind kind, QString subject, QString body,
                             std::optional<QString> category,
                             std::optional<FeedbackPriority> priority,
                             std::optional<FeedbackContext> context);
    // What a submission with `context` carries besides its texts.
    std::map<QString, QString> metadata(const std::optional<FeedbackContext>& context) const;

    // The first problem with the two texts (judged as given), or none.
    static std::optional<QString> validate(const QString& subject, const QString& body);
    // "1.2 (34)", the short version alone, "build 34", or "unknown".
    static QString appVersion(const std::optional<QString>& shortVersion,
                              const std::optional<QString>& build);
    static QString appVersion();

Q_SIGNALS:
    void changed();

private:
    SupportSession m_session;
    std::shared_ptr<SupportCalls> m_calls;
    Clock& m_clock;
    BillingLoad<std::vector<FeedbackItem>> m_mine = BillingLoad<std::vector<FeedbackItem>>::idle();
    std::optional<QDateTime> m_loadedAt;
    bool m_submitting = false;
    std::optional<FeedbackReceipt> m_receipt;
    std::optional<BillingNotice> m_notice;
};

}  // namespace varnu
