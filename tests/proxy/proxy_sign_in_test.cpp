#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_context.h"
#include "commands/auth.h"
#include "fake_app_handle.h"
#include "log_capture.h"
#include "memory_credential_store.h"
#include "services/http/http_client.h"
#include "test_http_server.h"
#include "test_state.h"
#include "tinyproxy_process.h"

namespace corvane {
namespace {

using testing::TestHttpServer;
using testing::TinyproxyProcess;

const testing::ProxyAccount kProxyAccount{"corvane", "pr0xy-pass"};

TEST(ProxyAddress, IsHostAndPortWithTheSchemesPortFilledIn) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://proxy.example:3128", "proxy.example:3128"},
        {"http://proxy.example", "proxy.example:80"},
        {"proxy.example:8080", "proxy.example:8080"},
        {"socks5://127.0.0.1:1080", "127.0.0.1:1080"},
        {"http://[::1]:3128", "[::1]:3128"},
        {"http://", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(proxy_host_and_port(c.url), c.expected);
    }
}

// A real tinyproxy that asks for Basic credentials, in front of a backend
// that answers both a listing and an upload.
class ProxySignIn : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TinyproxyProcess::installed()) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(proxy_.running()) << proxy_.log();
        backend_.on_get("/graphs", testing::respond_json(200, R"({"graphs":[]})"));
        backend_.on_post("/upload", testing::respond_json(200, R"({"ok":true})"));
        client_.proxies().use({ProxyMode::manual, proxy_.url(), ""});
    }

    std::string proxy_address() const { return "127.0.0.1:" + std::to_string(proxy_.port()); }

    TinyproxyProcess proxy_{kProxyAccount};
    TestHttpServer backend_;
    HttpClient client_;
};

TEST_F(ProxySignIn, AsksNamingTheProxyThenLetsTheRightCredentialsThrough) {
    struct SignInCase {
        const char* name;
        std::optional<ProxyLogin> login;
        HttpRequest request;
        std::optional<AppError> expected_error;  // none: the backend's 200 came back
    };
    const std::string listing = backend_.base_url() + "/graphs";
    const std::string upload = backend_.base_url() + "/upload";
    const SignInCase cases[] = {
        {"no credentials", std::nullopt, http_get(listing), AppError::proxy_sign_in(proxy_address(), false)},
        {"the right ones", ProxyLogin{kProxyAccount.user, kProxyAccount.password}, http_get(listing), std::nullopt},
        {"the right ones, with a body sent again after the proxy's demand",
         ProxyLogin{kProxyAccount.user, kProxyAccount.password}, json_post(upload, R"({"name":"a.pdf"})"),
         std::nullopt},
    };
    for (const SignInCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.login) client_.proxy_sign_ins().remember(proxy_address(), *c.login);
        const std::size_t before = backend_.requests().size();

        const Result<HttpResponse> response = client_.send(c.request);

        if (c.expected_error) {
            ASSERT_FALSE(response) << response->status;
            EXPECT_EQ(response.error(), *c.expected_error);
            EXPECT_EQ(backend_.requests().size(), before);
            continue;
        }
        ASSERT_TRUE(response) << response.error().user_message();
        EXPECT_EQ(response->status, 200);
        ASSERT_EQ(backend_.requests().size(), before + 1);
        EXPECT_EQ(backend_.requests().back().body, c.request.body);
        EXPECT_NE(backend_.requests().back().header("Via").find(TinyproxyProcess::kViaName), std::string::npos);
    }
}

