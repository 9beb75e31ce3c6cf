/*
 * Tests choose_graph, which picks one graph out of a JSON list by a wanted id or name. Both tests
 * share the list kGraphs, and the result holds either the chosen graph's JSON or an error text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graph_choice.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;

// The fifth id equals the second label, and two labels differ only in case, so the tests can tell
// an id match from a name match and a unique name from a shared one.
const Json kGraphs = Json::parse(R"([
    {"id": "graph-personal", "label": "Personal notes", "is_default": true, "node_count": 1},
    {"id": "graph-research", "label": "Research", "is_default": false, "node_count": 2},
    {"id": "graph-inbox", "label": "Inbox", "is_default": false, "node_count": null},
    {"id": "graph-inbox-2", "label": "inbox", "is_default": false, "node_count": null},
    {"id": "Research", "label": "Old research", "is_default": false, "node_count": null}
])");

TEST(GraphChoice, AnIdComesFirstThenAUniqueNameCaseAside) {
    const std::pair<const char*, const char*> cases[] = {
        {"graph-research", "graph-research"},
        {"PERSONAL NOTES", "graph-personal"},
        // An id equal to another graph's name names its own graph.
        {"Research", "Research"},
        {"graph-inbox", "graph-inbox"},
    };
    for (const auto& [wanted, id] : cases) {
        const auto chosen = choose_graph(kGraphs, wanted);
        ASSERT_TRUE(chosen) << wanted << ": " << chosen.error();
        EXPECT_EQ((*chosen)["id"], id) << wanted;
    }
}

TEST(GraphChoice, AnUnknownOrSharedNameIsRefusedWithTheGraphsListed) {
    const auto unknown = choose_graph(kGraphs, "Reserch");
    ASSERT_FALSE(unknown);
    EXPECT_THAT(unknown.error(), HasSubstr("no graph is named 'Reserch'"));
    EXPECT_THAT(unknown.error(), HasSubstr("\n★ Personal notes  (graph-personal)\n  Research  (graph-research)\n"));
    // One label is spelled exactly "Inbox", but "inbox" counts as the same name, so the exact
    // spelling does not win.
    const auto shared = choose_graph(kGraphs, "Inbox");
    ASSERT_FALSE(shared);
    EXPECT_THAT(shared.error(), HasSubstr("more than one graph is named 'Inbox'"));
}

}  // namespace
}  // namespace corvane::cli
