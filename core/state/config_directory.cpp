#include "state/config_directory.h"

#include "files/temporary_directory.h"

namespace corvane {

std::filesystem::path config_directory(const log::EnvironmentLookup& environment) {
    const std::optional<std::string> home = environment("HOME");
#ifdef __APPLE__
    if (home) return std::filesystem::path(*home) / "Library" / "Application Support" / "Corvane";
#else
    // A relative value is to be ignored, as the XDG rules say for every such
    // variable: it would name a different folder from each working folder.
    const std::optional<std::string> config_home = environment("XDG_CONFIG_HOME");
    if (config_home && std::filesystem::path(*config_home).is_absolute()) {
        return std::filesystem::path(*config_home) / "corvane";
    }
    if (home) return std::filesystem::path(*home) / ".config" / "corvane";
#endif
    // Where the log goes too when there is no home: settings then last as
    // long as the temporary folder does, which beats not keeping them at all.
    return temporary_directory() / "Corvane";
}

}  // namespace corvane