// For https the proxy is asked for a tunnel, and its 407 answers that request
// rather than the server's: the same error, before any byte reaches the
// server. tinyproxy refuses a wrong password with 401, which to a tunnel is
// the proxy's answer all the same. (Through a forwarded plain-http request a
// 401 may be the server's, so tinyproxy's refusal there is not tried.)
TEST_F(ProxySignIn, ATunnelRefusedForWantOfCredentialsIsTheSameError) {
    const struct {
        const char* name;
        std::optional<ProxyLogin> login;
        bool refused;
    } cases[] = {
        {"no credentials", std::nullopt, false},
        {"a wrong password", ProxyLogin{kProxyAccount.user, "wrong"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.login) client_.proxy_sign_ins().remember(proxy_address(), *c.login);

        const Result<HttpResponse> response = client_.send(http_get("https://backend.example/graphs"));

        ASSERT_FALSE(response) << response->status;
        EXPECT_EQ(response.error(), AppError::proxy_sign_in(proxy_address(), c.refused));
    }
}

TEST_F(ProxySignIn, ReadsTheStoredCredentialsOnceForThatProxyOnly) {
    int times_read = 0;
    std::string asked_for;
    client_.proxy_sign_ins().read_stored_with([&](const std::string& proxy) -> std::optional<ProxyLogin> {
        ++times_read;
        asked_for = proxy;
        return ProxyLogin{kProxyAccount.user, kProxyAccount.password};
    });

    for (int round = 0; round < 3; ++round) {
        const Result<HttpResponse> response = client_.send(http_get(backend_.base_url() + "/graphs"));
        ASSERT_TRUE(response) << response.error().user_message();
        EXPECT_EQ(response->status, 200);
    }
    EXPECT_EQ(times_read, 1);
    EXPECT_EQ(asked_for, proxy_address());
}

// A proxy that keeps to the standard answers refused credentials with 407
// again: here a stand-in that refuses everyone and records what it was given.
TEST(RefusingProxy, AsksAgainAfterCredentialsItWasGivenInTheirOwnHeader) {
    TestHttpServer refusing_proxy;
    const std::string target = "http://backend.example/graphs";
    refusing_proxy.on_get(target, [](const httplib::Request&, httplib::Response& response) {
        response.status = 407;
        response.set_header("Proxy-Authenticate", R"(Basic realm="corvane-test")");
        response.set_content("no", "text/plain");
    });
    HttpClient client;
    client.proxies().use({ProxyMode::manual, refusing_proxy.base_url(), ""});
    const std::string proxy = refusing_proxy.base_url().substr(std::string("http://").size());

    const Result<HttpResponse> first = client.send(http_get(target));
    client.proxy_sign_ins().remember(proxy, {"ann", "se:cret"});
    const Result<HttpResponse> again = client.send(http_get(target));

    EXPECT_EQ(first, std::unexpected(AppError::proxy_sign_in(proxy, false)));
    EXPECT_EQ(again, std::unexpected(AppError::proxy_sign_in(proxy, true)));
    std::vector<std::string> authorizations;
    for (const auto& request : refusing_proxy.requests()) {
        EXPECT_EQ(request.target, target) << "credentials never travel in the address";
        authorizations.push_back(request.header("Proxy-Authorization"));
    }
    // "ann:se:cret" in Base64, after the one probe curl makes to learn the scheme.
    EXPECT_EQ(authorizations, (std::vector<std::string>{"", "", "Basic YW5uOnNlOmNyZXQ="}));
}

// Until a proxy has said which schemes it takes, curl asks it once without
// credentials, and a body goes out with that first try; after that a proxy
// that takes only Basic is given it at once, so an upload travels once.
TEST(BasicOnlyProxy, IsGivenTheCredentialsAtOnceOnceItHasSaidSo) {
    TestHttpServer proxy_stand_in;
    const std::string listing = "http://backend.example/graphs";
    const std::string upload = "http://backend.example/upload";
    const auto basic_only = [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Proxy-Authorization") == "Basic YW5uOnNlOmNyZXQ=") {
            response.set_content(R"({"ok":true})", "application/json");
            return;
        }
        response.status = 407;
        response.set_header("Proxy-Authenticate", R"(Basic realm="corvane-test")");
    };
    proxy_stand_in.on_get(listing, basic_only);
    proxy_stand_in.on_post(upload, basic_only);
    HttpClient client;
    client.proxies().use({ProxyMode::manual, proxy_stand_in.base_url(), ""});
    client.proxy_sign_ins().remember(proxy_stand_in.base_url().substr(std::string("http://").size()),
                                     {"ann", "se:cret"});

    for (const HttpRequest& request : {http_get(listing), json_post(upload, R"({"name":"a.pdf"})"),
                                       json_post(upload, R"({"name":"b.pdf"})")}) {
        const Result<HttpResponse> response = client.send(request);
        ASSERT_TRUE(response) << response.error().user_message();
        EXPECT_EQ(response->status, 200);
    }
    std::vector<std::string> tries;
    for (const auto& request : proxy_stand_in.requests()) {
        tries.push_back(request.target + " " + request.header("Proxy-Authorization"));
    }
    EXPECT_EQ(tries, (std::vector<std::string>{listing + " ", listing + " Basic YW5uOnNlOmNyZXQ=",
                                               upload + " Basic YW5uOnNlOmNyZXQ=",
                                               upload + " Basic YW5uOnNlOmNyZXQ="}));
}

