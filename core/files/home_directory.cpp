/*
 * Finds the user's home folder from the environment or the password database, and names a per-user
 * fallback in the temporary directory without making it.
 */
#include "files/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "files/temporary_directory.h"

namespace corvane {
namespace {

std::optional<std::filesystem::path> home_in_password_database() {
    // sysconf answers -1 when it has no figure, hence the fixed starting size.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles until it does.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
    // `pw_dir` points into `buffer`, so it is copied before that goes away.
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_directory(const log::EnvironmentLookup& environment) {
    if (const std::optional<std::string> home = environment("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home);
    }
    return home_in_password_database();
}

std::filesystem::path homeless_app_directory() {
    return temporary_directory() / ("Corvane-" + std::to_string(::geteuid()));
}

}  // namespace corvane
