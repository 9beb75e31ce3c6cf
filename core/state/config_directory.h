#pragma once

#include <filesystem>

#include "log/file_logging.h"

namespace corvane {

// The per-user folder that holds settings.json: what the user chose, as
// opposed to what the app keeps for itself beside the log.
std::filesystem::path config_directory(const log::EnvironmentLookup& environment = log::process_environment);

}  // namespace corvane
