/*
 * Remembers an unfinished sign-out as a file whose presence is the whole message.
 */
#include "state/sign_out_marker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "files/unique_fd.h"

namespace corvane {

bool mark_sign_out_unfinished(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return false;
    // Never through a link another user could have planted.
    const UniqueFd marker(::open((directory / kSignOutMarkerFileName).c_str(),
                                 O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    // An existing marker opens just as well, since O_CREAT without O_EXCL accepts it, so marking
    // twice succeeds.
    return static_cast<bool>(marker);
}

bool sign_out_unfinished(const std::filesystem::path& directory) {
    std::error_code error;
    // symlink_status looks at the name itself, so a link counts as present even when its target is
    // gone.
    return std::filesystem::exists(std::filesystem::symlink_status(directory / kSignOutMarkerFileName, error));
}

void clear_unfinished_sign_out(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::remove(directory / kSignOutMarkerFileName, ignored);
}

}  // namespace corvane
