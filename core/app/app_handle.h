#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/json.h"

namespace corvane {

// A failure reported by the desktop shell, as its own text.
using ShellResult = std::expected<void, std::string>;

// The application's one window, as the core may ask things of it. Callers
// ignore failures: a window that cannot come forward is no reason to stop.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual ShellResult show() = 0;
    virtual ShellResult unminimize() = 0;
    virtual ShellResult focus() = 0;
    // Takes the window off the screen while the app goes on in the tray.
    virtual ShellResult hide() = 0;
};

// What the tray menu says of watched folders: how many the signed-in account
// has (none while nobody is signed in), and whether the user paused watching.
struct WatchingSummary {
    std::size_t folders = 0;
    bool paused = false;

    bool operator==(const WatchingSummary&) const = default;
};

// Where the page's batch of uploads stands, as the page reports it: the tray
// menu offers Pause uploads while one runs and Resume uploads while it is
// paused.
enum class UploadBatchState { Idle, Running, Paused };

// What the core needs from whichever front end hosts it (the desktop shell,
// the headless front end, a test).
class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Delivers an event to every listener of the page; callable from any thread.
    virtual ShellResult emit(std::string_view event, const Json& payload) = 0;

    // The window labelled "main", or nullptr when there is none.
    virtual MainWindow* main_window() = 0;

    // Ends the process with `code`, at once.
    virtual void exit(int code) = 0;

    // Tells the user `message` through the desktop's notifications, unless
    // they are with the window (see WindowAttention), where the page itself
    // says it. Activating the notification brings the window forward. Front
    // ends without a desktop have no one to tell and do nothing.
    virtual ShellResult notify_unless_seen(std::string_view message);

    // Opens the desktop's file manager on the folder of `path` with the file
    // selected. Front ends without a desktop cannot, and say so.
    virtual ShellResult show_in_folder(const std::string& path);

    // The watched folders' count or the pause changed: a tray menu shows it
    // (see watching_menu). Callable from any thread; front ends without a
    // tray ignore it.
    virtual void watching_changed(const WatchingSummary& summary);

    // The batch of uploads started, paused, went on or ended (see
    // upload_batch_menu). Callable from any thread; front ends without a
    // tray ignore it.
    virtual void upload_batch_changed(UploadBatchState state);
};

// Show, un-minimise, focus: how every path brings the window to the front.
void bring_main_window_forward(AppHandle& app);

}  // namespace corvane
