/*
 * Loads the sign-in methods linked to an account and runs the connecting and disconnecting of
 * them, one at a time. A load reads the links first and the offered providers second, and ends in
 * one section that the queries read. Connecting and disconnecting both go through begin, which
 * marks the object busy, and the run clears that mark once its outcome is known and the list is up
 * to date. The coroutines are static and hold a QPointer, which they test after each wait because
 * the object may be gone by then.
 */
#include "features/settings/SignInMethods.h"

#include "features/auth/AuthService.h"
#include "features/auth/LiveAuthService.h"
#include "features/auth/SsoLinkFlow.h"
#include "features/settings/SettingsDeadline.h"
#include "features/settings/SettingsModel.h"
#include "wire/APIClient.h"
#include "wire/APIError.h"

namespace varnu {

namespace {
QCoro::Task<std::vector<SsoProvider>> providersOf(APIClient& api) {
    QCoro::Task<SsoProvidersResponse> read = api.ssoProviders();
    co_return (co_await std::move(read)).providers;
}

QCoro::Task<std::optional<SsoSay>> noBrowser(SsoProvider provider) {
    co_return SsoCopy::linkResult(QStringLiteral("no_browser"), provider.label);
}
}  // namespace

SignInMethodsCalls SignInMethodsCalls::live(APIClient& api, AuthService* auth) {
    SignInMethodsCalls calls;
    // The lambdas keep bare pointers, so the client, and the auth service where there is one, must
    // outlive these calls and the tasks they start.
    APIClient* client = &api;
    calls.links = [client] { return ssoLinks(*client); };
    calls.providers = [client] { return providersOf(*client); };
    calls.unlink = [client](QString provider) { return unlinkSso(*client, std::move(provider)); };
    calls.connect = [auth](SsoProvider provider) {
        // Without an auth service the trip still answers, with the no-browser sentence, so
        // runConnect handles it like any other result.
        if (!auth)
            return noBrowser(std::move(provider));
        return SsoLinkFlow::connect(*auth, std::move(provider));
    };
    return calls;
}

SignInMethods::SignInMethods(SignInMethodsCalls calls, Clock& clock,
                             std::function<std::optional<QString>()> email, QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_clock(clock), m_email(std::move(email)) {}

// Falls back to the bare id when the offered list is unknown or no longer holds the provider, so a
// linked row still has a name.
QString SignInMethods::label(const QString& provider,
                             const std::optional<std::vector<SsoProvider>>& offered) {
    if (offered)
        for (const SsoProvider& p : *offered)
            if (p.id == provider)
                return p.label;
    return provider;
}

// True only without a password and with this as the single link. With two links and no password it
// is false for both, since either one still opens the account.
bool SignInMethods::isOnlyWayIn(const QString& provider, const SsoLinks& links) {
    return !links.hasPassword && links.links.size() == 1 &&
           links.links.front().provider == provider;
}

std::vector<SsoProvider> SignInMethods::unconnected(const Model& model) {
    std::vector<SsoProvider> out;
    // An unknown list gives no rows to connect, the same as an empty one. With a, b and c offered
    // and b linked, the loop below returns a and c in the offered order.
    if (!model.offered)
        return out;
    for (const SsoProvider& p : *model.offered) {
        bool linked = false;
        for (const SsoLinkRow& row : model.links.links)
            linked = linked || row.provider == p.id;
        if (!linked)
            out.push_back(p);
    }
    return out;
}

bool SignInMethods::shows() const {
    switch (m_section.kind) {
        case Kind::loading:
        case Kind::absent:
            return false;
        case Kind::failed:
            return true;
        case Kind::ready:
            // Hidden only when nothing is linked and the server is known to offer nothing. If the
            // offered list could not be read, the section shows even without links.
            return !(m_section.model.links.links.empty() && m_section.model.offered &&
                     m_section.model.offered->empty());
    }
    return false;
}

QCoro::Task<> SignInMethods::load(bool force) {
    return runLoad(this, force);
}

void SignInMethods::reload() {
    detach(runLoad(this, true), "sign-in methods");
}

QCoro::Task<> SignInMethods::runLoad(QPointer<SignInMethods> self, bool force) {
    if (!self)
        co_return;
    // A section that is not ready starts over, even without force. A ready one stays in place
    // during a forced refresh, so its rows remain on screen until the answer comes.
    if (self->m_section.kind != Kind::ready)
        self->m_section = Section{};
    else if (!force)
        co_return;
    self->m_refreshing = true;
    Q_EMIT self->changed();
    Clock& clock = self->m_clock;
    SsoLinks links;
    try {
        QCoro::Task<SsoLinks> reading = self->m_calls.links();
        QCoro::Task<SsoLinks> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(reading));
        links = co_await std::move(raced);
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        Section failed;
        try {
            std::rethrow_exception(error);
        } catch (const APIError& e) {
            // A 404 makes the section absent, which shows() hides without a word. Another status,
            // say 500, gives a failed section with a sentence, and that replaces rows that were
            // ready before.
            failed.kind = e.status == 404 ? Kind::absent : Kind::failed;
        } catch (...) {
            failed.kind = Kind::failed;
        }
        if (failed.kind == Kind::failed)
            failed.failure = SettingsModel::describe(error);
        self->m_section = failed;
        self->m_refreshing = false;
        Q_EMIT self->changed();
        co_return;
    }
    if (!self)
        co_return;
    // Only then the offered providers: the two requests never run together.
    std::optional<std::vector<SsoProvider>> offered;
    // A failure here does not fail the load: offered stays none, which the other methods keep
    // apart from an empty list.
    try {
        QCoro::Task<std::vector<SsoProvider>> reading = self->m_calls.providers();
        QCoro::Task<std::vector<SsoProvider>> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(reading));
        offered = co_await std::move(raced);
    } catch (...) {
        // Shown without the offered rows, with a word about why.
    }
    if (!self)
        co_return;
    // Links and offered list are put in place together, so no listener sees new links beside an
    // old list.
    self->m_section = Section{Kind::ready, Model{std::move(links), std::move(offered)}, {}};
    self->m_refreshing = false;
    Q_EMIT self->changed();
}

