#include "files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace corvane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr mode_t kPrivateFolderMode = 0700;

std::error_code last_error() { return {errno, std::generic_category()}; }

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::expected<Directory, std::error_code> Directory::open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), kFolderFlags));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<Directory, std::error_code> Directory::open_folder(std::string_view name) const {
    const std::string child(name);
    UniqueFd fd(::openat(fd_.get(), child.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<Directory, std::error_code> Directory::open_or_create_folder(std::string_view name) const {
    const std::string child(name);
    if (::mkdirat(fd_.get(), child.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(last_error());
    return open_folder(name);
}

std::expected<PrivateFolder, std::error_code> Directory::open_or_create_private_folder(
    std::string_view name) const {
    const std::string child(name);
    const bool made_now = ::mkdirat(fd_.get(), child.c_str(), kPrivateFolderMode) == 0;
    if (!made_now && errno != EEXIST) return std::unexpected(last_error());
    auto folder = open_folder(name);
    if (!folder) return std::unexpected(folder.error());
    if (auto owned = folder->check_owned_by_current_user(); !owned) return std::unexpected(owned.error());
    // A folder of ours from before, or one the file-creation mask let through
    // wider, is narrowed: the handle is the checked folder, not a name that
    // could have been swapped meanwhile.
    if (::fchmod(folder->fd_.get(), kPrivateFolderMode) != 0) return std::unexpected(last_error());
    return PrivateFolder{*std::move(folder), made_now};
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

std::expected<std::vector<std::string>, std::error_code> Directory::entry_names() const {
    // The listing reads through a handle of its own, which the directory
    // stream then owns and closes.
    const int listing_fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) return std::unexpected(last_error());
    const std::unique_ptr<DIR, DirClose> listing(::fdopendir(listing_fd));
    if (!listing) {
        const std::error_code error = last_error();
        ::close(listing_fd);
        return std::unexpected(error);
    }
    // A duplicate shares the read position with the original: start over.
    ::rewinddir(listing.get());
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return std::unexpected(last_error());
    return names;
}

std::expected<void, std::error_code> Directory::remove_folder_tree(std::string_view name) const {
    auto folder = open_folder(name);
    if (!folder) return std::unexpected(folder.error());
    auto names = folder->entry_names();
    if (!names) return std::unexpected(names.error());
    for (const std::string& entry : *names) {
        struct stat status {};
        if (::fstatat(folder->fd_.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return std::unexpected(last_error());
        }
        if (S_ISDIR(status.st_mode)) {
            if (auto removed = folder->remove_folder_tree(entry); !removed) return removed;
        } else if (::unlinkat(folder->fd_.get(), entry.c_str(), 0) != 0 && errno != ENOENT) {
            return std::unexpected(last_error());
        }
    }
    const std::string child(name);
    if (::unlinkat(fd_.get(), child.c_str(), AT_REMOVEDIR) != 0) return std::unexpected(last_error());
    return {};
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
