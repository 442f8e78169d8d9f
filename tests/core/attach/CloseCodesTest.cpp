#include "attach/CloseCodes.h"

#include <gtest/gtest.h>

namespace varnu {
namespace {

// The application code a close stands for, which the sessions read past its class (the plain
// shell waits longer after a rate limit and words a lost terminal its own way): the kept error
// frame's code first, then the close reason, then the close code itself.
TEST(CloseCodes, ResolveReadsTheErrorFrameThenTheReasonThenTheCode) {
    const std::optional<QString> none;
    struct Case {
        const char* what;
        int numeric;
        std::optional<QString> reason;
        std::optional<QString> errorCode;
        std::optional<int> code;
    };
    const std::vector<Case> cases = {
        {"a dropped connection", 1006, none, none, std::nullopt},
        {"a restarting service", 1012, none, none, std::nullopt},
        {"an application close", 4503, none, none, 4503},
        {"the reason names it", 1000, QString(" rate_limited "), none, 4429},
        {"the error frame wins over the reason and code", 4403, QString("forbidden"),
         QString("session_gone"), 4500},
        {"an unknown error code falls back to the reason", 1006, QString("no_agent_user"),
         QString("something_new"), 4412},
        {"an unknown reason falls back to the code", 4404, QString("gone fishing"), none, 4404},
        {"an empty reason falls back to the code", 4423, QString("  "), none, 4423},
        {"an unknown reason without an application code", 1011, QString("gone fishing"), none,
         std::nullopt},
        {"past the application range", 5000, none, none, std::nullopt},
        {"every reading of a lost terminal", 1011, QString("pipe_start_failed"), none, 4500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloseCodes::resolveCode(c.numeric, c.reason, c.errorCode), c.code) << c.what;
}

}  // namespace
}  // namespace varnu
