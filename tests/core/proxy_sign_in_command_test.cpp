/*
 * Tests the command that saves a proxy's user name and password, and the reader of the stored
 * entry. The command runs on a fake context with an in-memory credential store, and its effect is
 * checked in two places: the entry kept in the store, and the sign-ins held by the HTTP client. A
 * refused or failed command must leave no login behind in the place its test looks at.
 */
#include <gtest/gtest.h>

#include <memory>

#include "commands/proxy_sign_in.h"
#include "fake_command_context.h"
#include "services/keychain/proxy_credentials.h"

namespace corvane {
namespace {

class ProxySignInCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The state shares this client with the fixture, so a test can look up through http what
        // the command handed over. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(fake.state.with([this](AppState& state) { state.http_client = http; }));
    }

    testing::FakeCommandContext fake;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
};

TEST_F(ProxySignInCommand, KeepsAnEntryOfItsOwnAndGivesItToTheNextRequest) {
    // An entry already in the same store shows that saving a proxy login leaves the others alone.
    fake.credentials.put("refresh_token", "the account's token");

    ASSERT_TRUE(commands::set_proxy_credentials(fake.context, "proxy.example:3128", "corvane", "pass word"));

    const ProxyLogin expected{"corvane", "pass word"};
    const auto kept = read_proxy_login(fake.credentials, "proxy.example:3128");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::optional(expected));
    EXPECT_EQ(fake.credentials.entries().count("proxy proxy.example:3128"), 1u);
    EXPECT_EQ(fake.credentials.entries().at("refresh_token"), "the account's token");
    EXPECT_EQ(http->proxy_sign_ins().for_proxy("proxy.example:3128"), std::optional(expected));
    // Sign-ins are looked up by host and port, so another host on port 3128 gets no credentials.
    EXPECT_EQ(http->proxy_sign_ins().for_proxy("other.example:3128"), std::nullopt);
}

TEST_F(ProxySignInCommand, RefusesAProxyThatIsNotHostAndPortOrAnEmptyUserName) {
    const struct {
        const char* proxy;
        const char* username;
        // The input the error must blame; in the last case the proxy is valid and only the empty
        // user name is refused.
        const char* key;
    } cases[] = {
        {"", "corvane", "proxy"},
        {"http://proxy.example:3128", "corvane", "proxy"},
        {"proxy.example", "corvane", "proxy"},
        {"proxy.example:3128/path", "corvane", "proxy"},
        {"user@proxy.example:3128", "corvane", "proxy"},
        {"proxy.example:3128", "", "username"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proxy);
        const Result<void> result = commands::set_proxy_credentials(fake.context, c.proxy, c.username, "p");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), AppError::Kind::Validation);
        EXPECT_EQ(result.error().key(), c.key);
    }
    // Checked after all the cases, so a single refused input that wrote an entry would fail the
    // test.
    EXPECT_TRUE(fake.credentials.entries().empty());
}

TEST_F(ProxySignInCommand, AStoreThatKeepsNothingLeavesTheRequestsWithoutCredentials) {
    fake.credentials.fail_writes_of("proxy proxy.example:3128", AppError::internal("locked"));

    // The store's own error comes back unchanged, and the client must not use a login that was not
    // kept.
    EXPECT_EQ(commands::set_proxy_credentials(fake.context, "proxy.example:3128", "corvane", "p"),
              std::unexpected(AppError::internal("locked")));
    EXPECT_EQ(http->proxy_sign_ins().for_proxy("proxy.example:3128"), std::nullopt);
}

TEST(ProxyCredentialEntry, AValueThatIsNoLoginReadsAsNone) {
    testing::MemoryCredentialStore store;
    // Empty text, text that is not JSON, an object without a password, a user name that is a
    // number, and an array.
    for (const char* value : {"", "not json", R"({"username":"u"})", R"({"username":1,"password":"p"})", "[]"}) {
        SCOPED_TRACE(value);
        store.put("proxy proxy.example:3128", value);
        const auto kept = read_proxy_login(store, "proxy.example:3128");
        // The read itself succeeds and only the login inside is empty, so a damaged entry counts
        // as no login and not as an error.
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
