/*
 * Sends feedback and keeps the list of what the user sent earlier, as coroutines that store their
 * outcome in members and announce it with changed(). A submission is validated, sent, recorded as
 * a receipt and followed by a forced reload of the list. The model may be destroyed while a call
 * is under way, so each coroutine takes a guarded pointer beforehand and checks it after waiting,
 * before it touches a member again.
 */
#include "features/support/FeedbackModel.h"

#include <QPointer>
#include <QSysInfo>

#include "design/BillingDeadline.h"
#include "design/BillingFailure.h"
#include "design/BillingFormat.h"
#include "features/support/SupportCalls.h"
#include "platform/Clock.h"
#include "wire/APIError.h"

#ifndef VARNU_VERSION
#define VARNU_VERSION ""
#endif
#ifndef VARNU_BUILD
#define VARNU_BUILD ""
#endif

namespace varnu {

FeedbackModel::FeedbackModel(SupportSession session, std::shared_ptr<SupportCalls> calls,
                             Clock& clock, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_calls(std::move(calls)), m_clock(clock) {}

FeedbackModel::~FeedbackModel() = default;

QDateTime FeedbackModel::now() const {
    return m_clock.now();
}

// The session's reload function is optional; changed() is emitted either way, as long as the model
// still exists.
QCoro::Task<> FeedbackModel::reloadIdentity() {
    QPointer<FeedbackModel> self(this);
    if (m_session.reload) {
        QCoro::Task<> reload = m_session.reload();
        co_await std::move(reload);
    }
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> FeedbackModel::loadMine(bool force) {
    if (!m_mine.shouldStart(force))
        co_return;
    // Set and announced before the first wait, so views can show the loading state and a further
    // call finds it in place.
    m_mine = BillingLoad<std::vector<FeedbackItem>>::loading();
    Q_EMIT changed();
    QPointer<FeedbackModel> self(this);
    // A share of its own keeps the calls object alive until the answer is in, even if the model
    // goes away meanwhile.
    std::shared_ptr<SupportCalls> calls = m_calls;
    // Receives the reason when there is no answer. It lives in the coroutine's frame and so
    // remains valid across the wait.
    QString failure;
    QCoro::Task<std::optional<MyFeedbackResponse>> fetch =
        BillingDeadline::read(m_clock, calls->myFeedback(), failure);
    std::optional<MyFeedbackResponse> answer = co_await std::move(fetch);
    if (!self)
        co_return;
    if (answer) {
        m_mine = BillingLoad<std::vector<FeedbackItem>>::loaded(std::move(answer->items));
        // Set on success only, so a failed reload leaves the time of the last good list.
        m_loadedAt = m_clock.now();
    } else {
        m_mine = BillingLoad<std::vector<FeedbackItem>>::failed(failure);
    }
    Q_EMIT changed();
}

// Reports the first problem only, subject before description. Expects text that is already
// trimmed, since a subject of spaces would pass as non-empty. A length equal to the limit is
// accepted.
std::optional<QString> FeedbackModel::validate(const QString& subject, const QString& body) {
    if (subject.isEmpty())
        return QStringLiteral("Give it a subject first — it's the line whoever reads this sees.");
    if (const int n = BillingInput::length(subject); n > kSubjectLimit)
        return QStringLiteral("That subject is %1 characters; %2 is the limit.")
            .arg(n)
            .arg(kSubjectLimit);
    if (body.isEmpty())
        return QStringLiteral("Describe what happened, or what you'd like to be able to do.");
    if (const int n = BillingInput::length(body); n > kBodyLimit)
        return QStringLiteral("That description is %1 characters; %2 is the limit.")
            .arg(n)
            .arg(kBodyLimit);
    return std::nullopt;
}

// Version "1.4" and build "27" give "1.4 (27)"; a build alone gives "build 27".
QString FeedbackModel::appVersion(const std::optional<QString>& shortVersion,
                                  const std::optional<QString>& build) {
    if (shortVersion && build)
        return QStringLiteral("%1 (%2)").arg(*shortVersion, *build);
    if (shortVersion)
        return *shortVersion;
    if (build)
        return QStringLiteral("build ") + *build;
    return QStringLiteral("unknown");
}

QString FeedbackModel::appVersion() {
    const QString version = QStringLiteral(VARNU_VERSION);
    const QString build = QStringLiteral(VARNU_BUILD);
    // An empty string counts as absent, so that the result never has empty brackets.
    return appVersion(version.isEmpty() ? std::nullopt : std::optional(version),
                      build.isEmpty() ? std::nullopt : std::optional(build));
}

std::map<QString, QString> FeedbackModel::metadata(
    const std::optional<FeedbackContext>& context) const {
    std::map<QString, QString> meta{
        {QStringLiteral("client"), QStringLiteral("varnu-mac")},
        {QStringLiteral("appVersion"), appVersion()},
        {QStringLiteral("os"), QSysInfo::prettyProductName()},
        {QStringLiteral("arch"), QSysInfo::buildCpuArchitecture()},
    };
    // Without a known current account both keys are left out instead of being sent blank.
    if (const MeResponse* answer = me(); answer && answer->currentAccount) {
        meta[QStringLiteral("accountId")] = answer->currentAccount->id;
        meta[QStringLiteral("role")] = answer->currentAccount->role;
    }
    if (context) {
        // Holds pointers to the context's fields rather than copies; they are used only within
        // this block. A field without a value adds no key.
        const std::pair<const char*, const std::optional<QString>*> fields[] = {
            {"workspaceId", &context->workspaceId},
            {"workspace", &context->workspaceName},
            {"host", &context->hostname},
            {"cliAgent", &context->cliAgent},
            {"workspaceStatus", &context->workspaceStatus},
        };
        for (const auto& [key, value] : fields)
            if (*value)
                meta[QString::fromLatin1(key)] = **value;
    }
    return meta;
}

// The texts and the context are taken by value because the coroutine goes on after the caller's
// arguments may be gone. The result tells whether the feedback was accepted: a failed reload of
// the list afterwards still returns true.
QCoro::Task<bool> FeedbackModel::submit(FeedbackKind kind, QString subject, QString body,
                                        std::optional<QString> category,
                                        std::optional<FeedbackPriority> priority,
                                        std::optional<FeedbackContext> context) {
    // Stays set until the list has been reloaded too, so a second submission in that time is
    // refused without a notice.
    if (m_submitting)
        co_return false;
    // Trimming comes before validation, so a subject of spaces is refused as empty and the limits
    // apply to the text that is sent.
    subject = subject.trimmed();
    body = body.trimmed();
    if (const std::optional<QString> problem = validate(subject, body)) {
        m_notice = BillingNotice::make(*problem, std::nullopt, Tone::waiting);
        Q_EMIT changed();
        co_return false;
    }
    m_submitting = true;
    m_notice.reset();
    m_receipt.reset();
    Q_EMIT changed();

    SubmitFeedbackRequest request;
    request.kind = wireEnumRaw(kind);
    request.subject = subject;
    request.body = body;
    if (category && !category->trimmed().isEmpty())
        request.category = category->trimmed();
    if (priority)
        request.priority = wireEnumRaw(*priority);
    request.metadata = metadata(context);

    QPointer<FeedbackModel> self(this);
    std::shared_ptr<SupportCalls> calls = m_calls;
    std::optional<SubmitFeedbackResponse> answer;
    // Errors are collected in a local, because the model may be gone by the time a handler runs;
    // it is copied to the member after the check below.
    std::optional<BillingNotice> notice;
    try {
        QCoro::Task<SubmitFeedbackResponse> send = BillingDeadline::run<SubmitFeedbackResponse>(
            m_clock, BillingDeadline::kSend, calls->submitFeedback(std::move(request)));
        answer = co_await std::move(send);
    } catch (const APIError& error) {
        // Status 400 is something the user can correct, so it gets the waiting tone and repeats
        // the limits; other errors are shown as failed.
        if (error.status == 400)
            notice = BillingNotice::make(
                QStringLiteral("Varnu refused that. The subject has to be at most %1 characters "
                               "and the description at most %2 — check both, then send again.")
                    .arg(kSubjectLimit)
                    .arg(kBodyLimit),
                error.detail, Tone::waiting);
        else
            notice = BillingNotice::make(
                BillingFailure::describe(error).value_or(QStringLiteral("Cancelled.")),
                error.detail, Tone::failed);
    } catch (...) {
        notice = BillingNotice::make(BillingFailure::describe(std::current_exception())
                                         .value_or(QStringLiteral("Cancelled.")),
                                     std::nullopt, Tone::failed);
    }
    // The caller still learns whether the feedback went through, even with no model left to show
    // it.
    if (!self)
        co_return answer.has_value();
    // Each handler above fills the notice, so there is one whenever the answer is missing.
    if (!answer) {
        m_notice = notice;
        m_submitting = false;
        Q_EMIT changed();
        co_return false;
    }
    m_receipt = FeedbackReceipt{answer->id, answer->kind, answer->status};
    // Announced before the reload, so the receipt doesn't have to wait for the list.
    Q_EMIT changed();
    // Forced, because a list that is already loaded wouldn't contain the new entry.
    QCoro::Task<> relist = loadMine(true);
    co_await std::move(relist);
    if (!self)
        co_return true;
    m_submitting = false;
    Q_EMIT changed();
    co_return true;
}

}  // namespace varnu
