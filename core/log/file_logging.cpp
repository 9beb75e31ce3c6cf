/*
 * Chooses the per-user log folder, opens corvane.log in it and puts a queued writer behind the
 * process-wide log functions. start_file_logging installs its sink only once the file is open, so
 * a failed start leaves the earlier sink in place. Lines then travel from emit through that sink
 * to write_all, and flush_file_logging waits on the same sink through g_file_sink.
 */
#include "log/file_logging.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "config/build_config.h"
#include "files/directory.h"
#include "files/home_directory.h"
#include "log/file_log_sink.h"
#include "log/log.h"

namespace corvane::log {
namespace {

// Set once and never released: lines logged during exit still have a writer.
QueuedLineSink* g_file_sink = nullptr;

// Loops because write may take only part of the bytes: of 10 given, if 4 are written, the other 6
// go in the next pass.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a failed write loses the batch; nobody is told
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::filesystem::path log_directory(const EnvironmentLookup& environment) {
    const std::optional<std::filesystem::path> home = home_directory(environment);
#ifdef __APPLE__
    if (home) return *home / "Library" / "Logs" / "Corvane";
#else
    const std::optional<std::string> state_home = environment("XDG_STATE_HOME");
    // An empty or relative value falls through to the home folder, as the XDG rules ask.
    if (state_home && std::filesystem::path(*state_home).is_absolute()) {
        return std::filesystem::path(*state_home) / "corvane";
    }
    if (home) return *home / ".local" / "state" / "corvane";
#endif
    return homeless_app_directory();
}

std::expected<UniqueFd, std::error_code> open_log_file(const std::filesystem::path& directory) {
    auto folder = open_or_create_private_folder_at(directory);
    if (!folder) return std::unexpected(folder.error());
    return folder->directory.open_private_file_for_appending("corvane.log");
}

std::expected<void, std::string> start_file_logging(const std::filesystem::path& directory) {
    auto file = open_log_file(directory);
    if (!file) {
        return std::unexpected("initializing rolling file appender failed: " + directory.string() + ": " +
                               file.error().message());
    }
    // Ownership ends here, so the descriptor stays open after this function returns; the sink's
    // callback keeps just the number.
    const int fd = file->release();

    g_file_sink = new QueuedLineSink([fd](std::string_view bytes) { write_all(fd, bytes); });
    install(g_file_sink);
    // Must follow install: emit drops lines while there is no sink.
    info("corvane_started", {{"version", config::kVersion}});
    return {};
}

void flush_file_logging() {
    if (g_file_sink != nullptr) g_file_sink->flush();
}

}  // namespace corvane::log
