/*
 * Starts development servers and checks over HTTP how accounts sign in, how sessions are renewed
 * and ended, and what the request log shows. Sessions come back as JSON, and their tokens are sent
 * on to later requests. A token is judged mostly by whether the graphs list answers 200 or 401 to
 * it, not by its contents. Both the backend routes under /api/v1/auth and the auth service's
 * routes under /auth/v1 are covered, and tokens issued by one are also tried at the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/build_config.h"
#include "log_capture.h"
#include "running_dev_server.h"

namespace corvane::testing {
namespace {

// The result is empty when no response arrived, so it has to be tested before its status or body
// is read.
httplib::Result post_json(httplib::Client& client, const std::string& target, const Json& body,
                          const httplib::Headers& headers = {}) {
    return client.Post(target.c_str(), headers, dump_json(body), "application/json");
}

// Takes the token as Json so that a session's field can be passed on without conversion, and opens
// its own client, apart from any the calling test holds.
httplib::Result refresh(RunningDevServer& server, const Json& refresh_token) {
    auto client = server.client();
    return post_json(client, "/api/v1/auth/refresh", Json{{"refresh_token", refresh_token}});
}

// Returns -1 when no response arrived. No HTTP status has that value, so the comparison in the
// test fails with a readable number.
int graphs_status(RunningDevServer& server, const Json& access_token) {
    const auto response = server.get_graphs("/api/v1/graphs", access_token.get<std::string>());
    return response ? response->status : -1;
}

TEST(DevServerTokens, AccessTokenExpiresAfterItsLifetimeAndRefreshIssuesAWorkingOne) {
    devserver::Options options;
    options.token_lifetime_seconds = 600;
    RunningDevServer server(options);

    const Json session = server.sign_in();
    EXPECT_EQ(session["expires_in"], 600);
    EXPECT_EQ(session["user"]["email"], RunningDevServer::kEmail);
    EXPECT_FALSE(session["user"]["id"].get<std::string>().empty());

    // Moving the server's clock avoids a real wait and pins down the boundary: at 599 seconds the
    // token still works, and one second more brings its age to 600, equal to the lifetime, which
    // is already too old.
    server.advance_clock(599);
    EXPECT_EQ(graphs_status(server, session["access_token"]), 200);
    server.advance_clock(1);
    EXPECT_EQ(graphs_status(server, session["access_token"]), 401);

    // The access token has expired by now, so the refresh token alone must be enough to renew the
    // session.
    const auto refreshed = refresh(server, session["refresh_token"]);
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200);
    const Json renewed = Json::parse(refreshed->body);
    EXPECT_NE(renewed["access_token"], session["access_token"]);
    EXPECT_EQ(renewed["expires_in"], 600);
    // The clock stands at 600 seconds, so this passes only if the new lifetime counts from the
    // refresh and not from the first sign-in.
    EXPECT_EQ(graphs_status(server, renewed["access_token"]), 200);
    // Two commands of the client may refresh with the same token at once.
    EXPECT_EQ(refresh(server, session["refresh_token"])->status, 200);
}

TEST(DevServerAccounts, EachAccountSignsInAsItselfAndItsUploadsAreListedUnderIt) {
    const char* second_email = "second@example.com";
    const char* second_password = "second password";
    devserver::Options options;
    options.extra_accounts = {{second_email, second_password}};
    RunningDevServer server(options);

    const Json demo = server.sign_in();
    const Json second = server.sign_in_as(second_email, second_password);
    EXPECT_EQ(second["user"]["email"], second_email);
    EXPECT_NE(second["user"]["id"], demo["user"]["id"]);
    // This renewed session also makes the second upload below, which shows that a refreshed access
    // token still belongs to the same account.
    const Json renewed = Json::parse(refresh(server, second["refresh_token"])->body);
    EXPECT_EQ(renewed["user"], second["user"]);

    auto client = server.client();
    const auto refused = [&client](const char* email, const char* password) {
        return post_json(client, "/api/v1/auth/login", Json{{"email", email}, {"password", password}})->status;
    };
    // Each e-mail and each password here is valid by itself. Only the pairing is wrong, so a check
    // that looked them up separately would let these through.
    EXPECT_EQ(refused(second_email, RunningDevServer::kPassword), 401);
    EXPECT_EQ(refused(RunningDevServer::kEmail, second_password), 401);

    ASSERT_EQ(post_upload(client, "/api/v1/files/upload", demo["access_token"].get<std::string>(), UploadForm{})->status, 201);
    ASSERT_EQ(post_upload(client, "/api/v1/files/upload", renewed["access_token"].get<std::string>(), UploadForm{})->status, 201);
    const Json received = server.received_uploads();
    // The entries are then compared by position, in the order the uploads were sent, so a wrong
    // count has to stop the test first.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["account"], RunningDevServer::kEmail);
    EXPECT_EQ(received[1]["account"], second_email);

    // The client keeps files to send by the account's id, from one run of the server to the next.
    RunningDevServer next_run(options);
    // An id drawn at random when a server starts would differ here.
    EXPECT_EQ(next_run.sign_in_as(second_email, second_password)["user"]["id"], second["user"]["id"]);
}

TEST(DevServerTokens, SignOutEndsTheSessionWithEveryTokenItHad) {
    RunningDevServer server;
    const Json first = server.sign_in();
    // Both token pairs now belong to one session, while the next sign-in opens a separate session
    // for the same account.
    const Json second = Json::parse(refresh(server, first["refresh_token"])->body);
    const Json other_session = server.sign_in();

    auto client = server.client();
    // Signing out with the newer access token must also end the older pair, but must leave the
    // account's other session working.
    const auto signed_out = client.Post("/api/v1/auth/logout",
                                        {{"Authorization", "Bearer " + second["access_token"].get<std::string>()}},
                                        "", "application/json");
    ASSERT_TRUE(signed_out);
    EXPECT_EQ(signed_out->status, 204);

    EXPECT_EQ(graphs_status(server, first["access_token"]), 401);
    EXPECT_EQ(graphs_status(server, second["access_token"]), 401);
    EXPECT_EQ(refresh(server, first["refresh_token"])->status, 401);
    EXPECT_EQ(refresh(server, second["refresh_token"])->status, 401);
    EXPECT_EQ(graphs_status(server, other_session["access_token"]), 200);
}

TEST(DevServerSignIn, AnswersEachKindOfCredentialsAsTheClientExpects) {
    // A body that isn't a JSON object gets 400. An object whose password is missing or has the
    // wrong type counts as failed credentials and gets 401, the same as a wrong password or an
    // unknown e-mail.
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const std::string password = RunningDevServer::kPassword;
    const Case cases[] = {
        {"right credentials", dump_json({{"email", RunningDevServer::kEmail}, {"password", password}}), 200},
        {"e-mail in other letter case", dump_json({{"email", "Tester@Example.COM"}, {"password", password}}), 200},
        {"wrong password", dump_json({{"email", RunningDevServer::kEmail}, {"password", password + "x"}}), 401},
        {"unknown e-mail", dump_json({{"email", "nobody@example.com"}, {"password", password}}), 401},
        {"password missing", dump_json({{"email", RunningDevServer::kEmail}}), 401},
        {"password not a string", dump_json({{"email", RunningDevServer::kEmail}, {"password", 42}}), 401},
        {"body not JSON", "email=tester", 400},
        {"body a JSON array", "[]", 400},
    };
    RunningDevServer server;
    auto client = server.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Posts the text as it stands, because post_json could not send the row that isn't JSON.
        const auto response = client.Post("/api/v1/auth/login", c.body, "application/json");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
    }
}

TEST(DevServerAuthService, ChecksTheAnonKeyAndTheGrantType) {
    RunningDevServer server;
    const Json backend_session = server.sign_in();
    const httplib::Headers with_key{{"apikey", config::kAuthAnonKey}};
    // The right key with one character added, so comparing only the beginning would wrongly accept
    // it.
    const httplib::Headers wrong_key{{"apikey", std::string(config::kAuthAnonKey) + "x"}};
    const Json login{{"email", RunningDevServer::kEmail}, {"password", RunningDevServer::kPassword}};
    const Json bad_login{{"email", RunningDevServer::kEmail}, {"password", "nope"}};
    const Json refresh_body{{"refresh_token", backend_session["refresh_token"]}};

    // A missing or wrong key gives 401. With the right key, a bad grant type or a wrong password
    // gives 400, unlike the backend's login route, which answers 401 to a wrong password.
    struct Case {
        const char* what;
        std::string target;
        httplib::Headers headers;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"password grant", "/auth/v1/token?grant_type=password", with_key, login, 200},
        {"refresh grant", "/auth/v1/token?grant_type=refresh_token", with_key, refresh_body, 200},
        {"no key", "/auth/v1/token?grant_type=password", {}, login, 401},
        {"wrong key", "/auth/v1/token?grant_type=password", wrong_key, login, 401},
        {"wrong password", "/auth/v1/token?grant_type=password", with_key, bad_login, 400},
        {"unknown grant", "/auth/v1/token?grant_type=magic_link", with_key, login, 400},
        {"no grant", "/auth/v1/token", with_key, login, 400},
        {"sign-out without key", "/auth/v1/logout", {}, Json::object(), 401},
    };
    auto client = server.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto response = post_json(client, c.target, c.body, c.headers);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        if (c.status == 200) {
            const Json session = Json::parse(response->body);
            // The graphs list belongs to the backend, so a token issued by the auth service has to
            // work there too.
            EXPECT_EQ(graphs_status(server, session["access_token"]), 200);
            EXPECT_EQ(session["user"]["email"], RunningDevServer::kEmail);
        }
    }
}

TEST(DevServerAuthService, SignOutWithTheKeyEndsTheSession) {
    RunningDevServer server;
    const Json session = server.sign_in();
    auto client = server.client();
    // The key admits the request to the service, and the bearer token tells which session to end.
    const auto response = client.Post(
        "/auth/v1/logout",
        {{"apikey", config::kAuthAnonKey}, {"Authorization", "Bearer " + session["access_token"].get<std::string>()}},
        "", "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 204);
    EXPECT_EQ(graphs_status(server, session["access_token"]), 401);
}

TEST(DevServerRequestLog, NamesEachRequestButNeverAPasswordOrToken) {
    // Declared before the server so that it is already capturing when the server starts and is
    // destroyed only after it.
    LogCapture log;
    RunningDevServer server;
    const Json session = server.sign_in();
    const Json renewed = Json::parse(refresh(server, session["refresh_token"])->body);
    const std::string access_token = renewed["access_token"];
    auto client = server.client();
    ASSERT_EQ(post_upload(client, "/api/v1/files/upload", access_token, UploadForm{})->status, 201);

    // These lines must be found first: with an empty capture, the checks for absent secrets below
    // would pass without proving anything.
    EXPECT_TRUE(log.contains(R"(request method="POST" path="/api/v1/auth/login" status=200)"));
    EXPECT_TRUE(log.contains(R"(request method="POST" path="/api/v1/files/upload" status=201)"));
    for (const std::string& secret : {std::string(RunningDevServer::kPassword), session["access_token"].get<std::string>(),
                                     session["refresh_token"].get<std::string>(), access_token}) {
        EXPECT_FALSE(log.contains(secret)) << secret;
    }
}

}  // namespace
}  // namespace corvane::testing
