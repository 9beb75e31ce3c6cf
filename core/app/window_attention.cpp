/*
 * Judges from the window's state and the last noted clock reading whether the user is there.
 */
#include "app/window_attention.h"

#include <utility>

namespace corvane {

WindowAttention::WindowAttention(Clock clock) : clock_(std::move(clock)) {}

void WindowAttention::note_user_present() { user_last_present_ = clock_(); }

bool WindowAttention::seen(const WindowState& window) const {
    if (!window.on_screen) return false;
    if (window.active || window.pointer_over) return true;
    // False before the first note; exactly 10 seconds still counts.
    return user_last_present_ && clock_() - *user_last_present_ <= kRecently;
}

}  // namespace corvane
