/*
 * Turns on one server switch at a time and checks through HTTP that it changes what it should and
 * leaves its neighbours alone. The tests follow one pattern: fill in the options, start a server,
 * sign in where a token is needed, then send requests and compare status codes. The order of
 * requests matters where a switch counts them, since the server keeps that count for its lifetime.
 * For that reason each test, and each round of the token test, starts a server of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "config/build_config.h"
#include "running_dev_server.h"

namespace corvane::testing {
namespace {

// A request without a response becomes -1, which matches no HTTP status, so the comparison fails
// with a readable number instead of dereferencing an empty result.
int status_of(const httplib::Result& result) { return result ? result->status : -1; }

TEST(DevServerRoutes, ServeBothGraphListShapesWithTheDemoGraphs) {
    RunningDevServer server;
    const std::string token = server.access_token();
    const auto versioned = server.get_graphs("/api/v1/graphs", token);
    const auto unversioned = server.get_graphs("/api/graphs", token);
    ASSERT_EQ(status_of(versioned), 200);
    ASSERT_EQ(status_of(unversioned), 200);

    const Json items = Json::parse(versioned->body)["items"];
    // The versioned route wraps the list in an object under "items", the unversioned one returns
    // the bare array; the graphs inside have to be identical.
    EXPECT_EQ(items, Json::parse(unversioned->body));
    ASSERT_EQ(items.size(), 3u);
    int defaults = 0;
    int without_node_count = 0;
    for (const Json& graph : items) {
        defaults += graph["is_default"].get<bool>() ? 1 : 0;
        // One demo graph leaves out its node count, so clients of this server meet the case where
        // the field is absent.
        without_node_count += graph.contains("node_count") ? 0 : 1;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(without_node_count, 1);
}

TEST(DevServerSwitches, NoBackendAuthLeavesOnlyTheAuthServiceRoutes) {
    devserver::Options options;
    options.backend_auth_routes = false;
    RunningDevServer server(options);
    auto client = server.client();
    const std::string login =
        dump_json(Json{{"email", RunningDevServer::kEmail}, {"password", RunningDevServer::kPassword}});

    // The login body goes to all three routes. Its fit does not matter for refresh and logout,
    // since a route that is switched off answers 404 whatever it is sent.
    for (const char* route : {"/api/v1/auth/login", "/api/v1/auth/refresh", "/api/v1/auth/logout"}) {
        SCOPED_TRACE(route);
        EXPECT_EQ(status_of(client.Post(route, login, "application/json")), 404);
    }
    // The same account can still sign in through the auth service route, which takes the key in
    // the `apikey` header.
    EXPECT_EQ(status_of(client.Post("/auth/v1/token?grant_type=password", {{"apikey", config::kAuthAnonKey}}, login,
                                    "application/json")),
              200);
}

TEST(DevServerSwitches, UnversionedOnlyAnswers404OnTheVersionedRoutes) {
    devserver::Options options;
    options.versioned_routes = false;
    RunningDevServer server(options);
    // Signing in uses /api/v1/auth/login, so this also shows that the switch leaves the backend
    // auth routes in place despite their versioned path.
    const std::string token = server.access_token();
    auto client = server.client();

    EXPECT_EQ(status_of(server.get_graphs("/api/v1/graphs", token)), 404);
    EXPECT_EQ(status_of(server.get_graphs("/api/graphs", token)), 200);
    EXPECT_EQ(status_of(post_upload(client, "/api/v1/files/upload", token, UploadForm{})), 404);
    EXPECT_EQ(status_of(post_upload(client, "/api/files/upload", token, UploadForm{})), 201);
}

TEST(DevServerSwitches, FailUploadsAnswersTheFirstOnesWithTheGivenStatus) {
    devserver::Options options;
    // Count first, then status: two uploads fail with 503.
    options.failing_uploads = {2, 503};
    RunningDevServer server(options);
    const std::string token = server.access_token();
    auto client = server.client();

    // The two failures are spent on different routes, which shows that both share one count. The
    // third upload goes through and is the only one listed.
    EXPECT_EQ(status_of(post_upload(client, "/api/v1/files/upload", token, UploadForm{})), 503);
    EXPECT_EQ(status_of(post_upload(client, "/api/files/upload", token, UploadForm{})), 503);
    EXPECT_EQ(status_of(post_upload(client, "/api/v1/files/upload", token, UploadForm{})), 201);
    EXPECT_EQ(server.received_uploads().size(), 1u);
}

TEST(DevServerSwitches, MaxUploadBytesRejectsOnlyLargerFiles) {
    devserver::Options options;
    // The limit applies to the file's content, not to the request: five bytes pass although the
    // form around them is far longer, and six are refused with 413.
    options.max_upload_bytes = 5;
    RunningDevServer server(options);
    const std::string token = server.access_token();
    auto client = server.client();

    UploadForm at_limit;
    at_limit.content = "12345";
    UploadForm over_limit;
    over_limit.content = "123456";
    EXPECT_EQ(status_of(post_upload(client, "/api/v1/files/upload", token, at_limit)), 201);
    EXPECT_EQ(status_of(post_upload(client, "/api/v1/files/upload", token, over_limit)), 413);
    EXPECT_EQ(server.received_uploads().size(), 1u);
}

TEST(DevServerSwitches, RejectTokenOnceHitsOnlyTheFirstRequestOfItsRoutes) {
    struct Route {
        devserver::RouteFamily family;
        const char* name;
        // Lets the loop below send to either family without knowing the route or the status that
        // means success there.
        std::function<httplib::Result(RunningDevServer&, const std::string& token)> send;
        int success;
    };
    const Route graphs{devserver::RouteFamily::Graphs, "graphs",
                       [](RunningDevServer& server, const std::string& token) {
                           return server.get_graphs("/api/v1/graphs", token);
                       },
                       200};
    const Route uploads{devserver::RouteFamily::Uploads, "uploads",
                        [](RunningDevServer& server, const std::string& token) {
                            auto client = server.client();
                            return post_upload(client, "/api/v1/files/upload", token, UploadForm{});
                        },
                        201};
    // Runs the test in both directions, each family being once the affected and once the untouched
    // one.
    for (const auto& [affected, untouched] : {std::pair{graphs, uploads}, std::pair{uploads, graphs}}) {
        SCOPED_TRACE(affected.name);
        devserver::Options options;
        options.reject_token_once = affected.family;
        RunningDevServer server(options);
        const std::string token = server.access_token();

        // The untouched family goes first: had its request used up the single rejection, the
        // affected one would not get its 401 next. The token stays the same throughout, so the
        // last success shows that it was never really invalid.
        EXPECT_EQ(status_of(untouched.send(server, token)), untouched.success);
        EXPECT_EQ(status_of(affected.send(server, token)), 401);
        EXPECT_EQ(status_of(affected.send(server, token)), affected.success);
    }
}

TEST(DevServerSwitches, StalledUploadHoldsItsAnswerAndDoesNotHoldUpShutdown) {
    devserver::Options options;
    options.stall_upload_seconds = 3600;
    // Held by pointer so that the test can destroy the server at a chosen point, while the stall
    // is still pending.
    auto server = std::make_unique<RunningDevServer>(options);
    const std::string token = server->access_token();
    auto client = server->client();
    // Replaces the helper's ten seconds, so the test waits about one second for an answer that is
    // not coming.
    client.set_read_timeout(1);

    const auto stalled = post_upload(client, "/api/v1/files/upload", token, UploadForm{});
    EXPECT_FALSE(stalled);
    // A read error means that the connection was made and the answer failed to arrive; a server
    // that could not be reached would give a different error.
    EXPECT_EQ(stalled.error(), httplib::Error::Read);
    EXPECT_TRUE(server->received_uploads().empty());
    // Destruction stops the server; an hour-long stall would hang the test here.
    server.reset();
}

}  // namespace
}  // namespace corvane::testing
