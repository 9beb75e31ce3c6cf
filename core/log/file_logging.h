#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "files/unique_fd.h"

namespace corvane::log {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_environment(const char* name);

// The per-user folder that holds corvane.log, and the lists the app keeps
// beside it.
std::filesystem::path log_directory(const EnvironmentLookup& environment = process_environment);

// corvane.log in `directory`, opened for appending. The log names the user's
// files and graphs, so the folder is made private to the user (rwx------)
// and the file too (rw-------), either narrowed when it was there wider; a
// folder or file of another user, or a link at either, is refused.
std::expected<UniqueFd, std::error_code> open_log_file(const std::filesystem::path& directory);

// Opens corvane.log (see open_log_file), installs the writer for the rest of the process, and logs
// "corvane_started". Fails with the text start-up reports when the file
// cannot be opened.
std::expected<void, std::string> start_file_logging(const std::filesystem::path& directory);

// Waits until the lines logged so far are in the file; called on orderly exits.
void flush_file_logging();

}  // namespace corvane::log
