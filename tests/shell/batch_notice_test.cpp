#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "desktop/batch_notice.h"
#include "fake_app_handle.h"

namespace corvane::shell {
namespace {

// A batch that ends in front of the user needs no notification; one that
// ends out of view does, and clicking it brings the window back.
TEST(BatchNotice, ShowsOnlyWhileTheWindowIsOutOfView) {
    enum class Window { Hidden, Minimised, Active };
    const std::pair<Window, bool> cases[] = {
        {Window::Hidden, true},
        {Window::Minimised, true},
        {Window::Active, false},
    };
    for (const auto& [state, shown] : cases) {
        SCOPED_TRACE(static_cast<int>(state));
        QWidget window;
        window.resize(200, 100);
        if (state == Window::Minimised) window.showMinimized();
        if (state == Window::Active) {
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        QSystemTrayIcon icon;
        testing::FakeAppHandle app;
        WindowAttentionWatch attention(window);
        BatchNotice notice(icon, attention, app);

        EXPECT_EQ(notice.show_unless_seen(QStringLiteral("12 files uploaded to Research")), shown);
    }
}

TEST(BatchNotice, ClickingTheMessageBringsTheWindowForward) {
    QWidget window;
    QSystemTrayIcon icon;
    testing::FakeAppHandle app;
    WindowAttentionWatch attention(window);
    BatchNotice notice(icon, attention, app);

    Q_EMIT icon.messageClicked();

    EXPECT_THAT(app.window_requests(), ::testing::ElementsAre("show", "unminimize", "focus"));
}

}  // namespace
}  // namespace corvane::shell
