/*
 * Works on folders and files through open descriptors: a Directory holds one, and its children are
 * named relative to it, so renaming a folder higher up does not change where the work lands. The
 * private variants make or open first, then check owner and mode on the opened handle.
 * remove_folder_tree builds on open_folder and entries. Failures carry the errno of the call that
 * failed, so last_error() has to be read before another call can overwrite it.
 */
#include "files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "errors/last_error.h"

namespace corvane {
namespace {

// O_DIRECTORY makes opening anything but a folder fail, and O_CLOEXEC keeps the descriptor out of
// programs started by exec.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// closedir also closes the descriptor that fdopendir took over, so a listing must not close it a
// second time.
struct CloseDirectoryStream {
    void operator()(DIR* stream) const { ::closedir(stream); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectoryStream>;

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// Most file systems say what an entry is in the listing itself; the others
// answer "unknown" and are asked once more, without following a link.
std::expected<EntryKind, std::error_code> kind_of(int folder_fd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: break;
        default: return EntryKind::Other;
    }
    struct stat status {};
    if (::fstatat(folder_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(last_error());
    return kind_of_mode(status.st_mode);
}

}  // namespace

std::expected<Directory, std::error_code> Directory::open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), kFolderFlags));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<Directory, std::error_code> Directory::open_folder(std::string_view name) const {
    // A string_view need not end in a null byte, which the system call relies on.
    const std::string child(name);
    UniqueFd fd(::openat(fd_.get(), child.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!fd) return std::unexpected(last_error());
    return Directory(std::move(fd));
}

std::expected<Directory, std::error_code> Directory::open_or_create_folder(std::string_view name) const {
    const std::string child(name);
    // Made without looking first: when another process makes the folder in between, EEXIST is as
    // good as success. EEXIST also covers a file or link standing at `name`, which open_folder
    // then refuses.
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
    // A folder of ours from before, or one the file-creation mask let through
    // wider, is narrowed.
    if (auto narrowed = folder->make_private(); !narrowed) return std::unexpected(narrowed.error());
    return PrivateFolder{*std::move(folder), made_now};
}

std::expected<std::vector<DirectoryEntry>, std::error_code> Directory::entries() const {
    // A stream of its own: reading through a duplicate of our descriptor
    // would move the position that descriptor shares with it.
    const int listing_fd = ::openat(fd_.get(), ".", kFolderFlags);
    if (listing_fd < 0) return std::unexpected(last_error());
    DirectoryStream stream(::fdopendir(listing_fd));
    if (!stream) {
        // Saved before close, which may change errno. A failed fdopendir has not taken the
        // descriptor, so it is closed by hand.
        const std::error_code error = last_error();
        ::close(listing_fd);
        return std::unexpected(error);
    }
    std::vector<DirectoryEntry> found;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on each turn because kind_of may have changed it.
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const auto kind = kind_of(fd_.get(), *entry);
        // One entry whose kind cannot be told fails the whole listing, so the caller does not get
        // a partial one.
        if (!kind) return std::unexpected(kind.error());
        found.push_back({std::string(name), *kind});
    }
    if (errno != 0) return std::unexpected(last_error());
    return found;
}

std::expected<UniqueFd, std::error_code> Directory::open_private_file_for_appending(std::string_view name) const {
    const std::string child(name);
    // The mode counts only when the file is made here; an existing file keeps its own until the
    // steps below.
    UniqueFd fd(::openat(fd_.get(), child.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
    if (!fd) return std::unexpected(last_error());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(last_error());
    // Checked on the open descriptor, so the file judged is the very file returned.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        return std::unexpected(std::make_error_code(std::errc::operation_not_permitted));
    }
    // Any bit for group or others triggers the change: 0644 & 077 is 044, so the mode becomes
    // 0600, while 0600 & 077 is 0 and is left alone.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd.get(), kPrivateFileMode) != 0) {
        return std::unexpected(last_error());
    }
    return fd;
}

std::expected<void, std::error_code> Directory::check_owned_by_current_user() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::unexpected(last_error());
    if (status.st_uid != ::geteuid()) return std::unexpected(std::make_error_code(std::errc::operation_not_permitted));
    return {};
}

std::expected<FileIdentity, std::error_code> Directory::identity() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::unexpected(last_error());
    // Inode numbers repeat from one file system to another, so the device is needed too.
    return FileIdentity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

std::expected<void, std::error_code> Directory::make_private() const {
    // Ownership comes first because root may change the mode of anyone's folder, so fchmod alone
    // would not refuse one.
    if (auto owned = check_owned_by_current_user(); !owned) return owned;
    // Through the handle that was checked, not a name that could have been
    // swapped meanwhile.
    if (::fchmod(fd_.get(), kPrivateFolderMode) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<UniqueFd, std::error_code> Directory::create_file(std::string_view name) const {
    const std::string child(name);
    // An existing file loses its content as soon as it is opened but keeps its mode.
    UniqueFd fd(::openat(fd_.get(), child.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return std::unexpected(last_error());
    return fd;
}

// Goes depth first, because a folder has to be empty before it can be removed. The names are
// listed in full before the first removal, so removing does not disturb the listing. A failure
// stops the work with whatever was removed until then already gone.
std::expected<void, std::error_code> Directory::remove_folder_tree(std::string_view name) const {
    auto folder = open_folder(name);
    if (!folder) return std::unexpected(folder.error());
    auto entries = folder->entries();
    if (!entries) return std::unexpected(entries.error());
    for (const DirectoryEntry& entry : *entries) {
        if (entry.kind == EntryKind::Folder) {
            if (auto removed = folder->remove_folder_tree(entry.name); !removed) return removed;
        } else if (::unlinkat(folder->fd_.get(), entry.name.c_str(), 0) != 0 && errno != ENOENT) {
            return std::unexpected(last_error());
        }
    }
    const std::string child(name);
    // Fails if something was added to the folder after it was listed.
    if (::unlinkat(fd_.get(), child.c_str(), AT_REMOVEDIR) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<PrivateFolder, std::error_code> open_or_create_private_folder_at(const std::filesystem::path& path) {
    // The folders above are the user's or the system's to shape, not ours.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(error);
    // Links are followed on the way to the parent but refused for the last name: for /tmp/a/b,
    // /tmp/a may be a link and b may not.
    auto parent = Directory::open(path.parent_path().string());
    if (!parent) return std::unexpected(parent.error());
    return parent->open_or_create_private_folder(path.filename().string());
}

// When a call takes 4 of 10 bytes, `next` moves on by 4 and 6 remain for the next turn. A size of
// 0 succeeds without writing. After an error, the bytes already written stay in the file.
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