void SignInMethods::connect(SsoProvider provider) {
    if (m_busy)
        return;
    // The lambda only calls the static coroutine, which copies its arguments into its own frame,
    // so the lambda may die while the run is still waiting.
    begin(
        provider.id, [this, provider] { return runConnect(this, provider); },
        "connect sign-in method");
}

// Callers check m_busy first. The state is set and signalled before run() because a QCoro task
// starts at once and may finish before it returns; marking busy afterwards could then leave the
// mark on for good.
void SignInMethods::begin(QString provider, const std::function<QCoro::Task<>()>& run,
                          const char* what) {
    m_busy = std::move(provider);
    m_problem.reset();
    m_done.reset();
    Q_EMIT changed();
    detach(run(), what);
}

// Signals the outcome the caller has just stored, then stays busy until the fresh list is in, so
// no other action starts from outdated rows.
QCoro::Task<> SignInMethods::reloadThenSettle(QPointer<SignInMethods> self) {
    Q_EMIT self->changed();
    QCoro::Task<> loading = runLoad(self, true);
    co_await std::move(loading);
    if (!self)
        co_return;
    self->m_busy.reset();
    Q_EMIT self->changed();
}

QCoro::Task<> SignInMethods::runConnect(QPointer<SignInMethods> self, SsoProvider provider) {
    // No deadline is put on this call here, unlike the loads and the unlink.
    QCoro::Task<std::optional<SsoSay>> trip = self->m_calls.connect(provider);
    const std::optional<SsoSay> said = co_await std::move(trip);
    if (!self)
        co_return;
    if (!said) {
        // The person closed the browser: nothing to say.
        self->m_busy.reset();
        Q_EMIT self->changed();
        co_return;
    }
    // Success is recognised by comparing the whole answer with the "ok" sentence for the same
    // label, so both must come from SsoCopy::linkResult. Anything else is shown as a problem.
    if (*said == SsoCopy::linkResult(QStringLiteral("ok"), provider.label))
        self->m_done = said->text;
    else
        self->m_problem = said;
    QCoro::Task<> settling = reloadThenSettle(self);
    co_await std::move(settling);
}

