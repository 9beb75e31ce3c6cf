#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/folder_watching.h"
#include "app/opened_files.h"
#include "app/tray.h"
#include "commands/dispatcher.h"

namespace corvane {

// The core as a front end assembles it: the state, the worker threads, the
// dispatcher, and the handlers for what the platform reports. Logging must be
// set up before it is built.
class Application {
public:
    // `watch_timing` none: the signed-in account's folders are not watched,
    // as by a command line that sends what it is given and ends.
    Application(AppHandle& app, const CredentialStore& credentials, AppState initial = make_default_state(),
                std::optional<WatchTiming> watch_timing = WatchTiming{});
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Dispatcher& dispatcher() { return dispatcher_; }
    AppContext& context() { return context_; }
    // Only of one built with watching.
    FolderWatching& watching() { return *watching_; }

    void on_opened_urls(const std::vector<std::string>& urls) { handle_opened_urls(context_, urls); }
    void on_tray_icon_event(const TrayIconEvent& event) { handle_tray_icon_event(context_.app, event); }
    void on_tray_menu_choice(std::string_view item_id) { handle_tray_menu_choice(context_, item_id); }
    void on_close_requested();

    // Waits for every command and task in flight; no call may follow.
    void finish() { runtime_.finish(); }

private:
    // A proxy's credentials kept from an earlier run are read when the proxy
    // first asks for them, not at every start.
    void read_stored_proxy_logins(const CredentialStore& credentials);

    SharedState state_;
    Runtime runtime_;
    std::unique_ptr<FolderWatching> watching_;
    AppContext context_;
    Dispatcher dispatcher_;
};

}  // namespace corvane
