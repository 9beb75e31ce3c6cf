#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/unique_fd.h"

namespace corvane {

// How every file the app keeps between runs is written: private to the user
// (rw-------) and in a way that a kill at any moment cannot leave half done.

// Which version of a kept file is on disk: any write by any process changes
// it, so a reader can keep what it parsed while the stamp stays the same.
struct KeptFileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modified_ns = 0;

    bool operator==(const KeptFileStamp&) const = default;
};

// None when there is no file (or it cannot be asked).
std::optional<KeptFileStamp> kept_file_stamp(const std::filesystem::path& file);

// The text of `directory`/`name`, read through no symbolic link: a link
// standing there fails with too_many_symbolic_link_levels, a missing file
// with no_such_file_or_directory.
std::expected<std::string, std::error_code> read_kept_file(const std::filesystem::path& directory,
                                                           std::string_view name);

// The file as an append found it under its lock (empty when the append made
// it), and as it left it.
struct KeptAppend {
    KeptFileStamp before;
    KeptFileStamp after;
};

// Replaces `directory`/`name` as a whole: a private temporary file beside it,
// flushed to disk, renamed over the old one, and the folder flushed too, so a
// crash leaves the old text or the new one. The folder is made when missing,
// private to the user (rwx------).
std::expected<void, std::error_code> replace_kept_file(const std::filesystem::path& directory,
                                                       std::string_view name, std::string_view text);

// Appends `line` (which ends with '\n') in one write, so that a kill leaves it
// whole or not there at all; a reader must still skip a torn last line,
// which a full disk can leave, and the next line starts on a line of its own.
// Without a flush: a lost line costs what the caller says it does.
// Appends and rewrites hold a lock on the file, so that another process of
// the app (the command line beside the window) loses no line to a rewrite.
std::expected<KeptAppend, std::error_code> append_kept_line(const std::filesystem::path& directory,
                                                            std::string_view name, std::string_view line);

// Replaces `directory`/`name` with what `rewrite` makes of its current text,
// under the appends' lock. A missing file is left missing.
using KeptTextRewrite = std::function<std::string(std::string_view current)>;
std::expected<void, std::error_code> rewrite_kept_file(const std::filesystem::path& directory,
                                                       std::string_view name, const KeptTextRewrite& rewrite);

// An exclusive lock on the folder `directory`, held while the handle lives.
// For a kept file that is read, changed and replaced as a whole: a writer
// takes it before reading, so that another thread or process of the app (the
// command line beside the window) cannot replace the file between the read
// and the write and lose its change. The folder must exist.
std::expected<UniqueFd, std::error_code> lock_kept_folder(const std::filesystem::path& directory);

// The temporary files that replacements of `name` killed midway left in
// `directory`, once older than a replacement could still be writing (a
// minute before `now`). A file that cannot be removed stays.
void remove_abandoned_replacements(const std::filesystem::path& directory, std::string_view name,
                                   std::filesystem::file_time_type now);

}  // namespace corvane
