#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvane::log {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_environment(const char* name);

// The per-user folder that holds corvane.log.
std::filesystem::path log_directory(const EnvironmentLookup& environment = process_environment);

// Opens corvane.log for appending in `directory` (creating the folder when
// missing), installs the writer for the rest of the process, and logs
// "corvane_started". Fails with the text start-up reports when the file
// cannot be opened.
std::expected<void, std::string> start_file_logging(const std::filesystem::path& directory);

// Waits until the lines logged so far are in the file; called on orderly exits.
void flush_file_logging();

}  // namespace corvane::log
