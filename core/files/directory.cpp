#include "files/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<Directory, std::error_code> Directory::open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), kFolderFlags));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<Directory, std::error_code> Directory::open_or_create_folder(std::string_view name) const {
    const std::string child(name);
    if (::mkdirat(fd_.get(), child.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(last_error());
    UniqueFd fd(::openat(fd_.get(), child.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<void, std::error_code> Directory::check_owned_by_current_user() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::unexpected(last_error());
    if (status.st_uid != ::geteuid()) return std::unexpected(std::make_error_code(std::errc::operation_not_permitted));
    return {};
}

std::expected<UniqueFd, std::error_code> Directory::create_file(std::string_view name) const {
    const std::string child(name);
    UniqueFd fd(::openat(fd_.get(), child.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return std::unexpected(last_error());
    return fd;
}

std::expected<void, std::error_code> write_all(int fd, const void* bytes, std::size_t size) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

}  // namespace corvane
