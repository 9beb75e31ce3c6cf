/*
 * Checks the rule on the engine's remote debugging port from its smallest part to the whole:
 * telling which switch asks for a port, taking such switches out of a flag string or an argument
 * list, and applying the rule to a launch. The launch tests change the real environment of the
 * process and an argv built by hand, and capture standard error to read the warning. Their fixture
 * saves the variables before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "qt_printers.h"

#include "page/remote_debugging.h"

namespace corvane::shell {
namespace {

TEST(RemoteDebugging, TellsTheSwitchesThatOpenAPort) {
    struct Case {
        const char* chromium_switch;
        bool opens;
    };
    // The name has to match in full, after one dash or two: --remote-debugging-portal merely
    // shares the prefix and opens nothing, while the bare name and port 0 both count as requests.
    const Case cases[] = {
        {"--remote-debugging-port=9222", true},
        {"-remote-debugging-port=0", true},
        {"--remote-debugging-port", true},
        {"--remote-debugging-address=127.0.0.1", false},
        {"--remote-debugging-portal=1", false},
        {"--disable-gpu", false},
        {"remote-debugging-port=9222", false},  // no switch: a file to open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chromium_switch);
        EXPECT_EQ(opens_debugging_port(QString::fromLatin1(c.chromium_switch)), c.opens);
    }
}

TEST(RemoteDebugging, TakesOnlyThePortOutOfTheEnginesSwitches) {
    EXPECT_EQ(chromium_flags_without_debugging_port("--disable-gpu  --remote-debugging-port=9222 -remote-debugging-port=1 "
                                                    "--disable-features=A"),
              "--disable-gpu --disable-features=A");
    EXPECT_EQ(chromium_flags_without_debugging_port(""), "");

    // Before --webEngineArgs the arguments are the app's: a file may bear any name.
    const QStringList arguments{"report.pdf", "--",    "--remote-debugging-port=1", "--webEngineArgs",
                                "--disable-gpu", "--remote-debugging-port=9222"};
    // The port switch stands at index 2 and again at index 5. Just the one after --webEngineArgs
    // is dropped, so five of the six arguments remain.
    EXPECT_EQ(arguments_without_debugging_port(arguments),
              (QStringList{"report.pdf", "--", "--remote-debugging-port=1", "--webEngineArgs", "--disable-gpu"}));
}

// The environment variables the rule reads, put back as they were.
class RemoteDebuggingLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // A variable that was not set is kept as nullopt, apart from one set to an empty
            // string, so that TearDown can unset it again. The text is copied because a later
            // setenv may invalidate the pointer from getenv.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i]) {
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
    }

    static constexpr const char* kVariables[] = {"QTWEBENGINE_REMOTE_DEBUGGING", "QTWEBENGINE_CHROMIUM_FLAGS"};
    // Runs parallel to kVariables: SetUp adds one entry per name in that order, and TearDown pairs
    // them up again by index.
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(RemoteDebuggingLaunch, ABuildThatDoesNotAllowThePortTakesEveryRequestForItAway) {
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9222", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --remote-debugging-port=9223", 1);
    std::string words[] = {"corvane", "a.pdf", "--webEngineArgs", "--remote-debugging-port=9224", "--disable-gpu"};
    // argv needs pointers to writable characters, so they point into the strings of words, which
    // must stay alive and unchanged in size while argv is used. The null at the end is not counted
    // in argc.
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(), nullptr};
    int argc = 5;

    ::testing::internal::CaptureStderr();
    apply_remote_debugging_rule(argc, argv, /*allowed=*/false);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
    EXPECT_STREQ(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu");
    // Five arguments become four: the port switch at index 3 is gone, --disable-gpu moves down
    // into its place, and the terminating null follows at index 4.
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(argv[3], "--disable-gpu");
    EXPECT_EQ(argv[4], nullptr);
    EXPECT_NE(said.find("no remote debugging port is opened"), std::string::npos) << said;
}

TEST_F(RemoteDebuggingLaunch, ABuildThatAllowsThePortWarnsOfItsRiskAndLeavesTheRequest) {
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string words[] = {"corvane"};
    char* argv[] = {words[0].data(), nullptr};
    int argc = 1;

    ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    ::testing::internal::CaptureStderr();
    apply_remote_debugging_rule(argc, argv, /*allowed=*/true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing to say when no port is asked for";

    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9222", 1);
    ::testing::internal::CaptureStderr();
    apply_remote_debugging_rule(argc, argv, /*allowed=*/true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Any local user who can connect to it controls this app"), std::string::npos) << said;
    // When the port is allowed the rule warns but changes nothing: the variable and argc come out
    // as they went in.
    EXPECT_STREQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), "127.0.0.1:9222");
    EXPECT_EQ(argc, 1);
}

}  // namespace
}  // namespace corvane::shell
