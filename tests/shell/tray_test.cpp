#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/tray.h"
#include "fake_app_handle.h"

namespace corvane::shell {
namespace {

// A left click (Qt's "trigger") is the one activation that brings the
// window forward; the menu's own click and the others do nothing.
TEST(TrayActivation, OnlyALeftClickBringsTheWindowForward) {
    const std::pair<QSystemTrayIcon::ActivationReason, bool> cases[] = {
        {QSystemTrayIcon::Trigger, true},     {QSystemTrayIcon::Context, false},
        {QSystemTrayIcon::MiddleClick, false}, {QSystemTrayIcon::DoubleClick, false},
        {QSystemTrayIcon::Unknown, false},
    };
    for (const auto& [reason, brings_forward] : cases) {
        SCOPED_TRACE(static_cast<int>(reason));
        testing::FakeAppHandle app;
        if (const auto event = tray_icon_event_for(reason)) handle_tray_icon_event(app, *event);
        if (brings_forward) {
            EXPECT_THAT(app.window_requests(), ::testing::ElementsAre("show", "unminimize", "focus"));
        } else {
            EXPECT_THAT(app.window_requests(), ::testing::IsEmpty());
        }
    }
}

}  // namespace
}  // namespace corvane::shell
