#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <chrono>

#include "desktop/window_attention_watch.h"

namespace corvane::shell {
namespace {

using std::chrono::seconds;

void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The app's window beside a file manager's, on a clock the test moves.
// On the offscreen platform nothing moves the pointer: a test sets the flag
// Qt keeps while it is over a window.
struct Desk {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    QWidget window;
    QWidget file_manager;
    WindowAttentionWatch watch{window, WindowAttention([this] { return now; })};

    // The pointer over the file manager, beside the window.
    Desk() {
        file_manager.setGeometry(QRect(QCursor::pos(), QSize(200, 100)));
        window.setGeometry(QRect(QCursor::pos() + QPoint(300, 0), QSize(200, 100)));
    }

    // As when the user drags files from the file manager: it keeps the focus.
    void turn_to_file_manager() {
        activate(window);
        activate(file_manager);
    }
};

enum class Happened { Nothing, LostFocus, PointerLeft, FilesDropped };

struct RecentCase {
    Happened happened;
    seconds since;
    bool seen;
};

TEST(WindowAttentionWatch, AWindowBehindOthersIsSeenForTenSecondsAfterTheUserWasLastWithIt) {
    const RecentCase cases[] = {
        {Happened::Nothing, seconds(0), false},
        {Happened::LostFocus, seconds(9), true},    {Happened::LostFocus, seconds(11), false},
        {Happened::PointerLeft, seconds(9), true},  {Happened::PointerLeft, seconds(11), false},
        {Happened::FilesDropped, seconds(9), true}, {Happened::FilesDropped, seconds(11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(c.happened) << ", " << c.since.count() << " s");
        Desk desk;
        desk.turn_to_file_manager();
        desk.now += std::chrono::minutes(1);

        switch (c.happened) {
            case Happened::Nothing:
                break;
            case Happened::LostFocus:
                desk.turn_to_file_manager();
                break;
            case Happened::PointerLeft: {
                desk.window.setAttribute(Qt::WA_UnderMouse);
                QEvent left(QEvent::Leave);
                QCoreApplication::sendEvent(&desk.window, &left);
                break;
            }
            case Happened::FilesDropped:
                desk.watch.files_dropped();
                break;
        }
        desk.now += c.since;

        ASSERT_FALSE(desk.window.isActiveWindow());
        ASSERT_FALSE(desk.window.underMouse());
        EXPECT_EQ(desk.watch.user_sees_window(), c.seen);
    }
}

TEST(WindowAttentionWatch, SeenWhileActiveOrUnderThePointerAndNeverWhileHiddenOrMinimised) {
    enum class Shown { Hidden, Minimised, Active, UnderThePointer };
    const std::pair<Shown, bool> cases[] = {
        {Shown::Hidden, false},
        {Shown::Minimised, false},
        {Shown::Active, true},
        {Shown::UnderThePointer, true},
    };
    for (const auto& [shown, seen] : cases) {
        SCOPED_TRACE(static_cast<int>(shown));
        Desk desk;
        if (shown == Shown::Minimised) desk.window.showMinimized();
        if (shown == Shown::Active) activate(desk.window);
        if (shown == Shown::UnderThePointer) {
            desk.turn_to_file_manager();
            desk.window.setAttribute(Qt::WA_UnderMouse);
        }
        desk.now += std::chrono::minutes(1);
        // Hidden or minimised, not even with the user's files just taken in.
        if (!seen) desk.watch.files_dropped();

        EXPECT_EQ(desk.watch.user_sees_window(), seen);
    }
}

}  // namespace
}  // namespace corvane::shell
