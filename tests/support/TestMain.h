#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

namespace varnu::test {

// Every test binary's main: an application object of the layer's kind (offscreen in tests)
// so sockets, timers and, in the UI layer, widgets work; then GoogleTest.
template <typename Application>
int runTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace varnu::test
