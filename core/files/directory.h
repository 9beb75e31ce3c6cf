#pragma once

#include <expected>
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

// An open directory that names are resolved against. Folders and files are
// made relative to it and never through a symbolic link, so a link planted in
// a shared folder (the temporary directory on Linux) cannot redirect a write.
class Directory {
public:
    // Follows links: for trusted places such as the temporary directory itself.
    static std::expected<Directory, std::error_code> open(const std::string& path);

    // The child folder `name`, made (rwxrwxrwx before the file-creation mask)
    // when missing. A symbolic link at `name` is refused.
    std::expected<Directory, std::error_code> open_or_create_folder(std::string_view name) const;

    // The existing child folder `name`; a symbolic link at `name` is refused.
    std::expected<Directory, std::error_code> open_folder(std::string_view name) const;

    // Every name in the folder except "." and "..", in the order the file
    // system gives them.
    std::expected<std::vector<DirectoryEntry>, std::error_code> entries() const;

    // A refusal (operation_not_permitted) when another user owns this folder:
    // someone else's folder in a shared place is not ours to write into.
    std::expected<void, std::error_code> check_owned_by_current_user() const;

    // The file `name` for writing, truncated when it exists, rw-rw-rw- before
    // the file-creation mask when it does not. A symbolic link is refused.
    std::expected<UniqueFd, std::error_code> create_file(std::string_view name) const;

private:
    explicit Directory(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

// Writes all of `bytes`, going on after partial writes and interruptions.
std::expected<void, std::error_code> write_all(int fd, const void* bytes, std::size_t size);

}  // namespace corvane
