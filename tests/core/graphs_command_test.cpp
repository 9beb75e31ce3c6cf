/*
 * Runs the graph commands against a local HTTP server and checks both their results and the state
 * they leave. The fixture ties one AppContext to the server, the state and the fakes, so a test
 * prepares an answer and the held state, calls a command, then reads the state back. The held list
 * and the active graph are checked separately, because a listing can replace the first and leave
 * the second alone. The sign-out test needs a strict order: the request arrives, the session ends,
 * and only then does the reply go out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "commands/auth.h"
#include "commands/graphs.h"
#include "fake_app_handle.h"
#include "log_capture.h"
#include "memory_credential_store.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

Graph graph(std::string id, bool is_default) {
    return Graph{.id = id, .label = "Graph " + id, .is_default = is_default, .node_count = std::nullopt};
}

// The label travels under the key "name", and node_count is not sent, which matches the empty
// count that graph() sets.
std::string backend_list(const std::vector<Graph>& graphs) {
    Json items = Json::array();
    for (const Graph& g : graphs) items.push_back({{"id", g.id}, {"name", g.label}, {"is_default", g.is_default}});
    return Json{{"items", items}}.dump();
}

class GraphCommandsTest : public ::testing::Test {
protected:
    void answer_graphs(const std::vector<Graph>& graphs) {
        backend.on_get("/api/v1/graphs", testing::respond_json(200, backend_list(graphs)));
    }
    std::vector<Graph> held_graphs() { return state.with([](AppState& s) { return s.graphs; }).value(); }
    std::optional<Graph> active() { return state.with([](AppState& s) { return s.active_graph; }).value(); }
    void hold(std::vector<Graph> graphs, std::optional<Graph> active_graph) {
        // ASSERT_TRUE works only in a function that returns void, and a failure here leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(state.with([&](AppState& s) {
            s.graphs = std::move(graphs);
            s.active_graph = std::move(active_graph);
        }));
    }

    // Members are built in the order they are declared: state asks the backend for its address,
    // and context is given the four above it, so context has to stay last.
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(GraphCommandsTest, ListingChoosesTheFirstDefaultElseTheFirstElseNone) {
    struct Case {
        std::vector<Graph> listed;
        std::optional<Graph> chosen;
    };
    const Case cases[] = {
        {{graph("a", false), graph("b", true), graph("c", true)}, graph("b", true)},
        {{graph("a", false), graph("b", false)}, graph("a", false)},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A server and a state for each case: a choice made in one case would survive into the
        // next, and requests().at(0) has to be this case's own request.
        testing::TestHttpServer server;
        server.on_get("/api/v1/graphs", testing::respond_json(200, backend_list(c.listed)));
        SharedState fresh{testing::state_for_backend(server.base_url(), {},
                                                     Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        AppContext fresh_context{fresh, app, runtime, credentials};

        EXPECT_EQ(commands::list_graphs(fresh_context), c.listed);
        EXPECT_EQ(commands::get_active_graph(fresh_context).value(), c.chosen);
        EXPECT_EQ(fresh.with([](AppState& s) { return s.graphs; }).value(), c.listed);
        EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer access");
    }
}

TEST_F(GraphCommandsTest, AChoiceAlreadyMadeSurvivesANewListWithoutIt) {
    answer_graphs({graph("a", true)});
    // The active graph is missing from the coming answer, so the test can tell a replaced list
    // from a replaced choice.
    hold({graph("old", false)}, graph("old", false));
    testing::LogCapture log;

    EXPECT_TRUE(commands::list_graphs(context));
    EXPECT_EQ(held_graphs(), std::vector{graph("a", true)});
    EXPECT_EQ(active(), graph("old", false));
    EXPECT_THAT(log.events_named("graphs_loaded"), ElementsAre("graphs_loaded count=1"));
}

TEST_F(GraphCommandsTest, AFailedListingLeavesTheStateAsItWas) {
    backend.on_get("/api/v1/graphs", testing::respond_status(500));
    // Both starting values would show a change: an emptied list would lose "old", and a default
    // chosen by mistake would fill the empty choice.
    hold({graph("old", false)}, std::nullopt);

    EXPECT_EQ(commands::list_graphs(context), std::unexpected(AppError::graph("Couldn't load your graphs.")));
    EXPECT_EQ(held_graphs(), std::vector{graph("old", false)});
    EXPECT_EQ(active(), std::nullopt);
}

TEST_F(GraphCommandsTest, ListingWithoutASessionAsksNobody) {
    ASSERT_TRUE(state.with([](AppState& s) { s.session.reset(); }));
    EXPECT_EQ(commands::list_graphs(context), std::unexpected(AppError::auth("Please sign in again.", true)));
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(GraphCommandsTest, AListThatArrivesAfterASignOutIsDropped) {
    std::promise<void> list_arrived;
    // Turns true once the state holds no session; the server's reply is tied to it.
    const auto signed_out = [this] { return !state.with([](AppState& s) { return s.session.has_value(); }).value(); };
    backend.on_get("/api/v1/graphs", testing::respond_when(signed_out, list_arrived,
                                                           testing::respond_json(200, backend_list({graph("g1", true)}))));

    // The async policy is needed: a deferred listing would start only at get(), and the wait for
    // list_arrived below would never end.
    auto listing = std::async(std::launch::async, [this] { return commands::list_graphs(context); });
    list_arrived.get_future().wait();
    ASSERT_TRUE(commands::logout(context));

    EXPECT_EQ(listing.get(), std::unexpected(AppError::auth("Please sign in again.", true)));
    EXPECT_TRUE(held_graphs().empty());
    EXPECT_FALSE(active());
}

TEST_F(GraphCommandsTest, SettingPicksAListedGraphByItsExactId) {
    hold({graph("a", true), graph("Work", false)}, graph("a", true));

    EXPECT_TRUE(commands::set_active_graph(context, "Work"));
    EXPECT_EQ(commands::get_active_graph(context).value(), graph("Work", false));
}

TEST_F(GraphCommandsTest, AnUnknownIdChangesNothing) {
    const AppError gone = AppError::graph("The selected graph no longer exists. Switched to default.");
    const std::optional<Graph> previous_choices[] = {graph("a", true), std::nullopt};
    for (const std::optional<Graph>& previous : previous_choices) {
        hold({graph("a", true), graph("Work", false)}, previous);
        // "work" differs from the held "Work" only in its capital, so ids are compared with case.
        EXPECT_EQ(commands::set_active_graph(context, "work"), std::unexpected(gone));
        EXPECT_EQ(active(), previous);
        EXPECT_EQ(held_graphs(), (std::vector{graph("a", true), graph("Work", false)}));
    }
}

}  // namespace
}  // namespace corvane
