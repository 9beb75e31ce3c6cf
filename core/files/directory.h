#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/unique_fd.h"

namespace corvane {

// What a name in a folder is, as the folder itself says, links not followed.
enum class EntryKind { File, Folder, Link, Other };

struct DirectoryEntry {
    std::string name;
    EntryKind kind;
};

struct PrivateFolder;

// Which file an open handle is, whatever names lead to it.
struct FileIdentity {
    unsigned long long device;
    unsigned long long inode;

    bool operator==(const FileIdentity&) const = default;
};

// An open directory that names are resolved against. Folders and files are
// made, opened and removed relative to it and never through a symbolic link,
// so a link planted in a shared folder (the temporary directory on Linux)
// cannot redirect a write or a removal.
class Directory {
public:
    // Follows links: for trusted places such as the temporary directory itself.
    static std::expected<Directory, std::error_code> open(const std::string& path);

    // The existing child folder `name`. A symbolic link at `name` is refused.
    std::expected<Directory, std::error_code> open_folder(std::string_view name) const;

    // The child folder `name`, made (rwxrwxrwx before the file-creation mask)
    // when missing. A symbolic link at `name` is refused.
    std::expected<Directory, std::error_code> open_or_create_folder(std::string_view name) const;

    // Every name in the folder except "." and "..", in the order the file
    // system gives them.
    std::expected<std::vector<DirectoryEntry>, std::error_code> entries() const;

    // The child folder `name` as a folder only this user can enter: made
    // rwx------ when missing, and narrowed to that when it is ours but wider.
    // Refused (operation_not_permitted) when another user owns it, and when a
    // symbolic link stands at `name`.
    std::expected<PrivateFolder, std::error_code> open_or_create_private_folder(std::string_view name) const;

    // The file `name` for appending: made rw------- when missing, and narrowed
    // to that when it is ours but wider. Refused (operation_not_permitted)
    // when another user owns it or it is not a regular file, and when a
    // symbolic link stands at `name`.
    std::expected<UniqueFd, std::error_code> open_private_file_for_appending(std::string_view name) const;

    // A refusal (operation_not_permitted) when another user owns this folder:
    // someone else's folder in a shared place is not ours to write into.
    std::expected<void, std::error_code> check_owned_by_current_user() const;

    std::expected<FileIdentity, std::error_code> identity() const;

    // Narrows this folder to rwx------ once it is known to be ours; refused
    // like check_owned_by_current_user otherwise.
    std::expected<void, std::error_code> make_private() const;

    // The file `name` for writing, truncated when it exists, rw-rw-rw- before
    // the file-creation mask when it does not. A symbolic link is refused.
    std::expected<UniqueFd, std::error_code> create_file(std::string_view name) const;

    // Removes the child folder `name` and everything in it. A symbolic link
    // inside is removed as a link, its target left alone; a link at `name`
    // itself is refused.
    std::expected<void, std::error_code> remove_folder_tree(std::string_view name) const;

private:
    explicit Directory(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

struct PrivateFolder {
    Directory directory;
    bool made_now;  // false: it was there already
};

// The folder at `path` as open_or_create_private_folder makes it, the
// folders above it made as usual when missing.
std::expected<PrivateFolder, std::error_code> open_or_create_private_folder_at(const std::filesystem::path& path);

// Writes all of `bytes`, going on after partial writes and interruptions.
std::expected<void, std::error_code> write_all(int fd, const void* bytes, std::size_t size);

}  // namespace corvane
