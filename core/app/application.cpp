/*
 * Assembles the running core and winds it down. Construction prepares the HTTP client's proxy
 * logins and proxy choice on the calling thread, then leaves the clearing of old files to worker
 * tasks. Commands and handlers share one context, which refers to members of this object.
 */
#include "app/application.h"

#include <chrono>

#include "app/kept_proxy.h"
#include "app/watched_names.h"
#include "app/window_close.h"
#include "log/log.h"
#include "services/keychain/proxy_credentials.h"
#include "state/kept_data.h"
#include "state/settings_store.h"
#include "zip/stale_output_folders.h"

namespace corvane {

// The context takes references to the state and runtime and a plain pointer to the watching, so
// those members must be declared before it. Without a timing that pointer is null.
Application::Application(AppHandle& app, const CredentialStore& credentials, AppState initial,
                         std::optional<WatchTiming> watch_timing)
    : state_(std::move(initial)),
      watching_(watch_timing ? std::make_unique<FolderWatching>(
                                   app, platform::make_folder_watcher({.descends = descends_into_watched}),
                                   *watch_timing)
                             : nullptr),
      context_{state_, app, runtime_, credentials, watching_.get()},
      dispatcher_(context_) {
    read_stored_proxy_logins(credentials);
    use_kept_proxy_choice(context_);
    // Unpacked copies of the user's documents are only needed for the uploads
    // made from them, and the temporary folder often lives in memory.
    runtime_.spawn([] { zip::remove_stale_output_folders(std::chrono::system_clock::now()); });
    const auto folders =
        state_.with([](AppState& state) { return std::pair{state.state_directory, state.config_directory}; });
    if (!folders) return;
    if (!folders->first.empty()) {
        // The task owns a copy of the path, as the constructor's locals may be gone when it runs.
        runtime_.spawn([directory = folders->first] {
            remove_abandoned_saves(directory, std::filesystem::file_time_type::clock::now());
        });
    }
    if (!folders->second.empty()) {
        runtime_.spawn([directory = folders->second] {
            remove_abandoned_settings_saves(directory, std::filesystem::file_time_type::clock::now());
        });
    }
}

void Application::read_stored_proxy_logins(const CredentialStore& credentials) {
    const auto http = state_.with([](AppState& state) { return state.http_client; });
    if (!http || !*http) return;
    (*http)->proxy_sign_ins().read_stored_with([&credentials](const std::string& proxy) -> std::optional<ProxyLogin> {
        auto login = read_proxy_login(credentials, proxy);
        if (login) return *std::move(login);
        log::warn("proxy_credentials_unread", {{"proxy", proxy}, {"message", login.error().user_message()}});
        return std::nullopt;
    });
}

// Tasks still running hold references to the state: stop them before it goes.
Application::~Application() { runtime_.finish(); }

void Application::on_close_requested() { handle_close_requested(context_); }

}  // namespace corvane
