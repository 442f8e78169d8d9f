#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace varnu {

// One answer awaited by one coroutine: whoever settles first (the answer, a time-out, a
// close, a cancellation) wins, later settlements are ignored. The state is shared, so a
// settlement after the waiter's owner went is harmless. Main thread only.
template <typename T>
class UploadWait {
public:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool settled = false;
        std::coroutine_handle<> waiter;
    };

    UploadWait() : m_state(std::make_shared<State>()) {}

    bool settled() const { return m_state->settled; }
    // Resumes the waiter (if it already waits) before returning.
    void resolve(T value) {
        if (m_state->settled)
            return;
        m_state->value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error) {
        if (m_state->settled)
            return;
        m_state->error = std::move(error);
        finish();
    }
    template <typename E>
    void fail(E error) {
        fail(std::make_exception_ptr(std::move(error)));
    }

    // Trivially destructible: it only points at the shared state, which the wait keeps.
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { state->waiter = h; }
        T await_resume() const {
            if (state->error)
                std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };
    // Co_await this, holding the wait (a copy) in the awaiting frame.
    Awaiter operator co_await() const noexcept { return Awaiter{m_state.get()}; }

private:
    void finish() {
        m_state->settled = true;
        // Keep the state alive while the resumed coroutine runs and maybe drops its copy.
        std::shared_ptr<State> keep = m_state;
        if (auto h = std::exchange(keep->waiter, nullptr))
            h.resume();
    }
    std::shared_ptr<State> m_state;
};

}  // namespace varnu
