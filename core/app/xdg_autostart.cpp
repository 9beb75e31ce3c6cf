#include "app/xdg_autostart.h"

#include <system_error>

#include "config/build_config.h"
#include "errors/conversions.h"
#include "files/kept_file.h"
#include "state/config_directory.h"

namespace corvane {
namespace {

std::string autostart_entry_name() { return std::string(config::kAppIdentifier) + ".desktop"; }

// One argument of an Exec line, always quoted: inside the quotes the four
// characters the desktop entry rules reserve there take a backslash, and a
// "%" is doubled so that it is not read as a field code.
std::string quoted_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    return quoted + '"';
}

// A value of the file is itself escaped: backslashes (the quoting's too) and
// the characters that would end or break the line.
std::string escaped_entry_value(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::optional<std::filesystem::path> autostart_directory(const log::EnvironmentLookup& environment) {
    const auto config_home = user_config_home(environment);
    if (!config_home) return std::nullopt;
    return *config_home / "autostart";
}

std::string autostart_entry_text(const std::filesystem::path& program) {
    const std::string exec = quoted_exec_argument(program.string()) + " " + std::string(kHiddenLaunchArgument);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(config::kProductName) + "\n"
           "Comment=Starts " + std::string(config::kProductName) + " in the tray when you log in\n"
           "Exec=" + escaped_entry_value(exec) + "\n"
           "Icon=" + std::string(config::kAppIdentifier) + "\n"
           "Terminal=false\n";
}

XdgAutostart::XdgAutostart(std::filesystem::path directory, std::filesystem::path program)
    : directory_(std::move(directory)), program_(std::move(program)) {}

std::filesystem::path XdgAutostart::entry_path() const { return directory_ / autostart_entry_name(); }

Result<void> XdgAutostart::set_enabled(bool enabled) const {
    if (enabled) {
        const auto written = replace_kept_file(directory_, autostart_entry_name(), autostart_entry_text(program_));
        if (!written) return std::unexpected(from_io_error(written.error()));
        return {};
    }
    std::error_code error;
    std::filesystem::remove(entry_path(), error);
    if (error) return std::unexpected(from_io_error(error));
    return {};
}

}  // namespace corvane
