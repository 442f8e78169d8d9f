#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "support/DevServerFixture.h"

namespace varnu {
namespace {

// Two real copies of the app, sharing one private runtime folder (where the single-instance
// lock and socket live) and pointed at a control plane that does not answer.
class SingleInstanceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        binary = QDir(QCoreApplication::applicationDirPath()).filePath("../bin/varnu");
        if (!QFileInfo::exists(binary))
            GTEST_SKIP() << "the app binary was not built";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VARNU_API", "http://127.0.0.1:9/");
        env.insert("VARNU_KEYCHAIN_SUFFIX", "test-" + QUuid::createUuid().toString(QUuid::Id128));
        // In the sanitizer build the leak checker lists the suppressions it used as a copy
        // ends, on the same standard error the test reads: that is not the app speaking.
        const QString lsan = env.value("LSAN_OPTIONS");
        env.insert("LSAN_OPTIONS",
                   (lsan.isEmpty() ? QString() : lsan + ':') + "print_suppressions=0");
        environment = env;
    }
    void TearDown() override {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QProcess* start(const QStringList& args = {}) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(environment);
        p->start(binary, args);
        EXPECT_TRUE(p->waitForStarted(10000 * test::waitScale()));
        return p;
    }
    QString socketPath() const { return runtime.filePath("app.varnu.desktop.instance"); }
    bool waitForPrimary() {
        return test::spinUntil([&] { return QFileInfo::exists(socketPath()); }, 20000);
    }
    static QString yieldLine(qint64 pid) {
        return QString::fromUtf8(
                   "[varnu] already running as pid %1 — bringing it forward and "
                   "exiting\n")
            .arg(pid);
    }

    QString binary;
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SingleInstanceProcessTest, ASecondCopyBringsTheFirstForwardAndExitsZero) {
    QProcess* first = start();
    ASSERT_TRUE(waitForPrimary());

    QProcess* second = start({"varnu://workspace/ab12"});
    ASSERT_TRUE(second->waitForFinished(20000 * test::waitScale()));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardError().toStdString(),
              yieldLine(first->processId()).toStdString());

    // The first copy is unaffected.
    test::runEventsFor(300);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceProcessTest, ARelaunchedCopyWaitsForItsPredecessorThenRuns) {
    QProcess* old = start();
    ASSERT_TRUE(waitForPrimary());

    QProcess* relaunched = start({"--relaunched-from", QString::number(old->processId())});
    test::runEventsFor(300);
    ASSERT_EQ(relaunched->state(), QProcess::Running) << "gave up before the old copy left";

    // The old copy leaves at once: a graceful quit of the sanitizer build on a busy machine
    // can take longer than the relaunched copy waits, which is not what is tested here.
    QFile::remove(socketPath());
    old->kill();
    ASSERT_TRUE(old->waitForFinished(10000 * test::waitScale()));

    // The relaunched copy is now the one that runs: a third copy yields to it.
    ASSERT_TRUE(waitForPrimary());
    ASSERT_EQ(relaunched->state(), QProcess::Running);
    QProcess* third = start();
    ASSERT_TRUE(third->waitForFinished(20000 * test::waitScale()));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(third->readAllStandardError().toStdString(),
              yieldLine(relaunched->processId()).toStdString());
    EXPECT_EQ(relaunched->state(), QProcess::Running);
}

}  // namespace
}  // namespace varnu