void SignInMethods::askToDisconnect(const QString& provider) {
    if (m_section.kind != Kind::ready || m_busy)
        return;
    const Model& model = m_section.model;
    // With the offered list unknown, the provider counts as one that can be connected again; with
    // a list, only if it is in it. This picks the wording of confirmationMessage.
    bool offered = !model.offered;
    if (model.offered)
        for (const SsoProvider& p : *model.offered)
            offered = offered || p.id == provider;
    m_pending = Pending{provider, label(provider, model.offered), offered};
    Q_EMIT changed();
}

void SignInMethods::cancelDisconnect() {
    if (!m_pending)
        return;
    m_pending.reset();
    Q_EMIT changed();
}

QString SignInMethods::confirmationMessage(const Pending& pending) {
    if (pending.reconnectable)
        return QStringLiteral("“") + pending.label +
               QStringLiteral(
                   "” stops being a way into this Varnu account. Nothing else changes "
                   "— your workspaces, hosts and organisations are untouched — and "
                   "you can connect it again from here whenever you like.");
    return QStringLiteral("“") + pending.label +
           QStringLiteral(
               "” stops being a way into this Varnu account. This server isn't set up "
               "for it any more, so there is no way to connect it back: the row goes "
               "and does not come back. Nothing else changes — your workspaces, hosts "
               "and organisations are untouched.");
}

// Taken by value, so the reset on the next line cannot empty it even when the caller passes the
// pending question itself. While another action runs, the question is closed and nothing is sent.
void SignInMethods::disconnect(Pending pending) {
    m_pending.reset();
    if (m_busy) {
        Q_EMIT changed();
        return;
    }
    begin(
        pending.provider, [this, pending] { return runDisconnect(this, pending); },
        "disconnect sign-in method");
}

QCoro::Task<> SignInMethods::runDisconnect(QPointer<SignInMethods> self, Pending pending) {
    Clock& clock = self->m_clock;
    std::optional<SsoUnlinkResult> result;
    // Kept for after the handler, because C++ allows no co_await inside a catch block and the
    // failure path has to wait for a reload.
    std::exception_ptr error;
    try {
        QCoro::Task<SsoUnlinkResult> unlinking = self->m_calls.unlink(pending.provider);
        QCoro::Task<SsoUnlinkResult> raced =
            SettingsDeadline::run(clock, SettingsDeadline::kCall, std::move(unlinking));
        result = co_await std::move(raced);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (result) {
        // The answer carries the remaining links, so success needs no reload. The offered list
        // stays as it was, and a section that is no longer ready is left alone.
        if (self->m_section.kind == Kind::ready)
            self->m_section.model.links = SsoLinks{result->links, result->hasPassword};
        self->m_done =
            pending.label +
            (result->removed
                 ? QStringLiteral(" is disconnected. It can't open this account any more.")
                 : QStringLiteral(" wasn't connected to this account, so nothing changed."));
        self->m_busy.reset();
        Q_EMIT self->changed();
        co_return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        // These statuses get the sentences written for unlinking, the rest the general one: 409
        // goes to unlinkFailure, 500 to describe.
        const bool own = e.status == 0 || e.status == 404 || e.status == 409 || e.status == 429;
        self->m_problem =
            own ? SsoCopy::unlinkFailure(authFailureOf(e), pending.label,
                                         self->m_email ? self->m_email() : std::nullopt)
                : SsoSay{SettingsModel::describe(error), std::nullopt};
    } catch (...) {
        self->m_problem = SsoSay{SettingsModel::describe(error), std::nullopt};
    }
    // Reloads after a failure too: a call that ran out of time may still have removed the link on
    // the server.
    QCoro::Task<> settling = reloadThenSettle(self);
    co_await std::move(settling);
}

}  // namespace varnu
