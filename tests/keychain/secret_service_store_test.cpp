#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "headless_run.h"
#include "services/keychain/proxy_credentials.h"
#include "services/keychain/secret_service_store.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

Result<std::optional<std::string>> found(std::string value) { return std::optional(std::move(value)); }
const Result<std::optional<std::string>> kAbsent = std::optional<std::string>();

std::map<std::string, std::string> bus_environment() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR", "PATH"}) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment;
}

// What another program sees: the stock command-line client of the service.
testing::ChildOutcome secret_tool(const std::vector<std::string>& arguments) {
    return testing::run_child("/usr/bin/secret-tool", arguments, bus_environment(), "");
}

std::optional<std::string> looked_up_by_secret_tool(const std::string& account) {
    const auto outcome = secret_tool({"lookup", "service", "io.corvane.desktop", "account", account});
    if (outcome.exit_code != 0) return std::nullopt;
    return outcome.out;
}

class SecretServiceStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* account : {"refresh_token", "user_email", "user_password", "proxy proxy.example:3128"}) {
            store.delete_secret(account);
        }
    }
    SecretServiceStore store;
};

TEST_F(SecretServiceStoreTest, StoresReadsBackReplacesAndDeletes) {
    EXPECT_EQ(store.get_secret("refresh_token"), kAbsent);

    const std::string token = "tok\xC3\xA9n with spaces\n";
    ASSERT_TRUE(store.set_secret("refresh_token", "first"));
    ASSERT_TRUE(store.set_secret("refresh_token", token));
    EXPECT_EQ(store.get_secret("refresh_token"), found(token));
    EXPECT_EQ(looked_up_by_secret_tool("refresh_token"), token);

    EXPECT_TRUE(store.delete_secret("refresh_token"));
    EXPECT_EQ(store.get_secret("refresh_token"), kAbsent);
    EXPECT_FALSE(looked_up_by_secret_tool("refresh_token"));
    EXPECT_TRUE(store.delete_secret("refresh_token")) << "an entry that is not there is gone";
}

TEST_F(SecretServiceStoreTest, ItemsCarryTheServiceAndAccountAttributesAndALabel) {
    ASSERT_TRUE(store.set_secret("user_email", "ann@example.com"));
    const auto outcome = secret_tool({"search", "--all", "service", "io.corvane.desktop", "account", "user_email"});
    EXPECT_THAT(outcome.out + outcome.err, HasSubstr("label = Corvane user_email"));
}

// A proxy's credentials are an item of their own beside the account's, found
// by their own account name and leaving the account's token as it was.
TEST_F(SecretServiceStoreTest, KeepsAProxysCredentialsAsAnItemOfTheirOwn) {
    ASSERT_TRUE(store.set_secret("refresh_token", "the account's token"));
    const ProxyLogin login{"ann", "pr\xC3\xB6xy \"pass\""};

    ASSERT_TRUE(keep_proxy_login(store, "proxy.example:3128", login));

    EXPECT_EQ(read_proxy_login(store, "proxy.example:3128"), Result<std::optional<ProxyLogin>>(login));
    EXPECT_EQ(read_proxy_login(store, "proxy.example:8080"), Result<std::optional<ProxyLogin>>(std::nullopt));
    const std::optional<std::string> kept = looked_up_by_secret_tool("proxy proxy.example:3128");
    ASSERT_TRUE(kept);
    EXPECT_EQ(Json::parse(*kept), Json({{"username", "ann"}, {"password", login.password}}));
    EXPECT_EQ(store.get_secret("refresh_token"), found("the account's token"));
}

TEST_F(SecretServiceStoreTest, FindsItemsStoredByOtherClientsWithTheSameAttributes) {
    const auto stored = testing::run_child(
        "/usr/bin/secret-tool",
        {"store", "--label=elsewhere", "service", "io.corvane.desktop", "account", "user_password"}, bus_environment(),
        "from secret-tool");
    ASSERT_EQ(stored.exit_code, 0) << stored.err;
    EXPECT_EQ(store.get_secret("user_password"), found("from secret-tool"));
    EXPECT_EQ(store.get_saved_login(), Result<std::optional<SavedLogin>>(std::nullopt));
}

