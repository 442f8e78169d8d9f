/*
 * Runs a coroutine without an awaiter, inside a wrapper that ends its exceptions.
 */
#include "platform/Cancellation.h"

namespace varnu {

namespace {
// `what` is held as a bare pointer across the await, so it must outlive the task, as a literal
// does.
QCoro::Task<> guarded(QCoro::Task<> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        qCWarning(logApp) << "detached task" << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(logApp) << "detached task" << what << "failed";
    }
}
}  // namespace

void detach(QCoro::Task<> task, const char* what) {
    guarded(std::move(task), what);
}

}  // namespace varnu
