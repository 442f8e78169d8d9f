#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "features/session_controls/SessionCommandTarget.h"
#include "features/session_controls/SessionControlsModel.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/ManualClock.h"

namespace varnu::test {

// The app's session-controls model on a fake control plane that answers a second later on a
// manual clock, as the session-control views are tested against it. `Base` is the test
// fixture it extends (a plain test, or a gallery).
template <class Base = ::testing::Test>
class SessionControlsFixture : public Base {
protected:
    using Base::Base;

    // Lets any command still in flight finish before the views and the model go.
    void TearDown() override {
        Base::TearDown();
        clock.advance(std::chrono::seconds(5));
    }

    // The workspace "w1" in `status`, commanded from `origin` through this model.
    SessionCommandTarget target(WorkspaceStatus status,
                                SessionCommandOrigin origin = SessionCommandOrigin::pane) {
        SessionCommandTarget t;
        t.context = sessionContext(status);
        t.controls = &model;
        t.origin = origin;
        return t;
    }

    ManualClock clock{kSessionNow};
    std::shared_ptr<FakeSessionCommandCalls> calls =
        std::make_shared<FakeSessionCommandCalls>(clock);
    SessionControlsModel model{calls, clock};
};

}  // namespace varnu::test
