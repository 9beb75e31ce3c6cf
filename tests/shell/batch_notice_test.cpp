#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include "desktop/batch_notice.h"
#include "fake_app_handle.h"
#include "fake_notification_service.h"
#include "private_session_bus.h"
#include "qt_printers.h"

namespace corvane::shell {
namespace {

using ::testing::ElementsAre;

constexpr int kDeliveryTimeoutMs = 5000;

// No tray host on a private bus (nor on the offscreen platform the tests run
// on): notices go to the desktop's notification service, played here.
class BatchNoticeTest : public ::testing::Test {
protected:
    // The bodies the service has shown, once everything sent before the call
    // has reached it: a last notification marks the end.
    std::vector<QString> bodies_shown() {
        const QString mark = QStringLiteral("(end of the test's notifications)");
        NotificationService(app_bus).show(mark);
        const auto mark_arrived = [this, &mark] {
            return !service.shown().empty() && service.shown().back().body == mark;
        };
        EXPECT_TRUE(QTest::qWaitFor(mark_arrived, kDeliveryTimeoutMs));
        std::vector<QString> bodies;
        for (const auto& shown : service.shown()) {
            if (shown.body != mark) bodies.push_back(shown.body);
        }
        return bodies;
    }

    testing::PrivateSessionBus bus;
    testing::FakeNotificationService service{bus.connect(QStringLiteral("service"))};
    QDBusConnection app_bus = bus.connect(QStringLiteral("app"));
    QSystemTrayIcon icon;
    testing::FakeAppHandle app;
};

// A batch that ends in front of the user needs no notification; one that
// ends out of view does.
TEST_F(BatchNoticeTest, ShowsOnlyWhileTheWindowIsOutOfView) {
    enum class Window { Hidden, Minimised, Active };
    const std::pair<Window, bool> cases[] = {
        {Window::Hidden, true},
        {Window::Minimised, true},
        {Window::Active, false},
    };
    std::vector<QString> expected_bodies;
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
        WindowAttentionWatch attention(window);
        BatchNotice notice(icon, attention, app_bus, app);
        const QString message = QStringLiteral("12 files uploaded to Research, case %1").arg(static_cast<int>(state));
        if (shown) expected_bodies.push_back(message);

        EXPECT_EQ(notice.show_unless_seen(message), shown);
    }
    EXPECT_EQ(bodies_shown(), expected_bodies);
}

TEST_F(BatchNoticeTest, WithoutATrayHostTheNotificationNamesTheProductAndOffersAClick) {
    QWidget hidden_window;
    WindowAttentionWatch attention(hidden_window);
    BatchNotice notice(icon, attention, app_bus, app);

    ASSERT_TRUE(notice.show_unless_seen(QStringLiteral("10 uploaded, 2 failed")));

    ASSERT_TRUE(QTest::qWaitFor([this] { return !service.shown().empty(); }, kDeliveryTimeoutMs));
    const testing::ShownNotification expected{
        QStringLiteral("Corvane"),
        QStringLiteral("Corvane"),
        QStringLiteral("10 uploaded, 2 failed"),
        {QStringLiteral("default"), QStringLiteral("Show Window")},
    };
    EXPECT_THAT(service.shown(), ElementsAre(expected));
}

// The service tells every client of every click, other programs' too.
TEST_F(BatchNoticeTest, ClickingTheNotificationBringsTheWindowForwardAndNoOtherClickDoes) {
    QWidget hidden_window;
    WindowAttentionWatch attention(hidden_window);
    BatchNotice notice(icon, attention, app_bus, app);
    // Another program's notification, shown before ours.
    service.Notify(QStringLiteral("Mail"), 0, {}, QStringLiteral("Mail"), QStringLiteral("1 new message"),
                   {QStringLiteral("default"), QStringLiteral("Open")}, {}, -1);
    notice.show_unless_seen(QStringLiteral("3 files uploaded"));
    notice.show_unless_seen(QStringLiteral("5 files uploaded"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return service.shown().size() == 3; }, kDeliveryTimeoutMs));
    const uint others = 1;
    const uint ours_dismissed = 2;
    const uint ours = 3;
    service.dismiss(ours_dismissed);

    service.click(others, QStringLiteral("default"));
    service.click(ours, QStringLiteral("snooze"));
    service.click(ours_dismissed, QStringLiteral("default"));
    service.click(ours, QStringLiteral("default"));

    // The service's messages arrive in order: a window request for any of
    // the first three clicks would come before the last one's.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app.window_requests().empty(); }, kDeliveryTimeoutMs));
    EXPECT_THAT(app.window_requests(), ElementsAre("show", "unminimize", "focus"));
}

TEST_F(BatchNoticeTest, ClickingTheTrayMessageBringsTheWindowForward) {
    QWidget window;
    WindowAttentionWatch attention(window);
    BatchNotice notice(icon, attention, app_bus, app);

    Q_EMIT icon.messageClicked();

    EXPECT_THAT(app.window_requests(), ElementsAre("show", "unminimize", "focus"));
}

}  // namespace
}  // namespace corvane::shell
