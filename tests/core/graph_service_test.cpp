/*
 * Checks how the list of graphs is fetched from a server and decoded. Reply bodies go straight to
 * decode_graph_list in the first test; the others call list_graphs against a local HTTP server and
 * compare the result, the requests that arrived and the log events. The versioned route is asked
 * first, the unversioned one only after a 404, and a default graph is returned when both are
 * absent. Routes and the log capture must be set up before the call, since each covers only what
 * comes after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "network_errors.h"
#include "services/graph_list_payload.h"
#include "services/graph_service.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using testing::kInterrupted;
using ::testing::ElementsAre;
using testing::TestHttpServer;

// This body and kWork below describe the same graph and must change together. The JSON field
// "name" ends up in `label`.
const std::string kOneGraph = R"({"items":[{"id":"g1","name":"Work","is_default":true,"node_count":3}]})";
const Graph kWork{.id = "g1", .label = "Work", .is_default = true, .node_count = 3};

// An empty optional means the body was refused, while an empty vector is a valid list without
// graphs. Callers depend on that difference, so "[]" and "" must not give the same result.
TEST(GraphListDecoding, AcceptsBothShapesAndRefusesAnythingAmbiguous) {
    // Expected both when node_count is missing and when it is null; unknown fields such as
    // "colour" do not alter it.
    const Graph plain{.id = "a", .label = "A", .is_default = false, .node_count = std::nullopt};
    // The count must be a plain non-negative integer of 64 bits: 18446744073709551615 is the
    // largest accepted and one more is refused, not wrapped or rounded. -0 and 1e2 are refused for
    // their form, though their values are whole numbers. A repeated key spoils the entire body,
    // even inside a field that is otherwise ignored.
    const std::pair<std::string, std::optional<std::vector<Graph>>> cases[] = {
        {kOneGraph, std::vector{kWork}},
        {R"([{"id":"a","name":"A","is_default":false}])", std::vector{plain}},
        {R"({"items":[],"total":0})", std::vector<Graph>{}},
        {"[]", std::vector<Graph>{}},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":null,"colour":"red"}])", std::vector{plain}},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":18446744073709551615}])",
         std::vector{Graph{.id = "a", .label = "A", .is_default = false, .node_count = 18446744073709551615u}}},
        {R"({"data":[]})", std::nullopt},
        {R"({"items":{}})", std::nullopt},
        {R"([{"id":"a","is_default":false}])", std::nullopt},
        {R"([{"id":7,"name":"A","is_default":false}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":"yes"}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":-1}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":-0}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":12.5}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":1e2}])", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"node_count":18446744073709551616}])", std::nullopt},
        {R"([{"id":"a","id":"b","name":"A","is_default":false}])", std::nullopt},
        {R"({"items":[],"items":[]})", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false,"extra":{"k":1,"k":2}}])", std::nullopt},
        {R"([] [])", std::nullopt},
        {"", std::nullopt},
        {R"([{"id":"a","name":"A","is_default":false} )", std::nullopt},
        {R"(["a"])", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(graph_service::decode_graph_list(body), expected);
    }
}

TEST(GraphService, AsksTheVersionedRouteWithTheBearerToken) {
    TestHttpServer server;
    server.on_get("/api/v1/graphs", testing::respond_json(200, kOneGraph));
    testing::LogCapture log;

    EXPECT_EQ(graph_service::list_graphs(HttpClient(), server.base_url(), "tok"), std::vector{kWork});
    // An ASSERT, because the next line reads the first request and must not run on an empty list.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok");
    // ElementsAre demands exactly one such event with exactly this text, so a second request or an
    // added field would fail here.
    EXPECT_THAT(log.events_named("graphs_response"),
                ElementsAre(R"(graphs_response endpoint="/api/v1/graphs" status=200)"));
    EXPECT_THAT(log.events_named("graphs_parsed"), ElementsAre(R"(graphs_parsed endpoint="/api/v1/graphs" count=1)"));
}

TEST(GraphService, FallsBackOnlyOn404AndMapsEveryOtherStatus) {
    struct Case {
        const char* label;
        std::optional<int> versioned;    // nothing: the route is not there (404)
        std::optional<int> unversioned;
        Result<std::vector<Graph>> expected;
        std::vector<std::string> asked;
    };
    const std::string v1 = "/api/v1/graphs", plain = "/api/graphs";
    const auto graph_error = std::unexpected(AppError::graph("Couldn't load your graphs."));
    // Where the versioned route fails with something other than 404, the unversioned one is set to
    // answer 200. A wrong fallback would then return kWork and a second entry in `asked`, so it
    // could not go unnoticed.
    const Case cases[] = {
        {"versioned answers", 200, 200, std::vector{kWork}, {v1}},
        {"only unversioned", std::nullopt, 200, std::vector{kWork}, {v1, plain}},
        {"neither", std::nullopt, std::nullopt, std::vector{graph_service::fallback_default_graph()}, {v1, plain}},
        {"expired", 401, 200,
         std::unexpected(AppError::auth("Your session has expired. Please sign in again.", true)), {v1}},
        {"server error", 500, 200, graph_error, {v1}},
        {"forbidden", 403, 200, graph_error, {v1}},
        {"unversioned fails", std::nullopt, 502, graph_error, {v1, plain}},
        {"unversioned expired", std::nullopt, 401,
         std::unexpected(AppError::auth("Your session has expired. Please sign in again.", true)), {v1, plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case, so the requests counted below are its own.
        TestHttpServer server;
        // Every answer carries the same valid list, even with an error status, so it is the status
        // alone that decides the outcome.
        if (c.versioned) server.on_get(v1, testing::respond_json(*c.versioned, kOneGraph));
        if (c.unversioned) server.on_get(plain, testing::respond_json(*c.unversioned, kOneGraph));

        EXPECT_EQ(graph_service::list_graphs(HttpClient(), server.base_url(), "tok"), c.expected);
        std::vector<std::string> asked;
        for (const auto& request : server.requests()) asked.push_back(request.target);
        // Compares order as well as number: the versioned route has to come first.
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(GraphService, TheDefaultGraphStandsInWhenNoRouteExists) {
    TestHttpServer server;
    testing::LogCapture log;
    const auto graphs = graph_service::list_graphs(HttpClient(), server.base_url(), "tok");
    // The values are written out here because the "neither" case above compares with
    // fallback_default_graph() itself and would not notice a change in them.
    EXPECT_EQ(graphs, (std::vector{Graph{.id = "default", .label = "Default", .is_default = true,
                                         .node_count = std::nullopt}}));
    EXPECT_THAT(log.events_named("graphs_routes_not_found_using_default"),
                ElementsAre("graphs_routes_not_found_using_default"));
}

TEST(GraphService, AnUndecodableSuccessIsAnInterruptedTransfer) {
    TestHttpServer server;
    // Valid JSON, but neither a list nor an object with "items", so decoding refuses it despite
    // the status 200.
    server.on_get("/api/v1/graphs", testing::respond_json(200, R"({"data":[]})"));
    EXPECT_EQ(graph_service::list_graphs(HttpClient(), server.base_url(), "tok"), std::unexpected(kInterrupted));
    // The route did answer, so the unversioned one must not be tried.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(GraphService, ATokenThatCouldBreakAHeaderLineIsNeverSent) {
    TestHttpServer server;
    // The route would answer with a graph, so a token that did get through would show up as a
    // success.
    server.on_get("/api/v1/graphs", testing::respond_json(200, kOneGraph));
    // A line break within the token, one at its end, and a NUL byte. The length 4 is needed for
    // the last: without it the string would stop before the NUL and be plain "tok".
    const std::string tokens[] = {"tok\r\nX-Admin: 1", "tok\n", std::string("tok\0", 4)};
    for (const std::string& token : tokens) {
        EXPECT_EQ(graph_service::list_graphs(HttpClient(), server.base_url(), token),
                  std::unexpected(AppError::graph("Couldn't load your graphs.")));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(GraphService, AnUnexpectedAnswerLogsItsFirst300Characters) {
    TestHttpServer server;
    std::string body;
    // The body is 400 characters in 800 bytes. Its first 300 characters take 600 bytes, hence
    // substr(0, 600) below; a cut at 300 bytes would leave only 150 characters.
    for (int i = 0; i < 400; ++i) body += "\xC3\xA9";  // two bytes each: characters, not bytes, are counted
    server.on_get("/api/v1/graphs", testing::respond_json(503, body));
    testing::LogCapture log;

    ASSERT_FALSE(graph_service::list_graphs(HttpClient(), server.base_url(), "tok"));
    EXPECT_THAT(log.events_named("graphs_unexpected_response"),
                ElementsAre(R"(graphs_unexpected_response endpoint="/api/v1/graphs" status=503 body=")" +
                            body.substr(0, 600) + "\""));
}

TEST(GraphService, AServerThatCannotBeReachedEndsTheCall) {
    std::string base_url;
    {
        // Lives just long enough to give a real local address. It is destroyed at the end of the
        // block, so the call below finds no server there.
        TestHttpServer closed_again;
        base_url = closed_again.base_url();
    }
    // Failing to connect is a network error, not a missing route, so the default graph must not
    // stand in for it.
    EXPECT_EQ(graph_service::list_graphs(HttpClient(), base_url, "tok"),
              std::unexpected(AppError::network("Can't reach Corvane. Check your internet connection.")));
}

}  // namespace
}  // namespace corvane
