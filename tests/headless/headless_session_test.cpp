/*
 * Runs the headless program afresh for each command, so what a later command knows of the user has
 * to come from the fake keychain tool, the files in the home folder or the local backend, not from
 * memory. The backend answers a sign-in with tokens ending in 1 and a refresh with tokens ending
 * in 2, so a stored token tells which request it came from. The home folder stays the same
 * throughout a test, and its log gathers the lines of all the runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_security_tool.h"
#include "headless_run.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// For the name "1" this gives access-1 and refresh-1. The first two raw strings end right after
// the hyphen, so the name joins on without a gap.
std::string token_body(const std::string& name) {
    return R"({"access_token":"access-)" + name + R"(","refresh_token":"refresh-)" + name +
           R"(","expires_in":3600,"user":{"id":"u1","email":"ann.smith@example.com"}})";
}

// Sign-in, restore and sign-out across processes through the keychain tool,
// as the page drives them at start-up.
class HeadlessSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("corvane-headless-session-" + std::to_string(::getpid()));
        // The name holds only the process id, so clearing the folder also keeps the tests of one
        // program apart.
        fs::remove_all(home_);
        fs::create_directories(home_);
        backend_.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("1")));
        backend_.on_post("/api/v1/auth/refresh", testing::respond_json(200, token_body("2")));
    }
    void TearDown() override { fs::remove_all(home_); }

    testing::HeadlessRun run(const std::string& line) {
        return testing::run_headless(CORVANE_HEADLESS_PATH, {"--security-tool", tool_.program()},
                                     {{"HOME", home_.string()},
                                      {"PATH", "/usr/bin:/bin"},
                                      {"CORVANE_API_BASE_URL", backend_.base_url()}},
                                     line + "\n");
    }

    std::string log_text() const {
        std::ifstream in(home_ / ".local" / "state" / "corvane" / "corvane.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path home_;
    testing::FakeSecurityTool tool_;
    testing::TestHttpServer backend_;
};

TEST_F(HeadlessSessionTest, ASignInIsRestoredByTheNextProcessAndSignOutForgetsIt) {
    const Json user = Json::parse(R"({"email":"ann.smith@example.com","user_id":"u1"})");

    // The address is sent with spaces around it and capitals in it, and comes back trimmed and in
    // lower case. The password is kept as typed, with its inner space.
    EXPECT_EQ(run(R"({"id":1,"cmd":"login","args":{"email":" Ann.Smith@Example.com ","password":"hunter2 x"}})")
                  .answer(1)["ok"],
              user);
    EXPECT_EQ(tool_.entry("refresh_token"), "refresh-1");
    EXPECT_EQ(tool_.entry("user_email"), "ann.smith@example.com");
    EXPECT_EQ(tool_.entry("user_password"), "hunter2 x");

    EXPECT_EQ(run(R"({"id":2,"cmd":"saved_email"})").answer(2)["ok"], "ann.smith@example.com");
    EXPECT_EQ(run(R"({"id":3,"cmd":"check_session"})").answer(3)["ok"], user);
    // Restoring the session used up refresh-1, and the token that came back has replaced it in the
    // keychain for the next start.
    EXPECT_EQ(tool_.entry("refresh_token"), "refresh-2");
    // One request for the sign-in and one for the restore, so saved_email was answered without
    // asking the backend.
    ASSERT_EQ(backend_.requests().size(), 2u);
    EXPECT_EQ(backend_.requests()[1].target, "/api/v1/auth/refresh");

    EXPECT_EQ(run(R"({"id":4,"cmd":"logout"})").answer(4)["ok"], nullptr);
    for (const char* account : {"refresh_token", "user_email", "user_password"}) {
        EXPECT_FALSE(tool_.entry(account)) << account;
    }
    // With no stored token the answer is an empty session, not an error.
    EXPECT_EQ(run(R"({"id":5,"cmd":"check_session"})").answer(5)["ok"], nullptr);

    // Other users of a machine can often see the arguments of running programs, so secrets must
    // reach the tool some other way.
    for (const std::string& arguments : tool_.argument_lists()) {
        EXPECT_THAT(arguments, Not(HasSubstr("hunter2")));
        EXPECT_THAT(arguments, Not(HasSubstr("refresh-")));
    }
    const std::string log = log_text();
    EXPECT_THAT(log, HasSubstr("login_completed"));
    EXPECT_THAT(log, HasSubstr("email_domain=\"example.com\""));
    // The address is looked for up to its @ because the log may name the domain, as checked above.
    // "access-" covers both access tokens at once.
    for (const char* secret : {"hunter2", "access-", "refresh-1", "refresh-2", "ann.smith@"}) {
        EXPECT_THAT(log, Not(HasSubstr(secret))) << secret;
    }
}

// A tool that cannot be started must not pass for a user who is signed out: the answer is an
// error, where a missing token gives null. The end of the message is the system's own text for a
// missing file.
TEST_F(HeadlessSessionTest, AMissingKeychainToolFailsTheRestoreWithItsLookupError) {
    const auto outcome = testing::run_headless(CORVANE_HEADLESS_PATH, {"--security-tool", "/nonexistent/security"},
                                               {{"HOME", home_.string()}}, R"({"id":1,"cmd":"check_session"})" "\n");
    EXPECT_EQ(outcome.answer(1)["err"],
              Json::parse(R"({"type":"Internal","message":"Could not read Apple Keychain: No such file or directory"})"));
}

}  // namespace
}  // namespace corvane
