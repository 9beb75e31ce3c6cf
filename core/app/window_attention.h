#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace corvane {

// The window as its front end sees it at one moment.
struct WindowState {
    bool on_screen = false;  // shown, neither hidden in the tray nor minimised
    bool active = false;
    bool pointer_over = false;
};

// Whether the user is with the window, in which case the end of a batch
// needs no desktop notification. Files mostly come dragged from a file
// manager, which keeps the focus, so being the active window is too narrow a
// test: the window also counts as seen for a while after the user was last
// with it. Hidden in the tray or minimised, it is never seen.
class WindowAttention {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Long enough to watch a short batch through after dropping it; short
    // enough that a user who has turned to other work still hears of it.
    static constexpr std::chrono::seconds kRecently{10};

    explicit WindowAttention(Clock clock = steady_now);

    // The user was with the window just now: it took their files, or lost
    // the focus or the pointer (until then it is seen anyway).
    void note_user_present();

    bool seen(const WindowState& window) const;

private:
    static std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> user_last_present_;
};

}  // namespace corvane
