/*
 * Fills the two call tables by binding each entry to a wire function or to the organisation
 * switcher. The entries keep plain pointers and own nothing they point to; arguments arrive by
 * value and are moved onward.
 */
#include "features/organisation/OrganisationCalls.h"

namespace varnu {

OrganisationCalls OrganisationCalls::live(APIClient& api, AppModel& app, Clock& clock) {
    // The lambdas copy this pointer, so none of them refers to a local of this function after it
    // returns.
    APIClient* client = &api;
    OrganisationCalls calls;
    calls.create = [client](QString name) { return createAccount(*client, std::move(name)); };
    calls.rename = [client](QString accountId, QString name) {
        return renameAccount(*client, std::move(accountId), std::move(name));
    };
    calls.leave = [client](QString accountId) {
        return leaveAccount(*client, std::move(accountId));
    };
    calls.remove = [client](QString accountId) {
        return deleteAccount(*client, std::move(accountId));
    };
    calls.switchTo = [client, model = &app, wait = &clock](QString accountId) {
        return OrganisationSwitcher::switchAccount(model, client, wait, std::move(accountId));
    };
    return calls;
}

ActivityCalls ActivityCalls::live(APIClient& api) {
    APIClient* client = &api;
    ActivityCalls calls;
    calls.audit = [client](QString accountId, qint64 limit, std::optional<QDateTime> before) {
        // The namespace is spelled out because a bare `audit` would find the struct's own member
        // of that name instead of the wire function.
        return varnu::audit(*client, std::move(accountId), limit, std::move(before));
    };
    calls.members = [client](QString accountId) {
        return accountMembers(*client, std::move(accountId));
    };
    return calls;
}

}  // namespace varnu
