/*
 * Holds the personal settings' loaded data and runs their writes, turning failures into sentences
 * a person can read. Reads go through askSettings and end as a loaded or failed load state. Writes
 * go through SettingsActions::run, which answers the failure's sentence or none, and several
 * reload what they changed as their follow-up. Work that outlasts a call holds a QPointer and
 * checks it before touching the model again, since the model may be destroyed meanwhile. The
 * changed signal tells views to read the state again.
 */
#include "features/settings/SettingsModel.h"

#include "features/settings/SettingsAnswer.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Thrown.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireProfile.h"

namespace varnu {

namespace {
// A finished task for follow-ups whose model is gone: they must still return something that can be
// awaited.
QCoro::Task<> nothing() {
    co_return;
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

std::optional<QString> trimmedOrNone(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Starts with a space because it is appended to a finished sentence: a retryAfter of 30 gives "
// Try again in 30s."
QString retryClause(const APIError& error) {
    if (error.retryAfter)
        return QStringLiteral(" Try again in ") + QString::number(*error.retryAfter) +
               QStringLiteral("s.");
    return QStringLiteral(" Try again in a minute.");
}

// The status of an APIError, or nothing for any other error.
}  // namespace

SettingsModel::SettingsModel(SettingsCalls calls, AppModel& app, Clock& clock, QObject* parent)
    : QObject(parent),
      m_calls(std::move(calls)),
      m_app(app),
      m_clock(clock),
      m_actions(clock, [](std::exception_ptr error) { return describe(error); }) {
    // Passes on every change of a write's state, so a view needs to listen to the model alone.
    connect(&m_actions, &SettingsActions::changed, this, &SettingsModel::changed);
}

QString SettingsModel::describe(std::exception_ptr error) {
    return describeThrown<QString>(
        error, [](const std::exception& e) { return describe(e); },
        QStringLiteral("Something went wrong. Try again."));
}

// The order of the checks decides the sentence. Cancellation and the deadline are their own
// exception types and come before the APIError cast. Among API errors, 401 and 0 win over the
// error code, and a code with copy of its own wins over the general 5xx sentence. So a 503 whose
// code has copy shows that copy, and one without shows the "having trouble" sentence.
QString SettingsModel::describe(const std::exception& error) {
    if (dynamic_cast<const Cancelled*>(&error))
        return QStringLiteral("Cancelled.");
    if (dynamic_cast<const SettingsDeadline::Expired*>(&error))
        return QStringLiteral(
            "Varnu didn't answer in time. Check your connection, then try again.");
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (!api)
        return QStringLiteral("Something went wrong. Try again.");
    if (api->status == 401)
        return QStringLiteral("Your session ended. Sign in again to continue.");
    // A cancelled request is a request that got no answer.
    if (api->status == 0)
        return QStringLiteral("Can't reach Varnu. Check your connection, then try again.");
    if (std::optional<QString> copy = WireErrorCode(api->code).actionableCopy())
        return *copy;
    if (api->status >= 500)
        return QStringLiteral("Varnu is having trouble right now. Try again in a moment.");
    return api->displayText();
}

// Words a status of 400 with the caller's sentence and leaves the rest to describe, so a 401
// during a save still says that the session ended. The sentence is captured by value because the
// returned function runs later, when the write fails.
SettingsActions::Word SettingsModel::refusedAs(QString refused) {
    return [refused = std::move(refused)](std::exception_ptr error) {
        const std::optional<APIError> e = APIError::from(error);
        return e && e->status == 400 ? refused : describe(error);
    };
}

// Looks at the error code first, since a code says more than a status. Errors that are not an
// APIError, such as an expired deadline, and codes not listed here fall through to describe.
QString SettingsModel::describePasswordFailure(std::exception_ptr error) {
    const std::optional<APIError> api = APIError::from(error);
    if (!api)
        return describe(error);
    static const QStringList wrong{
        QStringLiteral("invalid_current_password"), QStringLiteral("invalid_credentials"),
        QStringLiteral("invalid_password"), QStringLiteral("wrong_password"),
        QStringLiteral("incorrect_password")};
    if (wrong.contains(api->code))
        return QStringLiteral("Current password is wrong.");
    if (api->code == u"rate_limited")
        return QStringLiteral("Too many attempts.") + retryClause(*api);
    // The 12 is written out here, so it has to change together with
    // PasswordChange::kMinimumLength.
    if (api->code == u"invalid_body")
        return QStringLiteral("The new password must be at least 12 characters.");
    // Catches a 429 that came with some code other than rate_limited; both get the same sentence.
    if (api->status == 429)
        return QStringLiteral("Too many attempts.") + retryClause(*api);
    return describe(error);
}

// The flag is true just for the refusal over an owned organisation with members, so a caller can
// tell it from other failures without reading the message. With accountName "Acme" and memberCount
// 3 the message reads "You own Acme, and it still has other people in it — 3 members, counting
// you. Remove them, or hand ownership to one of them, and try again."
SettingsModel::DeleteAccountFailure SettingsModel::describeDeleteFailure(std::exception_ptr error) {
    const std::optional<APIError> api = APIError::from(error);
    if (!api || api->code != u"owned_team_has_members")
        return {describe(error), false};
    const std::optional<WireErrorBody>& body = api->body;
    QString message;
    if (body && body->accountName && !body->accountName->isEmpty())
        message = QStringLiteral("You own ") + *body->accountName +
                  QStringLiteral(", and it still has other people in it");
    else
        message = QStringLiteral("You own an organisation that still has other people in it");
    // The count includes the owner, so a count below 2 would contradict "other people" and is left
    // out.
    if (body && body->memberCount && *body->memberCount >= 2)
        message += QStringLiteral(" — ") + QString::number(*body->memberCount) +
                   QStringLiteral(" members, counting you");
    message += QStringLiteral(". Remove them, or hand ownership to one of them, and try again.");
    return {message, true};
}

// Records the choice and loads nothing: a list already loaded stays as it is until
// loadDevices(true) asks again.
void SettingsModel::setIncludeRevokedDevices(bool include) {
    if (include == m_includeRevoked)
        return;
    m_includeRevoked = include;
    Q_EMIT changed();
}

void SettingsModel::setThisDeviceFingerprint(std::optional<QString> fingerprint) {
    if (fingerprint == m_thisDevice)
        return;
    m_thisDevice = std::move(fingerprint);
    Q_EMIT changed();
}

// A theme this model wrote successfully wins over the one in the loaded user, which may date from
// before the write. None means that no user is loaded or that the user has no theme stored.
std::optional<QString> SettingsModel::terminalThemeOnServer() const {
    if (m_themeWritten)
        return m_themeWritten;
    if (!m_app.me())
        return std::nullopt;
    return m_app.me()->user.terminalTheme;
}

QCoro::Task<> SettingsModel::loadCursorKey(bool force) {
    return runLoadCursorKey(this, force);
}

// Static, with the model held as a QPointer in the coroutine's own frame: the pointer turns null
// when the model is destroyed during the wait, where a plain this would dangle. Without force a
// loaded status is kept; a failed one is asked for again.
QCoro::Task<> SettingsModel::runLoadCursorKey(QPointer<SettingsModel> self, bool force) {
    if (!self || (self->m_cursorKey.isLoaded() && !force))
        co_return;
    // A forced reload replaces the old value at once, so views show loading rather than the
    // previous status.
    self->m_cursorKey = SettingsLoad<CursorApiKeyStatus>::loading();
    Q_EMIT self->changed();
    QCoro::Task<SettingsAnswer<CursorApiKeyStatus>> asking =
        askSettings(self->m_clock, self->m_calls.cursorKey(), &SettingsModel::describe);
    SettingsAnswer<CursorApiKeyStatus> got = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_cursorKey = got.answer
                            ? SettingsLoad<CursorApiKeyStatus>::loaded(std::move(*got.answer))
                            : SettingsLoad<CursorApiKeyStatus>::failed(got.failure);
    Q_EMIT self->changed();
}

QCoro::Task<std::optional<QString>> SettingsModel::saveCursorKey(QString key) {
    const QString sent = trimmed(key);
    // Answered before any run starts, so the action's stored state doesn't change and nothing is
    // sent.
    if (sent.isEmpty())
        co_return QStringLiteral("Paste a key first.");
    QPointer<SettingsModel> self(this);
    // The call copies the send function and the trimmed key, so it needs nothing from the model
    // once started. The forced reload afterwards is needed because the status loaded earlier would
    // otherwise be kept.
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, SettingsAction::cursorKey, {}, SettingsDeadline::kCall,
        [send = m_calls.setCursorKey, sent] { return send(sent); },
        refusedAs(QStringLiteral("Varnu didn't accept that key. Check you copied the whole "
                                 "thing from your Cursor dashboard.")),
        [self] { return self ? self->loadCursorKey(true) : nothing(); });
    co_return co_await std::move(run);
}

// Uses the same action key as saveCursorKey: while either is busy, the other sends nothing and
// answers none.
QCoro::Task<std::optional<QString>> SettingsModel::clearCursorKey() {
    QPointer<SettingsModel> self(this);
    // The subject tells the pane a removal runs, not a save.
    return SettingsActions::run(&m_actions, SettingsAction::cursorKey, QStringLiteral("clear"),
                                SettingsDeadline::kCall, m_calls.clearCursorKey, {},
                                [self] { return self ? self->loadCursorKey(true) : nothing(); });
}

QCoro::Task<std::optional<QString>> SettingsModel::pushTerminalTheme(bool dark) {
    QPointer<SettingsModel> self(this);
    const QString value = dark ? QStringLiteral("dark") : QStringLiteral("light");
    return SettingsActions::run(
        &m_actions, SettingsAction::terminalTheme, value, SettingsDeadline::kCall,
        [send = m_calls.updateMe, value] {
            UpdateMeRequest request;
            request.terminalTheme = value;
            return send(request);
        },
        {},
        [self, value]() -> QCoro::Task<> {
            if (!self)
                co_return;
            // Writing the same theme again emits nothing, but the app model is still told below.
            if (self->m_themeWritten != value) {
                self->m_themeWritten = value;
                Q_EMIT self->changed();
            }
            // The terminals open now read the person's colours from the app model.
            if (self)
                self->m_app.notePinnedTerminalTheme(value);
            co_return;
        });
}

QCoro::Task<std::optional<SettingsModel::DeleteAccountFailure>> SettingsModel::deleteAccount() {
    QPointer<SettingsModel> self(this);
    // Must come before the reset below: a second click during a deletion would otherwise wipe the
    // failure that the running one has recorded.
    if (isBusy(SettingsAction::deleteAccount))
        co_return std::nullopt;
    m_deleteFailure.reset();
    // SettingsActions::run answers a sentence only, so the wording function also stores the whole
    // failure, flag included, in m_deleteFailure for use after the await. Sign-out is the
    // follow-up: it runs only once the account is deleted, and if it fails the deletion still
    // counts as a success.
    QCoro::Task<std::optional<QString>> run = SettingsActions::run(
        &m_actions, SettingsAction::deleteAccount, {}, SettingsDeadline::kDelete, m_calls.deleteMe,
        [self](std::exception_ptr error) {
            DeleteAccountFailure failure = describeDeleteFailure(error);
            if (self)
                self->m_deleteFailure = failure;
            return failure.message;
        },
        // Signing out takes the whole app to the signed-out state; no deadline of its own.
        m_calls.signOut);
    const std::optional<QString> failure = co_await std::move(run);
    if (!failure)
        co_return std::nullopt;
    if (self && self->m_deleteFailure)
        co_return self->m_deleteFailure;
    // Reached when the model is gone or its stored failure was cleared; the sentence survives,
    // without the flag.
    co_return DeleteAccountFailure{*failure, false};
}

QCoro::Task<std::optional<QString>> SettingsModel::saveDisplayName(QString name) {
    QPointer<SettingsModel> self(this);
    const std::optional<QString> sent = trimmedOrNone(name);
    return SettingsActions::run(
        &m_actions, SettingsAction::displayName, {}, SettingsDeadline::kCall,
        [send = m_calls.updateMe, sent] {
            // The outer optional says that the name is part of the update, the inner one what it
            // becomes: "  Ann " sends "Ann", and blanks alone send null.
            UpdateMeRequest request;
            // An empty name is sent as null, which clears it.
            request.displayName.emplace(sent);
            return send(request);
        },
        refusedAs(QStringLiteral("That name can't be used. Try a shorter one, without "
                                 "leading or trailing spaces.")),
        {});
}

// Checks neither the names nor the consent boxes; ProfileForm::canSaveProfile holds those rules.
// Blank names go out as empty text, while a blank company or role goes out as none.
QCoro::Task<std::optional<QString>> SettingsModel::saveProfile(QString firstName, QString lastName,
                                                               QString company, QString role) {
    QPointer<SettingsModel> self(this);
    CompleteProfileRequest request;
    request.firstName = trimmed(firstName);
    request.lastName = trimmed(lastName);
    request.companyName = trimmedOrNone(company);
    request.jobRole = trimmedOrNone(role);
    request.surface = QStringLiteral("macos");
    request.acceptTos = true;
    request.acceptPrivacy = true;
    return SettingsActions::run(
        &m_actions, SettingsAction::profile, {}, SettingsDeadline::kCall,
        [send = m_calls.completeProfile, request] { return send(request); },
        refusedAs(QStringLiteral("Varnu refused those values. First and last name are "
                                 "required; try again without unusual characters.")),
        {});
}

QCoro::Task<> SettingsModel::loadDevices(bool force) {
    return runLoadDevices(this, force);
}

QCoro::Task<> SettingsModel::runLoadDevices(QPointer<SettingsModel> self, bool force) {
    using Load = SettingsLoad<std::vector<DevicePubkey>>;
    if (!self || (self->m_devices.isLoaded() && !force))
        co_return;
    // Not joined: a second load runs beside the first, and the later answer decides.
    self->m_devices = Load::loading();
    Q_EMIT self->changed();
    // Read once when the request starts: switching the choice during the wait affects the next
    // load, not this one.
    const bool includeRevoked = self->m_includeRevoked;
    QCoro::Task<SettingsAnswer<DevicePubkeysResponse>> asking =
        askSettings(self->m_clock, self->m_calls.devices(includeRevoked), &SettingsModel::describe);
    SettingsAnswer<DevicePubkeysResponse> got = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_devices =
        got.answer ? Load::loaded(std::move(got.answer->devices)) : Load::failed(got.failure);
    Q_EMIT self->changed();
}

// The follow-up reloads the devices even if they were already loaded, and the action stays busy
// until that reload ends.
QCoro::Task<std::optional<QString>> SettingsModel::revokeOtherSessions() {
    QPointer<SettingsModel> self(this);
    return SettingsActions::run(&m_actions, SettingsAction::revokeOthers, {},
                                SettingsDeadline::kCall, m_calls.revokeOtherSessions, {},
                                [self] { return self ? self->loadDevices(true) : nothing(); });
}

QCoro::Task<std::optional<QString>> SettingsModel::changePassword(QString current,
                                                                  QString replacement) {
    // Passwords are sent exactly as typed.
    ChangePasswordRequest request{std::move(current), std::move(replacement)};
    // There is no follow-up, and failures go through describePasswordFailure so that a wrong
    // current password is named as such.
    return SettingsActions::run(&m_actions, SettingsAction::password, {}, SettingsDeadline::kCall,
                                [send = m_calls.changePassword, request] { return send(request); },
                                &SettingsModel::describePasswordFailure, {});
}

// All devices share one action key, so while one revocation is busy a second sends nothing. The
// keyId goes along as the subject, which lets a view mark the row concerned.
QCoro::Task<std::optional<QString>> SettingsModel::revokeDevice(QString keyId) {
    QPointer<SettingsModel> self(this);
    return SettingsActions::run(
        &m_actions, SettingsAction::revokeDevice, keyId, SettingsDeadline::kCall,
        [send = m_calls.revokeDevice, keyId] { return send(keyId); }, {},
        [self] { return self ? self->loadDevices(true) : nothing(); });
}

}  // namespace varnu
