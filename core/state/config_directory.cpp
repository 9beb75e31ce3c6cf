#include "state/config_directory.h"

#include "files/home_directory.h"

namespace corvane {

std::optional<std::filesystem::path> user_config_home(const log::EnvironmentLookup& environment) {
    // A relative value is to be ignored, as the XDG rules say for every such
    // variable: it would name a different folder from each working folder.
    const std::optional<std::string> config_home = environment("XDG_CONFIG_HOME");
    if (config_home && std::filesystem::path(*config_home).is_absolute()) return std::filesystem::path(*config_home);
    if (const auto home = home_directory(environment)) return *home / ".config";
    return std::nullopt;
}

std::filesystem::path config_directory(const log::EnvironmentLookup& environment) {
#ifdef __APPLE__
    if (const auto home = home_directory(environment)) return *home / "Library" / "Application Support" / "Corvane";
#else
    if (const auto config_home = user_config_home(environment)) return *config_home / "corvane";
#endif
    // Where the log goes too when there is no home: settings then last as
    // long as the temporary folder does, which beats not keeping them at all.
    return homeless_app_directory();
}

}  // namespace corvane
