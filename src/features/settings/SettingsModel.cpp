#include "features/settings/SettingsModel.h"

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireProfile.h"

namespace varnu {

namespace {
const SettingsActionState kIdle;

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

QString retryClause(const APIError& error) {
    if (error.retryAfter)
        return QStringLiteral(" Try again in ") + QString::number(*error.retryAfter) +
               QStringLiteral("s.");
    return QStringLiteral(" Try again in a minute.");
}

// The status of an APIError, or nothing for any other error.
}  // namespace

SettingsModel::SettingsModel(APIClient& api, AppModel& app, Clock& clock, QObject* parent)
    : QObject(parent), m_api(api), m_app(app), m_clock(clock) {}

QString SettingsModel::describe(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("Something went wrong. Try again.");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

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
    if (api->code == u"invalid_body")
        return QStringLiteral("The new password must be at least 12 characters.");
    if (api->status == 429)
        return QStringLiteral("Too many attempts.") + retryClause(*api);
    return describe(error);
}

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
    if (body && body->memberCount && *body->memberCount >= 2)
        message += QStringLiteral(" — ") + QString::number(*body->memberCount) +
                   QStringLiteral(" members, counting you");
    message += QStringLiteral(". Remove them, or hand ownership to one of them, and try again.");
    return {message, true};
}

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

std::optional<QString> SettingsModel::terminalThemeOnServer() const {
    if (m_themeWritten)
        return m_themeWritten;
    if (!m_app.me())
        return std::nullopt;
    return m_app.me()->user.terminalTheme;
}

const SettingsActionState& SettingsModel::action(SettingsAction action) const {
    const auto found = m_actions.find(action);
    return found == m_actions.end() ? kIdle : found->second;
}

void SettingsModel::setAction(SettingsAction action, SettingsActionState state) {
    m_actions[action] = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> SettingsModel::runAction(QPointer<SettingsModel> self,
                                                             SettingsAction action, QString subject,
                                                             std::chrono::milliseconds limit,
                                                             Call call, Word word, Call after) {
    if (!self || self->isBusy(action))
        co_return std::nullopt;
    self->setAction(action, {true, std::nullopt, false, subject});
    Clock& clock = self->m_clock;
    std::optional<QString> failure;
    try {
        QCoro::Task<> sending = call();
        QCoro::Task<> raced = SettingsDeadline::run(clock, limit, std::move(sending));
        co_await std::move(raced);
    } catch (...) {
        failure = word ? word(std::current_exception()) : describe(std::current_exception());
    }
    if (!self)
        co_return failure;
    // What follows a success (a reload of the list) never turns it into a failure.
    if (!failure && after) {
        QCoro::Task<> following = after();
        co_await std::move(following);
        if (!self)
            co_return failure;
    }
    self->setAction(action, {false, failure, !failure, subject});
    co_return failure;
}

QCoro::Task<> SettingsModel::loadCursorKey(bool force) {
    return runLoadCursorKey(this, force);
}

QCoro::Task<> SettingsModel::runLoadCursorKey(QPointer<SettingsModel> self, bool force) {
    if (!self || (self->m_cursorKey.isLoaded() && !force))
        co_return;
    self->m_cursorKey = SettingsLoad<CursorApiKeyStatus>::loading();
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    SettingsLoad<CursorApiKeyStatus> result = SettingsLoad<CursorApiKeyStatus>::idle();
    try {
        QCoro::Task<CursorApiKeyStatus> read = cursorApiKeyStatus(self->m_api);
        QCoro::Task<CursorApiKeyStatus> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(read));
        result = SettingsLoad<CursorApiKeyStatus>::loaded(co_await std::move(raced));
    } catch (...) {
        result = SettingsLoad<CursorApiKeyStatus>::failed(describe(std::current_exception()));
    }
    if (!self)
        co_return;
    self->m_cursorKey = std::move(result);
    Q_EMIT self->changed();
}