// The sign-in survives a restart through the keyring, and signing out clears it.
TEST_F(SecretServiceStoreTest, HeadlessSignInIsRestoredByTheNextProcessAndSignOutClearsIt) {
    testing::TestHttpServer backend;
    backend.on_post("/api/v1/auth/login",
                    testing::respond_json(200, R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3600,)"
                                               R"("user":{"id":"u1","email":"ann@example.com"}})"));
    backend.on_post("/api/v1/auth/refresh",
                    testing::respond_json(200, R"({"access_token":"acc-2","refresh_token":"ref-2","expires_in":3600,)"
                                               R"("user":{"id":"u1","email":"ann@example.com"}})"));
    auto environment = bus_environment();
    environment["CORVANE_API_BASE_URL"] = backend.base_url();

    const auto first = testing::run_headless(
        CORVANE_HEADLESS_PATH, {}, environment,
        R"({"id":1,"cmd":"login","args":{"email":"Ann@Example.com","password":"hunter2"}})" "\n");
    EXPECT_EQ(first.answer(1), Json::parse(R"({"id":1,"ok":{"email":"ann@example.com","user_id":"u1"}})"));
    EXPECT_EQ(looked_up_by_secret_tool("user_email"), "ann@example.com");
    EXPECT_EQ(looked_up_by_secret_tool("refresh_token"), "ref-1");
    EXPECT_EQ(looked_up_by_secret_tool("user_password"), "hunter2");

    // Commands of one process run concurrently, so each step gets its own.
    const auto second =
        testing::run_headless(CORVANE_HEADLESS_PATH, {}, environment, R"({"id":2,"cmd":"check_session"})" "\n");
    EXPECT_EQ(second.answer(2), Json::parse(R"({"id":2,"ok":{"email":"ann@example.com","user_id":"u1"}})"));
    EXPECT_EQ(looked_up_by_secret_tool("refresh_token"), "ref-2");
    const auto third = testing::run_headless(CORVANE_HEADLESS_PATH, {}, environment, R"({"id":3,"cmd":"logout"})" "\n");
    EXPECT_EQ(third.answer(3), Json::parse(R"({"id":3,"ok":null})"));
    for (const char* account : {"refresh_token", "user_email", "user_password"}) {
        EXPECT_FALSE(looked_up_by_secret_tool(account)) << account;
    }
    EXPECT_EQ(backend.requests().size(), 3u);  // login, refresh, logout: no second password sign-in
}

TEST_F(SecretServiceStoreTest, ASignOutRacingARestoreNeverTurnsItIntoAnError) {
    testing::TestHttpServer backend;
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(401, "{}"));
    auto environment = bus_environment();
    environment["CORVANE_API_BASE_URL"] = backend.base_url();
    for (int round = 0; round < 3; ++round) {
        for (const char* account : {"refresh_token", "user_email", "user_password"}) {
            ASSERT_TRUE(store.set_secret(account, "value"));
        }
        const auto run = testing::run_headless(CORVANE_HEADLESS_PATH, {}, environment,
                                               R"({"id":1,"cmd":"check_session"})" "\n"
                                               R"({"id":2,"cmd":"logout"})" "\n");
        EXPECT_TRUE(run.answer(1).contains("ok")) << run.answer(1).dump();
    }
}

// Run in a keyring session of its own, as the login collection stays locked
// once this has locked it. No prompt can appear (there is no display), which
// is what a declined unlock looks like to the store.
class SecretServiceLocked : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const SecretServiceStore store;
        for (const char* account : {"refresh_token", "user_email", "user_password"}) {
            ASSERT_TRUE(store.set_secret(account, "stored before the lock"));
        }
        const auto locked = testing::run_child(
            "/usr/bin/gdbus",
            {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
             "--method", "org.freedesktop.Secret.Service.Lock", "[objectpath '/org/freedesktop/secrets/collection/login']"},
            bus_environment(), "");
        ASSERT_EQ(locked.exit_code, 0) << locked.err;
    }

    SecretServiceStore store;
};

TEST_F(SecretServiceLocked, AnItemThatStaysLockedIsAbsentAndASaveFails) {
    for (const char* account : {"refresh_token", "user_email", "user_password"}) {
        EXPECT_EQ(store.get_secret(account), kAbsent) << account;
    }
    EXPECT_EQ(store.get_saved_login(), Result<std::optional<SavedLogin>>(std::nullopt));
    const auto saved = store.set_secret("refresh_token", "new");
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error().message(), StartsWith("Apple Keychain save failed: "));
}

TEST_F(SecretServiceLocked, ADeleteTheKeyringRefusesSaysSo) {
    EXPECT_FALSE(store.delete_secret("user_password"));
}

TEST_F(SecretServiceLocked, StartUpShowsTheSignInWithoutAnError) {
    testing::TestHttpServer backend;
    auto environment = bus_environment();
    environment["CORVANE_API_BASE_URL"] = backend.base_url();

    const auto run = testing::run_headless(CORVANE_HEADLESS_PATH, {}, environment,
                                           R"({"id":1,"cmd":"check_session"})" "\n"
                                           R"({"id":2,"cmd":"saved_email"})" "\n");
    EXPECT_EQ(run.answer(1), Json::parse(R"({"id":1,"ok":null})"));
    EXPECT_EQ(run.answer(2), Json::parse(R"({"id":2,"ok":null})"));
    EXPECT_TRUE(backend.requests().empty()) << "nothing to restore with, so nothing to send";
}

// Run in a process whose bus address leads nowhere.
TEST(SecretServiceUnreachable, IsAFailureNotAnAbsentEntry) {
    const SecretServiceStore store;
    const auto lookup = store.get_secret("refresh_token");
    ASSERT_FALSE(lookup);
    EXPECT_THAT(lookup.error().message(), StartsWith("Could not read Apple Keychain: "));
    const auto saved = store.set_secret("refresh_token", "v");
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error().message(), StartsWith("Could not access Apple Keychain: "));
    EXPECT_FALSE(store.delete_secret("refresh_token")) << "what cannot be reached is not known to be gone";
}

}  // namespace
}  // namespace corvane
