#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::devserver {

// Which authenticated routes a one-shot token rejection applies to.
enum class RouteFamily { Graphs, Uploads };

struct FailingUploads {
    int count = 0;
    int status = 0;
};

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    // Empty: a fresh folder under the temporary directory.
    std::filesystem::path data_dir;

    std::string email;
    std::string password;
    std::int64_t token_lifetime_seconds = 3600;

    // Switches for the situations the client must cope with.
    bool backend_auth_routes = true;
    bool versioned_routes = true;
    FailingUploads failing_uploads;
    std::optional<std::uint64_t> max_upload_bytes;
    std::optional<RouteFamily> reject_token_once;
    int stall_upload_seconds = 0;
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
