#include "log/file_logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "config/build_config.h"
#include "files/temporary_directory.h"
#include "log/file_log_sink.h"
#include "log/log.h"

namespace corvane::log {
namespace {

// Set once and never released: lines logged during exit still have a writer.
QueuedLineSink* g_file_sink = nullptr;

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
    const std::optional<std::string> home = environment("HOME");
#ifdef __APPLE__
    if (home) return std::filesystem::path(*home) / "Library" / "Logs" / "Corvane";
#else
    const std::optional<std::string> state_home = environment("XDG_STATE_HOME");
    if (state_home && std::filesystem::path(*state_home).is_absolute()) {
        return std::filesystem::path(*state_home) / "corvane";
    }
    if (home) return std::filesystem::path(*home) / ".local" / "state" / "corvane";
#endif
    return temporary_directory() / "Corvane";
}

std::expected<void, std::string> start_file_logging(const std::filesystem::path& directory) {
    std::error_code ignored;  // a folder we cannot create shows up when opening the file
    std::filesystem::create_directories(directory, ignored);

    const std::filesystem::path file = directory / "corvane.log";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(std::string("initializing rolling file appender failed"));

    g_file_sink = new QueuedLineSink([fd](std::string_view bytes) { write_all(fd, bytes); });
    install(g_file_sink);
    info("corvane_started", {{"version", config::kVersion}});
    return {};
}

void flush_file_logging() {
    if (g_file_sink != nullptr) g_file_sink->flush();
}

}  // namespace corvane::log
