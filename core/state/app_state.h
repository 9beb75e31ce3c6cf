#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/file_logging.h"
#include "models/auth.h"
#include "models/graph.h"
#include "services/http/http_client.h"
#include "state/archive_entry.h"
#include "state/call_order.h"
#include "state/kept_graphs.h"

namespace corvane {

class LoginItem;
class UploadCancellation;

// An upload that cancel_upload can stop, with the place of the call that
// asked for it.
struct UploadRegistration {
    CallOrder order;
    std::shared_ptr<UploadCancellation> cancellation;
};

// The one shared, mutable record of the running core. Lives in memory only,
// behind the one lock of SharedState.
struct AppState {
    std::optional<Session> session;
    std::optional<Graph> active_graph;
    std::vector<Graph> graphs;
    std::vector<std::string> pending_opened_files;  // oldest first, no two equal
    std::string api_base_url;
    // Where sign-in goes when the backend has no auth routes: the built-in
    // auth service, unless a front end for tests points it at a local one.
    std::string auth_base_url;
    // Shared, not copied: every holder of the pointer uses the same connections.
    std::shared_ptr<const HttpClient> http_client;
    // The uploads that cancel_upload can stop, by the path the page gave.
    std::multimap<std::string, UploadRegistration> uploads_in_flight;
    // The latest cancel_upload of each path since sign-in. An upload asked for
    // before it may start only after it has run, and is stopped then.
    std::map<std::string, CallOrder, std::less<>> latest_cancels;
    // Where each file unpacked in this run came from, so that a list kept for
    // later can find it again once the unpacked copy is gone.
    std::map<std::string, ArchiveEntry, std::less<>> unpacked_from;
    KeptGraphs kept_graphs;
    // The per-user folder beside the log; empty keeps nothing on disk.
    std::filesystem::path state_directory;
    // The per-user folder of settings.json; empty: the defaults, and no
    // change can be kept.
    std::filesystem::path config_directory;
    // Set once this run found settings.json unreadable and set it aside:
    // every settings answer of the run says so, for whichever view opens.
    bool settings_set_aside = false;
    // How the desktop starts this front end at login; null when it cannot
    // (the headless front end), and startAtLogin is then only kept.
    std::shared_ptr<const LoginItem> login_item;
    // How many sign-outs this run has seen: a sign-in or a restore that was
    // under way when one came can tell, and does not bring the session back.
    std::uint64_t sign_outs = 0;
    // Set once a front end keeps a list of unsent files (it read or saved
    // one): only then is each sent file noted beside that list.
    bool keeps_unsent_list = false;
};

// The backend base URL: CORVANE_API_BASE_URL exactly as given (even empty)
// when it is valid UTF-8, otherwise the build-time default.
std::string api_base_url_from(const log::EnvironmentLookup& environment);

AppState make_default_state(const log::EnvironmentLookup& environment = log::process_environment);

}  // namespace corvane
