/*
 * Asks a WindowAttention whether its window counts as seen, over a table of window states and
 * moments when the user was present. The clock is a local variable that each row moves forward, so
 * no test waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/window_attention.h"

namespace corvane {
namespace {

using std::chrono::seconds;

struct AttentionCase {
    const char* what;
    WindowState window;
    std::vector<seconds> user_present_at;  // since the start, in order
    seconds asked_at;
    bool seen;
};

TEST(WindowAttention, SeenWhileOnScreenAndTheUserIsOrWasJustNowWithIt) {
    // Neither active nor under the pointer, so a remembered presence has to decide. It lasts ten
    // seconds, the tenth included: noted at 5, it still counts at 15 but not at 16.
    const WindowState behind_others{.on_screen = true};
    const AttentionCase cases[] = {
        {"active", {.on_screen = true, .active = true}, {}, seconds(60), true},
        {"under the pointer", {.on_screen = true, .pointer_over = true}, {}, seconds(60), true},
        {"behind others, never with the user", behind_others, {}, seconds(0), false},
        {"behind others, just after a drop", behind_others, {seconds(5)}, seconds(5), true},
        {"behind others, 9 s after", behind_others, {seconds(5)}, seconds(14), true},
        {"behind others, 10 s after", behind_others, {seconds(5)}, seconds(15), true},
        {"behind others, 11 s after", behind_others, {seconds(5)}, seconds(16), false},
        {"behind others, the last of two counts", behind_others, {seconds(0), seconds(30)}, seconds(35), true},
        {"minimised or hidden, whatever else", {.active = true, .pointer_over = true}, {seconds(5)}, seconds(5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
        const std::chrono::steady_clock::time_point start = now;
        // The clock reads `now` by reference, so each assignment below is the time the next call
        // sees.
        WindowAttention attention([&now] { return now; });
        for (const seconds at : c.user_present_at) {
            now = start + at;
            attention.note_user_present();
        }
        now = start + c.asked_at;
        EXPECT_EQ(attention.seen(c.window), c.seen);
    }
}

}  // namespace
}  // namespace corvane
