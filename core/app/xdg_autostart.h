#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/login_item.h"
#include "log/file_logging.h"

namespace corvane {

// The launch argument that starts the app with its window hidden.
inline constexpr std::string_view kHiddenLaunchArgument = "--hidden";

// The desktop's autostart folder: $XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart; nothing without a home.
std::optional<std::filesystem::path> autostart_directory(const log::EnvironmentLookup& environment);

// The entry that starts `program` (an absolute path) hidden at login, as
// desktop-file-validate accepts it whatever characters the path holds.
std::string autostart_entry_text(const std::filesystem::path& program);

// The entry <app id>.desktop in `directory`, written through the one
// atomic-write helper and removed when turned off.
class XdgAutostart final : public LoginItem {
public:
    XdgAutostart(std::filesystem::path directory, std::filesystem::path program);
    Result<void> set_enabled(bool enabled) const override;

    std::filesystem::path entry_path() const;

private:
    std::filesystem::path directory_;
    std::filesystem::path program_;
};

}  // namespace corvane
