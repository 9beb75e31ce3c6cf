#pragma once

#include <filesystem>
#include <optional>

#include "log/file_logging.h"

namespace corvane {

// The per-user folder that holds settings.json: what the user chose, as
// opposed to what the app keeps for itself beside the log.
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config (the home
// as home_directory finds it); nothing without a home.
std::optional<std::filesystem::path> user_config_home(const log::EnvironmentLookup& environment);

std::filesystem::path config_directory(const log::EnvironmentLookup& environment = log::process_environment);

}  // namespace corvane