QCoro::Task<std::optional<QString>> SettingsModel::saveCursorKey(QString key) {
    const QString sent = trimmed(key);
    if (sent.isEmpty())
        co_return QStringLiteral("Paste a key first.");
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    QCoro::Task<std::optional<QString>> run = runAction(
        self, SettingsAction::cursorKey, {}, SettingsDeadline::kCall,
        [api, sent] { return setCursorApiKey(*api, sent); },
        [](std::exception_ptr error) {
            const std::optional<APIError> e = APIError::from(error);
            if (e && e->status == 400)
                return QStringLiteral(
                    "Varnu didn't accept that key. Check you copied the whole "
                    "thing from your Cursor dashboard.");
            return describe(error);
        },
        [self] { return self ? self->loadCursorKey(true) : nothing(); });
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<QString>> SettingsModel::clearCursorKey() {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    // The subject tells the pane a removal runs, not a save.
    return runAction(
        self, SettingsAction::cursorKey, QStringLiteral("clear"), SettingsDeadline::kCall,
        [api] { return clearCursorApiKey(*api); }, {},
        [self] { return self ? self->loadCursorKey(true) : nothing(); });
}

QCoro::Task<std::optional<QString>> SettingsModel::pushTerminalTheme(bool dark) {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    const QString value = dark ? QStringLiteral("dark") : QStringLiteral("light");
    return runAction(
        self, SettingsAction::terminalTheme, value, SettingsDeadline::kCall,
        [api, value] {
            UpdateMeRequest request;
            request.terminalTheme = value;
            return updateMe(*api, request);
        },
        {},
        [self, value]() -> QCoro::Task<> {
            if (!self)
                co_return;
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
    APIClient* api = &m_api;
    if (isBusy(SettingsAction::deleteAccount))
        co_return std::nullopt;
    m_deleteFailure.reset();
    QCoro::Task<std::optional<QString>> run = runAction(
        self, SettingsAction::deleteAccount, {}, SettingsDeadline::kDelete,
        [api] { return deleteMe(*api); },
        [self](std::exception_ptr error) {
            DeleteAccountFailure failure = describeDeleteFailure(error);
            if (self)
                self->m_deleteFailure = failure;
            return failure.message;
        },
        // Signing out takes the whole app to the signed-out state; no deadline of its own.
        [api] { return api->logOut(); });
    const std::optional<QString> failure = co_await std::move(run);
    if (!failure)
        co_return std::nullopt;
    if (self && self->m_deleteFailure)
        co_return self->m_deleteFailure;
    co_return DeleteAccountFailure{*failure, false};
}

QCoro::Task<std::optional<QString>> SettingsModel::saveDisplayName(QString name) {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    const std::optional<QString> sent = trimmedOrNone(name);
    return runAction(
        self, SettingsAction::displayName, {}, SettingsDeadline::kCall,
        [api, sent] {
            UpdateMeRequest request;
            // An empty name is sent as null, which clears it.
            request.displayName.emplace(sent);
            return updateMe(*api, request);
        },
        [](std::exception_ptr error) {
            const std::optional<APIError> e = APIError::from(error);
            if (e && e->status == 400)
                return QStringLiteral(
                    "That name can't be used. Try a shorter one, without "
                    "leading or trailing spaces.");
            return describe(error);
        },
        {});
}

QCoro::Task<std::optional<QString>> SettingsModel::saveProfile(QString firstName, QString lastName,
                                                               QString company, QString role) {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    CompleteProfileRequest request;
    request.firstName = trimmed(firstName);
    request.lastName = trimmed(lastName);
    request.companyName = trimmedOrNone(company);
    request.jobRole = trimmedOrNone(role);
    request.surface = QStringLiteral("macos");
    request.acceptTos = true;
    request.acceptPrivacy = true;
    return runAction(
        self, SettingsAction::profile, {}, SettingsDeadline::kCall,
        [api, request] { return completeProfile(*api, request); },
        [](std::exception_ptr error) {
            const std::optional<APIError> e = APIError::from(error);
            if (e && e->status == 400)
                return QStringLiteral(
                    "Varnu refused those values. First and last name are "
                    "required; try again without unusual characters.");
            return describe(error);
        },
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
    const bool includeRevoked = self->m_includeRevoked;
    Clock& clock = self->m_clock;
    Load result = Load::idle();
    try {
        QCoro::Task<DevicePubkeysResponse> read = devicePubkeys(self->m_api, includeRevoked);
        QCoro::Task<DevicePubkeysResponse> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(read));
        result = Load::loaded((co_await std::move(raced)).devices);
    } catch (...) {
        result = Load::failed(describe(std::current_exception()));
    }
    if (!self)
        co_return;
    self->m_devices = std::move(result);
    Q_EMIT self->changed();
}

QCoro::Task<std::optional<QString>> SettingsModel::revokeOtherSessions() {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    return runAction(
        self, SettingsAction::revokeOthers, {}, SettingsDeadline::kCall,
        [api] { return api->revokeOtherSessions(); }, {},
        [self] { return self ? self->loadDevices(true) : nothing(); });
}

QCoro::Task<std::optional<QString>> SettingsModel::changePassword(QString current,
                                                                  QString replacement) {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    // Passwords are sent exactly as typed.
    ChangePasswordRequest request{std::move(current), std::move(replacement)};
    return runAction(self, SettingsAction::password, {}, SettingsDeadline::kCall,
                     [api, request] { return varnu::changePassword(*api, request); },
                     &SettingsModel::describePasswordFailure, {});
}

QCoro::Task<std::optional<QString>> SettingsModel::revokeDevice(QString keyId) {
    QPointer<SettingsModel> self(this);
    APIClient* api = &m_api;
    return runAction(
        self, SettingsAction::revokeDevice, keyId, SettingsDeadline::kCall,
        [api, keyId] { return revokeDevicePubkey(*api, keyId); }, {},
        [self] { return self ? self->loadDevices(true) : nothing(); });
}

}  // namespace varnu
