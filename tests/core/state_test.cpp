/*
 * Covers the state the app starts with and the lock that guards it. The first tests build a
 * default state from a made-up environment; the rest go through SharedState's with and lock to
 * show what the next holder sees after a change or an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/build_config.h"
#include "state/shared_state.h"

namespace corvane {
namespace {

log::EnvironmentLookup environment_with(std::optional<std::string> base_url) {
    // The value is captured by copy because the lookup outlives the parameter. Wrapping name in a
    // string_view compares the text, not the pointers.
    return [base_url](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "CORVANE_API_BASE_URL") return base_url;
        return std::nullopt;
    };
}

TEST(ApiBaseUrl, TakenExactlyAsGivenUnlessUnsetOrNotUtf8) {
    // Only an unset or undecodable value falls back to the default: the byte 0xFF can't occur in
    // UTF-8. An empty value, outer spaces and a closing slash all stay as given.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, config::kApiBaseUrlDefault},
        {"", ""},
        {" http://127.0.0.1:8787/ ", " http://127.0.0.1:8787/ "},
        {"http://bad\xFF", config::kApiBaseUrlDefault},
    };
    for (const auto& [variable, expected] : cases) {
        EXPECT_EQ(make_default_state(environment_with(variable)).api_base_url, expected);
    }
}

TEST(DefaultState, StartsSignedOutWithNothingQueued) {
    const AppState state = make_default_state(environment_with(std::nullopt));
    EXPECT_FALSE(state.session);
    EXPECT_FALSE(state.active_graph);
    EXPECT_TRUE(state.graphs.empty());
    EXPECT_TRUE(state.pending_opened_files.empty());
}

TEST(SharedStateLock, ChangesMadeUnderTheLockAreSeenByTheNextHolder) {
    SharedState shared(AppState{});
    ASSERT_TRUE(shared.with([](AppState& state) { state.api_base_url = "changed"; }));
    EXPECT_EQ(shared.with([](AppState& state) { return state.api_base_url; }), "changed");
}

TEST(SharedStateLock, AnExceptionInsideTheCriticalSectionPoisonsItForGood) {
    SharedState shared(AppState{});
    EXPECT_THROW(shared.with([](AppState&) -> void { throw std::runtime_error("fault"); }), std::runtime_error);

    // The second attempt shows that a refused lock does not clear the poison.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto guard = shared.lock();
        ASSERT_FALSE(guard);
        EXPECT_EQ(guard.error(), AppError::internal("State lock failed"));
    }
}

TEST(SharedStateLock, AnExceptionAfterTheGuardIsGoneLeavesTheLockHealthy) {
    SharedState shared(AppState{});
    try {
        { auto guard = shared.lock(); }
        // The inner braces have already destroyed the guard, so this throw unwinds with the lock
        // free and must not poison it.
        throw std::runtime_error("outside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(shared.lock());
}

}  // namespace
}  // namespace corvane
