#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "support/SourcePaths.h"

namespace varnu::test {

// Whether this build runs under AddressSanitizer and so checks for leaks at exit. Clang says it
// through __has_feature, GCC through __SANITIZE_ADDRESS__.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNU_TEST_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARNU_TEST_LEAK_CHECKED 1
#endif
#ifdef VARNU_TEST_LEAK_CHECKED
inline constexpr bool kLeakChecked = true;
#else
inline constexpr bool kLeakChecked = false;
#endif

// Runs one test of this binary (`filter`) in a process of its own, with `childVariable` set so
// that test runs there (it skips anywhere else), and checks it passed with nothing for the
// sanitizers to say, leaks included: what a process leaves when it ends is only seen from
// outside it. `env` is the child's environment before those settings.
inline void expectCleanChildRun(
    const char* childVariable, const QString& filter,
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    env.insert(childVariable, "1");
    // The child runs its one test whichever shard of the suite this process is.
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(name);
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=1");
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS",
                   QStringLiteral("suppressions=") + sourcePath(QStringLiteral("tests/lsan.supp")));
    // Its own runtime folder: the app it starts claims the single-instance lock there, and
    // another shard's child (or a copy a person runs) must not be the one it finds.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();
    EXPECT_FALSE(err.contains("Sanitizer")) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
}

}  // namespace varnu::test
