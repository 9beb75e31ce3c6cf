/*
 * Tests signing in, refreshing and signing out over HTTP with two local servers, one as the
 * backend and one as the auth service. A request goes to the backend first, and a 404 there means
 * it lacks the route, which sends the same request on to the auth service; other answers and
 * connection failures end it. An answer to login or refresh passes through parse_auth_response,
 * which builds a Session or picks an error by status and logs a line. A server with no handler for
 * a path answers 404, so many tests get the fallback by registering nothing on the backend.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "log_capture.h"
#include "network_errors.h"
#include "services/auth_service.h"
#include "test_http_server.h"
#include "time/unix_time.h"

namespace corvane {
namespace {

using testing::kUnreachable;
using testing::kInterrupted;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TestHttpServer;

// The three errors a status can lead to: wrong credentials, a service that is down for now, and
// everything else.
const AppError kRejected = AppError::auth("Incorrect email or password.", true);
const AppError kUnavailable = AppError::network("Corvane is temporarily unavailable. Try again in a few minutes.");
const AppError kUnexpected = AppError::auth("Unable to sign in. Try again.", true);

// The refresh token is derived from the access token ("at1" gives "rt-at1"), so a test can see
// that both came from the same answer. The capitals in the e-mail address show that the server's
// spelling is kept, since login sends it in lower case.
std::string token_body(const std::string& access_token, std::int64_t expires_in = 3600) {
    return R"({"access_token":")" + access_token + R"(","refresh_token":"rt-)" + access_token +
           R"(","expires_in":)" + std::to_string(expires_in) + R"(,"user":{"id":"u1","email":"Ann@Example.com"}})";
}

// Members are destroyed in reverse order, so the client declared after the servers goes first and
// drops its kept-alive connections, which would otherwise hold up their shutdown. The endpoint is
// built from auth_base_url and so has to follow it.
class AuthServiceTest : public ::testing::Test {
protected:
    // The password contains a quotation mark, so the body that is sent also shows that it is
    // escaped as JSON.
    Result<Session> login() { return auth_service::login(http, backend.base_url(), "ann@example.com", "pa\"ss", endpoint); }
    Result<Session> refresh() { return auth_service::refresh(http, backend.base_url(), "old-refresh", endpoint); }

    TestHttpServer backend;
    TestHttpServer auth_server;
    const std::string auth_base_url = auth_server.base_url();
    const auth_service::AuthServiceEndpoint endpoint{auth_base_url, "anon-key"};
    const HttpClient http;
    testing::LogCapture log;
};

TEST_F(AuthServiceTest, LoginAsksTheBackendAndBuildsTheSession) {
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("at1", 3600)));
    // Taken before the call: the expiry must lie between this moment plus 3600 and the time after
    // the call plus 3600, whichever second the answer was handled in.
    const std::int64_t before = unix_seconds_now();

    const auto session = login();
    ASSERT_TRUE(session) << session.error().message();
    EXPECT_EQ(session->access_token, "at1");
    EXPECT_EQ(session->refresh_token, "rt-at1");
    EXPECT_EQ(session->email, "Ann@Example.com");
    EXPECT_EQ(session->user_id, "u1");
    EXPECT_GE(session->expires_at, before + 3600);
    EXPECT_LE(session->expires_at, unix_seconds_now() + 3600);

    const auto sent = backend.requests().at(0);
    EXPECT_EQ(sent.body, R"({"email":"ann@example.com","password":"pa\"ss"})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // The key belongs to the auth service and is not sent to the backend.
    EXPECT_FALSE(sent.has_header("apikey"));
    EXPECT_THAT(auth_server.requests(), IsEmpty());
    // The log line holds the source and the status but no body, since a successful body carries
    // the tokens.
    EXPECT_THAT(log.events_named("auth_response"), ElementsAre(R"(auth_response source="backend_login" status=200)"));
}

TEST_F(AuthServiceTest, ABackendWithoutTheRouteSendsTheSameRequestToTheAuthService) {
    auth_server.on_post("/auth/v1/token", testing::respond_json(200, token_body("from-service")));

    const auto session = login();
    ASSERT_TRUE(session) << session.error().message();
    EXPECT_EQ(session->access_token, "from-service");
    // An ASSERT on the count, because the next line indexes the first request.
    ASSERT_EQ(auth_server.requests().size(), 1u);
    const auto sent = auth_server.requests()[0];
    EXPECT_EQ(sent.target, "/auth/v1/token?grant_type=password");
    EXPECT_EQ(sent.header("apikey"), "anon-key");
    EXPECT_EQ(sent.body, R"({"email":"ann@example.com","password":"pa\"ss"})");
    EXPECT_THAT(log.events_named("auth_response"), ElementsAre(R"(auth_response source="supabase_login" status=200)"));
}

TEST_F(AuthServiceTest, RefreshFallsBackTheSameWay) {
    // An explicit 404 counts the same as a route that was never registered.
    backend.on_post("/api/v1/auth/refresh", testing::respond_status(404));
    auth_server.on_post("/auth/v1/token", testing::respond_json(401, "expired"));

    EXPECT_EQ(refresh(), std::unexpected(kRejected));
    EXPECT_EQ(backend.requests().at(0).target, "/api/v1/auth/refresh");
    EXPECT_EQ(backend.requests().at(0).body, R"({"refresh_token":"old-refresh"})");
    const auto sent = auth_server.requests().at(0);
    EXPECT_EQ(sent.target, "/auth/v1/token?grant_type=refresh_token");
    EXPECT_EQ(sent.header("apikey"), "anon-key");
    EXPECT_EQ(sent.body, R"({"refresh_token":"old-refresh"})");
    // A refused answer is logged with its body, under the source that gave it, here the auth
    // service and not the backend.
    EXPECT_THAT(log.events_named("auth_rejected"),
                ElementsAre(R"(auth_rejected source="supabase_refresh" status=401 body="expired")"));
}

TEST_F(AuthServiceTest, AnyOtherBackendAnswerIsFinal) {
    // 405 and 401 come from a route that exists, and 500 says nothing about a missing one, so none
    // of them leads to the auth service.
    for (const int status : {405, 500, 401}) {
        SCOPED_TRACE(status);
        TestHttpServer backend_with_route;
        backend_with_route.on_post("/api/v1/auth/refresh", testing::respond_status(status));
        // Its own client, gone before its server: a kept-alive connection would hold the server's shutdown.
        const HttpClient client;
        EXPECT_FALSE(auth_service::refresh(client, backend_with_route.base_url(), "rt", endpoint));
    }
    EXPECT_THAT(auth_server.requests(), IsEmpty());
}

TEST_F(AuthServiceTest, AnUnreachableBackendFailsWithoutAskingTheAuthService) {
    std::string closed_base_url;
    {
        // The server lives only for this block. Its address is kept, and once it is gone nothing
        // listens on that port, so a connection fails at once.
        TestHttpServer closed;
        closed_base_url = closed.base_url();
    }
    EXPECT_EQ(auth_service::login(http, closed_base_url, "a@b.c", "pw", endpoint), std::unexpected(kUnreachable));
    EXPECT_EQ(auth_service::refresh(http, closed_base_url, "rt", endpoint), std::unexpected(kUnreachable));
    EXPECT_THAT(auth_server.requests(), IsEmpty());
}

TEST_F(AuthServiceTest, AServerThatAcceptsAndNeverAnswersTimesOut) {
    // Listening without ever accepting: the kernel completes the handshake,
    // then nothing more happens on the connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the kernel pick a free one. getsockname then reads
    // the chosen port back, which works only after bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent_base_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Connecting succeeds here, so it is the stall limit of 1 s that has to end the wait.
    const HttpClient impatient(HttpLimits{.connect_timeout_seconds = 2, .stall_seconds = 1});

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(auth_service::login(impatient, silent_base_url, "a@b.c", "pw", endpoint), std::unexpected(kUnreachable));
    // Far above the limits of 2 s and 1 s, so a slow machine passes while a call that hangs does
    // not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    ::close(listener);
}

// One status with the error it must give and the name of the log event that goes with it.
struct StatusCase {
    int status;
    AppError expected;
    const char* warning;
};

TEST_F(AuthServiceTest, EveryStatusClassHasItsErrorAndWarning) {
    // Not every 5xx counts as unavailable: 502, 503 and 504 do, while 500, 501 and 505 are
    // unexpected answers. Likewise 400 and 401 mean rejected credentials, but 403 does not.
    const StatusCase cases[] = {
        {400, kRejected, "auth_rejected"},
        {401, kRejected, "auth_rejected"},
        {502, kUnavailable, "auth_service_unavailable"},
        {503, kUnavailable, "auth_service_unavailable"},
        {504, kUnavailable, "auth_service_unavailable"},
        {301, kUnexpected, "auth_unexpected_response"},
        {403, kUnexpected, "auth_unexpected_response"},
        {429, kUnexpected, "auth_unexpected_response"},
        {500, kUnexpected, "auth_unexpected_response"},
        {501, kUnexpected, "auth_unexpected_response"},
        {505, kUnexpected, "auth_unexpected_response"},
    };
    for (const auto& [status, expected, warning] : cases) {
        SCOPED_TRACE(status);
        // A new capture in each round holds only this status's events, so exactly one line can be
        // expected.
        testing::LogCapture captured;
        const auto session = auth_service::parse_auth_response(HttpResponse{status, "nope"}, "backend_login");
        EXPECT_EQ(session, std::unexpected(expected));
        EXPECT_THAT(captured.events_named(warning),
                    ElementsAre(std::string(warning) + R"( source="backend_login" status=)" + std::to_string(status) +
                                R"( body="nope")"));
    }
}

// Neither server has a route here. The backend's 404 leads on to the auth service, whose own 404
// is final: there is no further fallback and no second try.
TEST_F(AuthServiceTest, AFourOhFourFromTheAuthServiceIsAnUnexpectedAnswer) {
    EXPECT_EQ(login(), std::unexpected(kUnexpected));
    EXPECT_EQ(auth_server.requests().size(), 1u);
}

// The status says success but the body cannot be decoded, for instance because 3600.0 is not
// written as a whole number. That is reported as a broken transfer, not as wrong credentials.
TEST_F(AuthServiceTest, ASuccessWithAMalformedBodyIsAnInterruptedTransfer) {
    for (const char* body : {R"({"access_token":"at","refresh_token":"rt","expires_in":3600.0,"user":{"id":"u","email":"e"}})",
                             R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":"u"}})", ""}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(auth_service::parse_auth_response(HttpResponse{200, body}, "backend_login"),
                  std::unexpected(kInterrupted));
    }
}

TEST_F(AuthServiceTest, TheLoggedBodyIsCutAfterThreeHundredCharactersNotBytes) {
    std::string body;
    for (int i = 0; i < 1000; ++i) body += "\xC3\xA9";  // é, two bytes
    std::string kept;
    // 300 characters are 600 bytes here. A cut at 300 bytes would keep only 150 characters, and a
    // cut at an odd byte would split one in half.
    for (int i = 0; i < 300; ++i) kept += "\xC3\xA9";

    (void)auth_service::parse_auth_response(HttpResponse{503, body}, "backend_refresh");
    EXPECT_THAT(log.events_named("auth_service_unavailable"),
                ElementsAre(R"(auth_service_unavailable source="backend_refresh" status=503 body=")" + kept + "\""));
}

TEST_F(AuthServiceTest, ExpiryIsNowPlusTheLifetimeEvenWhenNegativeAndSaturatesAtTheTop) {
    const std::int64_t before = unix_seconds_now();
    // A negative lifetime is accepted and gives a session that has already expired, 100 s in the
    // past.
    const auto expired = auth_service::parse_auth_response(HttpResponse{200, token_body("a", -100)}, "backend_login");
    ASSERT_TRUE(expired);
    EXPECT_GE(expired->expires_at, before - 100);
    EXPECT_LE(expired->expires_at, unix_seconds_now() - 100);

    const auto endless =
        auth_service::parse_auth_response(HttpResponse{200, token_body("a", INT64_MAX)}, "backend_login");
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->expires_at, INT64_MAX);
}

TEST_F(AuthServiceTest, LogoutWithATokenTellsTheAuthServiceWhenTheBackendHasNoRoute) {
    auth_service::logout(http, backend.base_url(), "access-1", endpoint);

    const auto to_backend = backend.requests().at(0);
    EXPECT_EQ(to_backend.method, "POST");
    EXPECT_EQ(to_backend.target, "/api/v1/auth/logout");
    EXPECT_EQ(to_backend.header("Authorization"), "Bearer access-1");
    // Logout sends no JSON body, so there is no content type to declare.
    EXPECT_FALSE(to_backend.has_header("Content-Type"));
    EXPECT_FALSE(to_backend.has_header("apikey"));
    ASSERT_EQ(auth_server.requests().size(), 1u);
    const auto to_service = auth_server.requests()[0];
    EXPECT_EQ(to_service.target, "/auth/v1/logout");
    EXPECT_EQ(to_service.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(to_service.header("apikey"), "anon-key");
    // Falling back from the backend to the auth service is normal and leaves nothing in the log.
    EXPECT_THAT(log.lines(), IsEmpty());
}

// The backend answers 404 here too, but without an access token there is nothing to present to the
// auth service, so the fallback is left out.
TEST_F(AuthServiceTest, LogoutWithoutATokenOnlyTellsTheBackend) {
    auth_service::logout(http, backend.base_url(), std::nullopt, endpoint);
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_FALSE(backend.requests()[0].has_header("Authorization"));
    EXPECT_THAT(auth_server.requests(), IsEmpty());
}

TEST_F(AuthServiceTest, LogoutStopsAtAnyBackendAnswerButFourOhFour) {
    // The token is there, so only the status can stop the fallback: 500 is an answer from an
    // existing route, even though the logout failed.
    backend.on_post("/api/v1/auth/logout", testing::respond_status(500));
    auth_service::logout(http, backend.base_url(), "access-1", endpoint);
    EXPECT_THAT(auth_server.requests(), IsEmpty());
}

}  // namespace
}  // namespace corvane
