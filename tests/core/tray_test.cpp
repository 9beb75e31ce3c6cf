/*
 * Drives the tray's icon, its menu and the upload item against a fake app handle that records
 * window requests, events, exit codes and batch states. Icon events go straight to
 * handle_tray_icon_event, while menu choices go by their text id through an AppContext with a
 * signed-in state and a test backend. Uploads cross the tray in two directions: a menu choice
 * becomes an event for the page, and the page's report of its batch becomes a state for the tray.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tray.h"
#include "commands/upload_batch_state.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(TrayIcon, OnlyAReleasedLeftClickBringsTheWindowForward) {
    using Kind = TrayIconEvent::Kind;
    // The first row is the one that acts; the others change the kind, the button or the button
    // state, so each of the three conditions is tested by itself. A release with the left button
    // counts, its press does not.
    const std::pair<TrayIconEvent, bool> cases[] = {
        {{Kind::Click, MouseButton::Left, ButtonState::Up}, true},
        {{Kind::Click, MouseButton::Left, ButtonState::Down}, false},
        {{Kind::Click, MouseButton::Right, ButtonState::Up}, false},
        {{Kind::Click, MouseButton::Middle, ButtonState::Up}, false},
        {{Kind::DoubleClick, MouseButton::Left, ButtonState::Up}, false},
        {{Kind::Enter, MouseButton::Left, ButtonState::Up}, false},
        {{Kind::Move, MouseButton::Left, ButtonState::Up}, false},
        {{Kind::Leave, MouseButton::Left, ButtonState::Up}, false},
    };
    for (const auto& [event, brings_forward] : cases) {
        // A new handle for each row keeps the requests of one event out of the next check.
        testing::FakeAppHandle app;
        handle_tray_icon_event(app, event);
        if (brings_forward) {
            EXPECT_THAT(app.window_requests(), ElementsAre("show", "unminimize", "focus"));
        } else {
            EXPECT_THAT(app.window_requests(), IsEmpty());
        }
    }
}

class TrayMenuTest : public ::testing::Test {
protected:
    testing::TestHttpServer backend;
    SharedState state{
        testing::state_for_backend(backend.base_url(), {}, Session{"access", "refresh", "a@b.c", "u1", 0})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(TrayMenuTest, ShowWindowDoesNotUnminimise) {
    handle_tray_menu_choice(context, "show");
    // A click on the icon also asks for "unminimize" between these two; the menu item must not.
    EXPECT_THAT(app.window_requests(), ElementsAre("show", "focus"));
}

TEST_F(TrayMenuTest, QuitExitsWithZeroAtOnce) {
    handle_tray_menu_choice(context, "quit");
    // The check comes with no runtime.finish() before it, so the exit has to be asked for within
    // the call itself.
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(TrayMenuTest, SignOutSignsOutThenAsksThePageToSignInAndShowsTheWindow) {
    // The stored token is put there first so that the empty store checked below proves a removal.
    credentials.put("refresh_token", "refresh");
    handle_tray_menu_choice(context, "sign_out");
    // Sign-out may leave work on the runtime, so it is finished before the state, the store and
    // the backend are looked at.
    runtime.finish();
    EXPECT_FALSE(state.with([](AppState& s) { return s.session.has_value(); }).value());
    EXPECT_THAT(credentials.entries(), IsEmpty());
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].target, "/api/v1/auth/logout");
    // Order counts in ElementsAre: the page hears that it is signed out before it is asked to sign
    // in.
    EXPECT_THAT(app.events(), ElementsAre(testing::EmittedEvent{"signed-out", nullptr},
                                          testing::EmittedEvent{"auth-required", nullptr}));
    EXPECT_THAT(app.window_requests(), ElementsAre("show", "focus"));
}

// The batch and its queue live in the page: the tray's choices reach it as
// the events its Pause and Resume buttons stand beside.
TEST_F(TrayMenuTest, PauseAndResumeUploadsAskThePage) {
    handle_tray_menu_choice(context, "pause_uploads");
    handle_tray_menu_choice(context, "resume_uploads");
    EXPECT_THAT(app.events(), ElementsAre(testing::EmittedEvent{"pause-uploads", nullptr},
                                          testing::EmittedEvent{"resume-uploads", nullptr}));
}

TEST(UploadBatchMenu, OffersPauseWhileABatchRunsAndResumeWhileItIsPaused) {
    // With no batch there is nothing to pause or resume, so the menu gets no such item.
    EXPECT_EQ(upload_batch_menu(UploadBatchState::Idle), std::nullopt);
    EXPECT_EQ(upload_batch_menu(UploadBatchState::Running), (UploadBatchMenu{"Pause uploads", "pause_uploads"}));
    EXPECT_EQ(upload_batch_menu(UploadBatchState::Paused), (UploadBatchMenu{"Resume uploads", "resume_uploads"}));
}

TEST_F(TrayMenuTest, ThePagesReportOfItsBatchReachesTheTrayWithoutASession) {
    // Signing out first shows that the report needs no session, unlike a command that calls the
    // backend.
    ASSERT_TRUE(state.with([](AppState& s) { s.session.reset(); }));
    for (const char* reported : {"running", "paused", "running", "idle"}) {
        ASSERT_TRUE(commands::report_batch_state(context, reported)) << reported;
    }
    // State names are matched with their case, so "Paused" is refused although "paused" is known.
    EXPECT_EQ(commands::report_batch_state(context, "Paused").error(),
              AppError::validation("Unknown batch state.", "state"));
    // Four good reports give four entries in their order, the second "running" included, and the
    // refused one adds none.
    EXPECT_THAT(app.upload_batch_states(), ElementsAre(UploadBatchState::Running, UploadBatchState::Paused,
                                                       UploadBatchState::Running, UploadBatchState::Idle));
}

TEST_F(TrayMenuTest, UnknownItemsAreIgnored) {
    // Ids are matched with their case too: "Quit" is not "quit" and must not end the app.
    handle_tray_menu_choice(context, "Quit");
    handle_tray_menu_choice(context, "");
    // Finishing the runtime first means that anything a choice had started would show in the
    // checks below.
    runtime.finish();
    EXPECT_FALSE(app.exit_code());
    EXPECT_THAT(app.events(), IsEmpty());
    EXPECT_THAT(app.window_requests(), IsEmpty());
}

}  // namespace
}  // namespace corvane
