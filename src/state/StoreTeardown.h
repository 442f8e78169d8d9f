#pragma once

#include <functional>

namespace varnu {

// The app-wide stores that signing out and an organisation switch empty, torn down in a
// fixed order: the live terminal sessions, the uploads, the shared conversations. Each
// store registers its step when it is created; a step not registered is skipped.
class StoreTeardown {
public:
    enum class Step { Sessions = 0, Uploads = 1, Shares = 2 };

    void set(Step step, std::function<void()> action) {
        m_steps[static_cast<int>(step)] = std::move(action);
    }
    void run() const {
        for (const auto& step : m_steps)
            if (step)
                step();
    }

private:
    std::function<void()> m_steps[3];
};

}  // namespace varnu
