/*
 * Checks that launches sharing one socket path meet in a single running instance: the first claim
 * becomes Primary, and a later one hands its file URLs to it, which the primary announces through
 * its launched signal. Both sides live in the test's own process, so each test attaches its spy
 * before the later claim.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "desktop/single_instance.h"

namespace corvane::shell {
namespace {

using ::testing::ElementsAre;

class SingleInstanceTest : public ::testing::Test {
protected:
    // Declared before name, whose initializer asks it for a path. Each test gets a fresh
    // directory, so no test finds another's socket.
    QTemporaryDir runtime_dir;
    QString name = runtime_dir.filePath("corvane.sock");
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheRunningOne) {
    SingleInstance running(name);
    ASSERT_EQ(running.claim({}), SingleInstance::Role::Primary);
    QSignalSpy launched(&running, &SingleInstance::launched);

    const std::vector<std::string> urls = {"file:///tmp/a%20b.pdf", "file:///tmp/%C3%BC.zip"};
    SingleInstance later(name);
    EXPECT_EQ(later.claim(urls), SingleInstance::Role::HandedOver);

    // Waiting runs the event loop until the signal comes, for five seconds at most.
    ASSERT_TRUE(launched.wait(5000));
    EXPECT_EQ(launched.at(0).at(0).value<std::vector<std::string>>(), urls);
}

TEST_F(SingleInstanceTest, ALaunchWithNoFilesStillReachesTheRunningOne) {
    SingleInstance running(name);
    ASSERT_EQ(running.claim({}), SingleInstance::Role::Primary);
    QSignalSpy launched(&running, &SingleInstance::launched);

    SingleInstance later(name);
    EXPECT_EQ(later.claim({}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(launched.wait(5000));
    EXPECT_TRUE(launched.at(0).at(0).value<std::vector<std::string>>().empty());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
    // Nobody answers at the path a crashed instance leaves behind.
    QFile leftover(name);
    // An ordinary empty file plays the leftover: the path exists, but no connection to it can
    // succeed.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance next(name);
    EXPECT_EQ(next.claim({"file:///tmp/a.pdf"}), SingleInstance::Role::Primary);

    // The Primary role alone would not prove the takeover; a further launch shows that the new
    // instance can be reached at that path.
    QSignalSpy launched(&next, &SingleInstance::launched);
    SingleInstance later(name);
    EXPECT_EQ(later.claim({"file:///tmp/b.pdf"}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(launched.wait(5000));
    EXPECT_THAT(launched.at(0).at(0).value<std::vector<std::string>>(), ElementsAre("file:///tmp/b.pdf"));
}

}  // namespace
}  // namespace corvane::shell