// A restore at start that meets the proxy has not asked the backend: the
// stored session stays, and is restored once the user has signed in to the
// proxy.
TEST(ProxySignInAtStart, KeepsTheStoredSessionUntilTheProxyLetsTheRestoreThrough) {
    if (!TinyproxyProcess::installed()) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh)";
    TinyproxyProcess proxy(kProxyAccount);
    ASSERT_TRUE(proxy.running()) << proxy.log();
    TestHttpServer backend;
    backend.on_post("/api/v1/auth/refresh",
                    testing::respond_json(200, R"({"access_token":"a","refresh_token":"r2","expires_in":3600,)"
                                               R"("user":{"id":"user-1","email":"ann@example.com"}})"));
    SharedState state{testing::state_for_backend(backend.base_url())};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
    const auto http = *state.with([](AppState& held) { return held.http_client; });
    http->proxies().use({ProxyMode::manual, proxy.url(), ""});
    credentials.put("refresh_token", "r1");
    credentials.put("user_email", "ann@example.com");
    credentials.put("user_password", "pw");
    const std::string proxy_address = "127.0.0.1:" + std::to_string(proxy.port());

    EXPECT_EQ(commands::check_session(context), std::unexpected(AppError::proxy_sign_in(proxy_address, false)));
    EXPECT_EQ(credentials.entries().size(), 3u) << "the refresh token and the saved login stay";
    EXPECT_TRUE(backend.requests().empty());

    http->proxy_sign_ins().remember(proxy_address, {kProxyAccount.user, kProxyAccount.password});
    const auto restored = commands::check_session(context);
    ASSERT_TRUE(restored) << restored.error().user_message();
    ASSERT_TRUE(*restored);
    EXPECT_EQ((*restored)->user_id, "user-1");
}

// The message is the one for any server out of reach; only the log says the
// proxy was the part that could not be reached, and never with credentials.
TEST(UnreachableProxy, IsTheNetworkMessageWithTheProxyNamedInTheLog) {
    const testing::LogCapture log;
    HttpClient client;
    const std::string dead_proxy = "127.0.0.1:" + std::to_string(testing::unused_loopback_port());
    client.proxies().use({ProxyMode::manual, "http://" + dead_proxy, ""});
    client.proxy_sign_ins().remember(dead_proxy, {"corvane", "never-logged"});

    const Result<HttpResponse> response = client.send(http_get("http://backend.example/graphs"));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), AppError::network("Can't reach Corvane. Check your internet connection."));
    const auto logged = log.events_named("proxy_unreachable");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find(dead_proxy), std::string::npos) << logged.front();
    EXPECT_FALSE(log.contains("never-logged"));
}

}  // namespace
}  // namespace corvane
