#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tray.h"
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
    EXPECT_THAT(app.window_requests(), ElementsAre("show", "focus"));
}

TEST_F(TrayMenuTest, QuitExitsWithZeroAtOnce) {
    handle_tray_menu_choice(context, "quit");
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(TrayMenuTest, SignOutSignsOutThenAsksThePageToSignInAndShowsTheWindow) {
    credentials.put("refresh_token", "refresh");
    handle_tray_menu_choice(context, "sign_out");
    runtime.finish();
    EXPECT_FALSE(state.with([](AppState& s) { return s.session.has_value(); }).value());
    EXPECT_THAT(credentials.entries(), IsEmpty());
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].target, "/api/v1/auth/logout");
    EXPECT_THAT(app.events(), ElementsAre(testing::EmittedEvent{"signed-out", nullptr},
                                          testing::EmittedEvent{"auth-required", nullptr}));
    EXPECT_THAT(app.window_requests(), ElementsAre("show", "focus"));
}

TEST_F(TrayMenuTest, UnknownItemsAreIgnored) {
    handle_tray_menu_choice(context, "Quit");
    handle_tray_menu_choice(context, "");
    runtime.finish();
    EXPECT_FALSE(app.exit_code());
    EXPECT_THAT(app.events(), IsEmpty());
    EXPECT_THAT(app.window_requests(), IsEmpty());
}

}  // namespace
}  // namespace corvane
