/*
 * Binds each entry of AuthCalls to one APIClient. Some entries call a method of the client and
 * others a free function that takes it; both hand back a task the caller awaits. Arguments are
 * taken by value and moved along. Only the completion of single sign-on needs its result
 * converted, which a small coroutine does.
 */
#include "features/auth/AuthCalls.h"

#include "wire/APIClient.h"
#include "wire/WireAccount.h"
#include "wire/WireProfile.h"

namespace varnu {

namespace {
// A coroutine of its own rather than a coroutine lambda: its parameters live in the coroutine
// frame, whereas captures would die with the lambda object, perhaps before the call resumes.
QCoro::Task<SsoCompleted> completeSsoOver(APIClient* client, QString request, QString inviteCode,
                                          QString verifier) {
    QCoro::Task<APIClient::SsoCompletion> call =
        client->completeSso(std::move(request), std::move(inviteCode), std::move(verifier));
    const APIClient::SsoCompletion done = co_await std::move(call);
    // The flag is true only for verificationSent; any other kind gives false, and the email is
    // passed on in both cases.
    co_return SsoCompleted{done.kind == APIClient::SsoCompletion::Kind::verificationSent,
                           done.email};
}
}  // namespace

AuthCalls AuthCalls::live(APIClient& api) {
    APIClient* client = &api;
    AuthCalls calls;
    calls.logIn = [client](QString email, QString password) {
        return client->logIn(std::move(email), std::move(password));
    };
    calls.logOut = [client] { return client->logOut(); };
    calls.ssoProviders = [client] { return client->ssoProviders(); };
    // The varnu:: prefix is needed: inside this static member the bare name would find the
    // struct's own field. The same holds for the other prefixed calls below.
    calls.ssoLinks = [client] { return varnu::ssoLinks(*client); };
    calls.exchangeSso = [client](QString code, QString verifier) {
        return client->exchangeSso(std::move(code), std::move(verifier));
    };
    calls.completeSso = [client](QString request, QString inviteCode, QString verifier) {
        return completeSsoOver(client, std::move(request), std::move(inviteCode),
                               std::move(verifier));
    };
    calls.createAccount = [client](QString name) {
        return varnu::createAccount(*client, std::move(name));
    };
    calls.completeProfile = [client](CompleteProfileRequest request) {
        return varnu::completeProfile(*client, std::move(request));
    };
    calls.acceptInvitation = [client](QString token) {
        return varnu::acceptInvitation(*client, std::move(token));
    };
    calls.switchAccount = [client](QString accountId) {
        return varnu::switchAccount(*client, std::move(accountId));
    };
    return calls;
}

}  // namespace varnu
