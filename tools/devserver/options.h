#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::devserver {

// The kinds of route a fault may be aimed at: a one-shot token rejection
// at Graphs or Uploads, the chaos at any of the three.
enum class RouteFamily { Auth, Graphs, Uploads };

struct FailingUploads {
    int count = 0;
    int status = 0;
};

// --chaos: faults drawn from SEED for a RATE share of the requests.
struct ChaosSettings {
    std::uint64_t seed = 0;
    double rate = 0.2;
};

// An account beside the demo one.
struct ExtraAccount {
    std::string email;
    std::string password;
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    // Empty: a fresh folder under the temporary directory.
    std::filesystem::path data_dir;

    std::string email;
    std::string password;
    std::vector<ExtraAccount> extra_accounts;
    std::int64_t token_lifetime_seconds = 3600;

    // Switches for the situations the client must cope with.
    bool backend_auth_routes = true;
    bool versioned_routes = true;
    FailingUploads failing_uploads;
    std::optional<std::uint64_t> max_upload_bytes;
    std::optional<RouteFamily> reject_token_once;
    int stall_upload_seconds = 0;
    std::optional<ChaosSettings> chaos;
};

// What the command line asked for: a server to run, or the usage text.
struct ParsedCommandLine {
    Options options;
    bool show_help = false;
};

// Defaults for the demo account come from the build settings. Fails with a
// message fit for standard error.
std::expected<ParsedCommandLine, std::string> parse_command_line(const std::vector<std::string>& arguments);

std::string usage_text();

// Only loopback addresses: the server hands out tokens for a well-known
// password and must not be reachable from another machine.
bool is_loopback_host(const std::string& host);

}  // namespace corvane::devserver
