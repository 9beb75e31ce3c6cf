/*
 * Gives a test its own proxy variables and GNOME proxy settings for as long as two objects live.
 * The variables are changed in the running process itself, while the settings are written by the
 * gsettings command; each destructor undoes its own part.
 */
#include "proxy_environment.h"

#include <unistd.h>

#include <cstdlib>

#include "process/child_process.h"

namespace corvane::testing {
namespace {

// Both spellings: libproxy reads the lower-case ones, curl either.
constexpr const char* kProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY",
    // what makes libproxy take the desktop's settings over the environment's
    "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
};

constexpr const char* kGnomeProxySchemas[] = {"org.gnome.system.proxy", "org.gnome.system.proxy.http",
                                              "org.gnome.system.proxy.https", "org.gnome.system.proxy.socks"};

bool run_gsettings(const std::vector<std::string>& arguments) {
    // No outcome at all counts as failure, the same as a run that did not succeed.
    const auto outcome = run_process("gsettings", arguments, "");
    return outcome && outcome->succeeded();
}

}  // namespace

ProxyEnvironment::ProxyEnvironment(const std::map<std::string, std::string>& wanted) {
    for (const char* name : kProxyVariables) {
        const char* value = std::getenv(name);
        // An unset variable is kept as nullopt, apart from an empty one, so the destructor can
        // tell which to unset. The value is copied because the pointer from getenv may not outlive
        // the unsetenv below.
        before_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    // Only names in kProxyVariables are saved above, so another name given here would stay set
    // afterwards.
    for (const auto& [name, value] : wanted) ::setenv(name.c_str(), value.c_str(), 1);
}

ProxyEnvironment::~ProxyEnvironment() {
    for (const auto& [name, value] : before_) {
        value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
    }
}

std::optional<std::string> GnomeProxySettings::unavailable() {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return "no private D-Bus session (run through run-in-private-session.sh)";
    if (!run_gsettings({"list-keys", "org.gnome.system.proxy"})) return "gsettings or GNOME's proxy schemas are missing";
    return std::nullopt;
}

GnomeProxySettings::GnomeProxySettings(const std::vector<Entry>& entries) {
    // The command runs before applied_ is tested, so a failure does not stop later entries: true,
    // false, true stores two and leaves applied_ false.
    for (const Entry& entry : entries) applied_ = run_gsettings({"set", entry.schema, entry.key, entry.value}) && applied_;
}

GnomeProxySettings::~GnomeProxySettings() {
    for (const char* schema : kGnomeProxySchemas) run_gsettings({"reset-recursively", schema});
}

}  // namespace corvane::testing
