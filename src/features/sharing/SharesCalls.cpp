/*
 * Fills the sharing calls with ones that go over the wire. SharesCalls::live() puts a lambda in
 * each slot; the lambda passes a guarded client pointer and its arguments to a small coroutine,
 * which checks the pointer and then awaits the matching wire call. A client already destroyed when
 * a call is made ends in a thrown 401 error, out of the awaited task.
 */
#include "features/sharing/SharesCalls.h"

#include <QPointer>

#include "wire/APIClient.h"
#include "wire/APIError.h"

namespace varnu {

namespace {

QCoro::Task<std::vector<TranscriptShare>> mineOf(QPointer<APIClient> api) {
    if (!api)
        throw APIError(401, QStringLiteral("not_signed_in"));
    QCoro::Task<std::vector<TranscriptShare>> call = myTranscriptShares(*api);
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<TranscriptShare>> readersOf(QPointer<APIClient> api, QString id) {
    if (!api)
        throw APIError(401, QStringLiteral("not_signed_in"));
    QCoro::Task<std::vector<TranscriptShare>> call = transcriptShares(*api, std::move(id));
    co_return co_await std::move(call);
}

QCoro::Task<> acceptOf(QPointer<APIClient> api, QString id) {
    if (!api)
        throw APIError(401, QStringLiteral("not_signed_in"));
    QCoro::Task<TranscriptShare> call = acceptTranscriptShare(*api, std::move(id));
    // The share in the answer is dropped; TranscriptSharesModel reads its list again after an
    // accept.
    co_await std::move(call);
}

QCoro::Task<> endOf(QPointer<APIClient> api, QString id) {
    if (!api)
        throw APIError(401, QStringLiteral("not_signed_in"));
    QCoro::Task<> call = endTranscriptShare(*api, std::move(id));
    co_await std::move(call);
}

QCoro::Task<> grantOf(QPointer<APIClient> api, QString id, GrantTranscriptShareRequest request) {
    if (!api)
        throw APIError(401, QStringLiteral("not_signed_in"));
    QCoro::Task<TranscriptShare> call = grantTranscriptShare(*api, std::move(id), request);
    co_await std::move(call);
}

}  // namespace

SharesCalls SharesCalls::live(APIClient& api) {
    QPointer<APIClient> client(&api);
    SharesCalls calls;
    // The coroutines are free functions with arguments by value, so a running one keeps its own
    // copies. A lambda that was itself the coroutine would read its captures from the
    // std::function, which may be gone by then.
    calls.mine = [client] { return mineOf(client); };
    calls.readers = [client](QString id) { return readersOf(client, std::move(id)); };
    calls.accept = [client](QString id) { return acceptOf(client, std::move(id)); };
    calls.end = [client](QString id) { return endOf(client, std::move(id)); };
    calls.grant = [client](QString id, GrantTranscriptShareRequest request) {
        return grantOf(client, std::move(id), std::move(request));
    };
    return calls;
}

}  // namespace varnu
