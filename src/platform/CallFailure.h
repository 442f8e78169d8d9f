#pragma once

#include <qcoro/qcorotask.h>
#include <exception>
#include <optional>
#include <utility>

namespace varnu {

// What one awaited call threw; `thrown` is null when the call succeeded.
struct CallFailure {
    std::exception_ptr thrown;
};

// Awaits one call and hands back what it threw, for the callers that turn every failure into
// a sentence of their own and so let none of them out. The answer, when the caller wants it,
// lands in `answer`.
//
//     auto call = failureOf(service.logIn(email, password));
//     const std::exception_ptr failure = (co_await std::move(call)).thrown;
template <typename T>
QCoro::Task<CallFailure> failureOf(QCoro::Task<T> call, std::optional<T>* answer = nullptr) {
    CallFailure failure;
    try {
        T value = co_await std::move(call);
        if (answer)
            *answer = std::move(value);
    } catch (...) {
        failure.thrown = std::current_exception();
    }
    co_return failure;
}

inline QCoro::Task<CallFailure> failureOf(QCoro::Task<> call) {
    CallFailure failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure.thrown = std::current_exception();
    }
    co_return failure;
}

}  // namespace varnu
