#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>

#include "desktop/tray.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"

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

QStringList shown_entries(Tray& tray) {
    QStringList texts;
    for (QAction* action : tray.menu().actions()) {
        if (action->isVisible() && !action->isSeparator()) texts << action->text();
    }
    return texts;
}

QAction* entry_named(Tray& tray, const QString& text) {
    for (QAction* action : tray.menu().actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// The watching entries show while the signed-in account has watched
// folders; the count is a line, not a choice, and the choice pauses and
// resumes.
TEST(TrayMenu, ShowsTheWatchedFoldersAndPausesAndResumesWatching) {
    testing::FakeAppHandle app;
    testing::MemoryCredentialStore credentials;
    Application application{app, credentials, AppState{}};
    Tray tray(application, QIcon());
    EXPECT_EQ(shown_entries(tray), (QStringList{"Show Window", "Sign Out", "Quit"}));

    tray.show_watching(WatchingSummary{2, false});
    EXPECT_EQ(shown_entries(tray),
              (QStringList{"Show Window", "Watching 2 folders", "Pause watching", "Sign Out", "Quit"}));
    EXPECT_FALSE(entry_named(tray, "Watching 2 folders")->isEnabled());
    entry_named(tray, "Pause watching")->trigger();
    EXPECT_TRUE(application.watching().summary().paused);

    tray.show_watching(WatchingSummary{2, true});
    EXPECT_EQ(shown_entries(tray),
              (QStringList{"Show Window", "Watching paused: 2 folders", "Resume watching", "Sign Out", "Quit"}));
    entry_named(tray, "Resume watching")->trigger();
    EXPECT_FALSE(application.watching().summary().paused);

    tray.show_watching(WatchingSummary{0, false});
    EXPECT_EQ(shown_entries(tray), (QStringList{"Show Window", "Sign Out", "Quit"}));
}

// The batch entry shows while the page's batch runs or is paused, above the
// watching entries, and its choice goes to the page through the core.
TEST(TrayMenu, OffersToPauseAndResumeTheRunningBatch) {
    testing::FakeAppHandle app;
    testing::MemoryCredentialStore credentials;
    Application application{app, credentials, AppState{}};
    Tray tray(application, QIcon());
    tray.show_watching(WatchingSummary{1, false});

    tray.show_upload_batch(UploadBatchState::Running);
    EXPECT_EQ(shown_entries(tray), (QStringList{"Show Window", "Pause uploads", "Watching 1 folder", "Pause watching",
                                                "Sign Out", "Quit"}));
    entry_named(tray, "Pause uploads")->trigger();

    tray.show_upload_batch(UploadBatchState::Paused);
    EXPECT_EQ(shown_entries(tray), (QStringList{"Show Window", "Resume uploads", "Watching 1 folder", "Pause watching",
                                                "Sign Out", "Quit"}));
    entry_named(tray, "Resume uploads")->trigger();
    EXPECT_THAT(app.events(), ::testing::ElementsAre(testing::EmittedEvent{"pause-uploads", nullptr},
                                                     testing::EmittedEvent{"resume-uploads", nullptr}));

    tray.show_upload_batch(UploadBatchState::Idle);
    EXPECT_EQ(shown_entries(tray), (QStringList{"Show Window", "Watching 1 folder", "Pause watching", "Sign Out", "Quit"}));
}

}  // namespace
}  // namespace corvane::shell
