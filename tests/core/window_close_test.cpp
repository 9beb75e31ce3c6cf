/*
 * Asks for the window to be closed and checks which of two ends follows: the window is hidden and
 * the app runs on, or the app exits with code 0. Each row builds its own context, stores the tray
 * choice through the settings command and may drop the session before the close.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/window_close.h"
#include "commands/settings.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct CloseCase {
    const char* name;
    bool signed_in_at_close;
    std::optional<bool> keep_running_in_tray;  // nothing: never set
    bool hides;
};

TEST(WindowClose, HidesTheWindowOnlyWhenTheSignedInAccountKeepsTheAppInTheTray) {
    const CloseCase cases[] = {
        {"never set", true, std::nullopt, false},
        {"turned off", true, false, false},
        {"turned on", true, true, true},
        {"turned on, then signed out", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDirectory scratch;
        testing::TestHttpServer backend;
        SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                     Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        ASSERT_TRUE(state.with([&scratch](AppState& s) { s.config_directory = std::filesystem::path(scratch.path()); }));
        testing::FakeAppHandle app;
        Runtime runtime;
        testing::MemoryCredentialStore credentials;
        AppContext context{state, app, runtime, credentials};
        if (c.keep_running_in_tray) {
            // Stored while the session still stands, because the choice belongs to the signed-in
            // account.
            ASSERT_TRUE(commands::update_settings(
                context, binding::JsonObject{Json{{"keepRunningInTray", *c.keep_running_in_tray}}}));
        }
        // Only the session goes; the stored choice stays true. So the last row shows that the
        // choice alone does not hide the window.
        if (!c.signed_in_at_close) {
            ASSERT_TRUE(state.with([](AppState& s) { s.session.reset(); }));
        }

        handle_close_requested(context);
        runtime.finish();

        if (c.hides) {
            EXPECT_THAT(app.window_requests(), ElementsAre("hide"));
            // No exit code at all, as opposed to the 0 expected in the other branch.
            EXPECT_FALSE(app.exit_code());
        } else {
            EXPECT_THAT(app.window_requests(), IsEmpty());
            EXPECT_EQ(app.exit_code(), 0);
        }
    }
}

}  // namespace
}  // namespace corvane
