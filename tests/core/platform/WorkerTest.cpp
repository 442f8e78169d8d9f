/*
 * Checks that work handed to a worker runs off the calling thread while its value or exception
 * comes back on that thread. run() starts a task through collect() and turns the event loop until
 * the shared Outcome is marked done. The list test replaces the worker with a runner that only
 * stores jobs, so it decides when the freeing happens. The decode test uses the direct decode as
 * the reference for the one on a worker.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/Worker.h"
#include "wire/Wire.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    QThread* resumedOn = nullptr;
};

// The task and the outcome are taken by value so that the coroutine holds both while suspended.
// Sharing the outcome also keeps it valid if run() gives up at its deadline and the task finishes
// later. `done` is set last, after the result and the thread are recorded.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->resumedOn = QThread::currentThread();
    out->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    collect<T>(std::move(task), out);
    // Events have to be processed during the wait, because the task resumes on this same thread;
    // simply blocking would hold it up. After ten seconds the check below fails but still returns
    // the unfinished outcome, so callers must not assume a value or an error.
    QDeadlineTimer deadline(10000);
    while (!out->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(out->done);
    return out;
}

TEST(Worker, RunsOffTheCallersThreadAndResumesOnIt) {
    QThread* ranOn = nullptr;
    auto out = run(onWorker<int>([&ranOn] {
        ranOn = QThread::currentThread();
        return 42;
    }));
    EXPECT_EQ(out->value, 42);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(out->resumedOn, QThread::currentThread());

    auto failed = run(onWorker<int>([]() -> int { throw std::runtime_error("no luck"); }));
    ASSERT_TRUE(failed->error);
    EXPECT_THROW(std::rethrow_exception(failed->error), std::runtime_error);
    EXPECT_EQ(failed->resumedOn, QThread::currentThread());
}

// The decode on a worker answers exactly what the decode on the caller's thread answers: the
// same records, or the same error with the same detail.
// The last holder of a list hands it to a worker to free; a list someone else still holds
// is theirs to free, and an empty one costs nothing to let go.
TEST(Worker, AListIsFreedOnAWorkerOnlyByItsLastHolder) {
    std::vector<std::function<void()>> jobs;
    const WorkerRunner hold = [&jobs](std::function<void()> job) {
        jobs.push_back(std::move(job));
    };
    auto item = std::make_shared<int>(7);
    // A weak pointer watches the item without holding it, and the list takes over the only strong
    // reference, so expiry shows exactly when the list's content is freed.
    const std::weak_ptr<int> alive = item;
    QList<std::shared_ptr<int>> list{std::move(item)};

    // This copy shares its storage with `list`, so giving it up frees nothing and must queue no
    // job.
    QList<std::shared_ptr<int>> other = list;
    releaseOnWorker(std::move(other), hold);
    releaseOnWorker(QList<std::shared_ptr<int>>(), hold);
    EXPECT_TRUE(jobs.empty());

    releaseOnWorker(std::move(list), hold);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(alive.expired()) << "freed before the worker ran";
    // The job stays in `jobs` after it has run, so the item expires only if running the job lets
    // go of the list, not merely destroying the job.
    jobs.front()();
    EXPECT_TRUE(alive.expired());
}

TEST(Worker, DecodeOnWorkerMatchesDecode) {
    // No outcome is written down for these bodies: the direct decode below decides for each
    // whether a value or an error is expected.
    const QByteArray bodies[] = {
        R"({"workspaces":[{"id":"a","name":"one","isGit":true},{"id":"b"}]})",
        R"({"workspaces":[{"id":"a"},{"id":"b","isGit":"yes"}]})",
        R"({"workspaces":[{"id":"a"})",
        "",
    };
    for (const QByteArray& body : bodies) {
        std::optional<WorkspaceListResponse> expected;
        std::optional<APIError> expectedError;
        try {
            expected = Wire::decode<WorkspaceListResponse>(body);
        } catch (const APIError& e) {
            expectedError = e;
        }
        auto out = run(Wire::decodeOnWorker<WorkspaceListResponse>(body));
        if (expected) {
            EXPECT_EQ(out->value, expected) << body.constData();
            continue;
        }
        // Rethrowing an empty exception pointer is undefined, so the test must stop here if the
        // worker reported no error.
        ASSERT_TRUE(out->error) << body.constData();
        try {
            std::rethrow_exception(out->error);
        } catch (const APIError& e) {
            EXPECT_EQ(e.code, expectedError->code);
            EXPECT_EQ(e.detail, expectedError->detail) << body.constData();
        } catch (...) {
            ADD_FAILURE() << "not an APIError: " << body.constData();
        }
    }
}

}  // namespace
}  // namespace varnu
