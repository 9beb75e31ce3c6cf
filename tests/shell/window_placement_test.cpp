/*
 * Checks where place_window puts a window and how far it shrinks it, given the wanted and minimum
 * inner sizes, the screen's available area and the frame's margins.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "window/window_placement.h"

// Kept outside the namespace because GoogleTest finds PrintTo through the argument's type, and
// QRect and QSize are global. A failure then reads like 820x900+550+90.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << 'x' << s.height(); }

namespace corvane::shell {
namespace {

constexpr QSize kWanted{820, 900};
constexpr QSize kMinimum{760, 820};

TEST(WindowPlacement, OpensFullyOnEveryScreen) {
    struct Case {
        const char* screen;
        QRect available;
        QMargins frame;
        WindowPlacement expected;
    };
    // In the large framed case the frame is 820 + 1 + 1 = 822 wide and 900 + 37 + 1 = 938 high,
    // centred at (1920 - 822) / 2 = 549 and (1080 - 938) / 2 = 71. Under the top bar just 736 - 37
    // = 699 of inner height is left, so the minimum drops to 699 as well.
    const Case cases[] = {
        {"large, no frame yet", {0, 0, 1920, 1080}, {}, {{550, 90, 820, 900}, kWanted, kMinimum}},
        {"large, framed", {0, 0, 1920, 1080}, {1, 37, 1, 1}, {{549, 71, 822, 938}, kWanted, kMinimum}},
        {"1366x768, no frame yet", {0, 0, 1366, 768}, {}, {{273, 0, 820, 768}, {820, 768}, {760, 768}}},
        {"1366x768 under a top bar, framed", {0, 32, 1366, 736}, {0, 37, 0, 0},
         {{273, 32, 820, 736}, {820, 699}, {760, 699}}},
        {"narrow and short", {100, 50, 700, 600}, {2, 30, 2, 2}, {{100, 50, 700, 600}, {696, 568}, {696, 568}}},
        {"second screen to the right", {1920, 0, 1366, 768}, {}, {{2193, 0, 820, 768}, {820, 768}, {760, 768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowPlacement placement = place_window(kWanted, kMinimum, c.available, c.frame);
        EXPECT_EQ(placement.frame, c.expected.frame);
        EXPECT_EQ(placement.inner, c.expected.inner);
        EXPECT_EQ(placement.minimum, c.expected.minimum);
        EXPECT_TRUE(c.available.contains(placement.frame));
    }
}

}  // namespace
}  // namespace corvane::shell
