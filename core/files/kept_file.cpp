/*
 * Reads, replaces, appends to and rewrites text files kept by name in a folder. A replacement is
 * written to a temporary file beside the target, flushed and renamed over it, so the name leads to
 * the old text or the new, not to a half-written replacement. Appends and rewrites lock the file
 * first and then make sure it still stands at its name. A rewrite holds that lock while
 * replace_kept_file runs, and a writer that was waiting then finds the name changed and opens the
 * new file.
 */
#include "files/kept_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/last_error.h"
#include "files/directory.h"
#include "files/unique_fd.h"
#include "log/log.h"

namespace corvane {
namespace {

// What the app keeps names the user's files: a folder it makes for them is
// the user's alone. One that is there already is left as it is.
std::expected<void, std::error_code> make_folder(const std::filesystem::path& directory) {
    std::error_code error;
    // A bare name such as "kept" has no parent path, so mkdir alone runs for it.
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path(), error);
    if (error) return std::unexpected(error);
    if (::mkdir(directory.c_str(), S_IRWXU) != 0 && errno != EEXIST) return std::unexpected(last_error());
    return {};
}

// A rename changes the folder, not the file, so flushing the file alone does not ensure that its
// new name survives a power cut.
std::expected<void, std::error_code> sync_folder(const std::filesystem::path& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(last_error());
    if (::fsync(folder.get()) != 0) return std::unexpected(last_error());
    return {};
}

KeptFileStamp stamp_from(const struct stat& status) {
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2,000,000,005.
    return KeptFileStamp{status.st_dev, status.st_ino, status.st_size,
                         status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// Closing `fd` gives up the lock, so the lock lasts as long as this object.
struct LockedFile {
    UniqueFd fd;
    KeptFileStamp stamp;  // once locked
};

// The file at `path`, opened and locked, as long as it is still the one that
// stands there once the lock is held: a rewrite may have renamed another
// over it meanwhile, and a line written into the old one would be lost.
std::expected<LockedFile, std::error_code> open_locked(const std::filesystem::path& path, int flags) {
    // Bounded, so a file that keeps being replaced ends in an error and not in an endless loop.
    constexpr int kTries = 8;
    for (int tried = 0; tried < kTries; ++tried) {
        UniqueFd file(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
        if (!file) return std::unexpected(last_error());
        if (::flock(file.get(), LOCK_EX) != 0) return std::unexpected(last_error());
        struct stat opened {};
        struct stat named {};
        if (::fstat(file.get(), &opened) != 0) return std::unexpected(last_error());
        // If this call waited on inode 11 while a rewrite gave the name to inode 12, the two
        // differ: `file` closes, dropping its lock, and the next turn opens 12. A name that has
        // vanished also leads to another try.
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            return LockedFile{std::move(file), stamp_from(opened)};
        }
    }
    return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
}

std::expected<std::string, std::error_code> read_all(int fd) {
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(last_error());
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// mkostemp's six characters after the kept file's own name and a dot.
std::string temporary_prefix(std::string_view name) { return std::string(name) + "."; }

}  // namespace

std::optional<KeptFileStamp> kept_file_stamp(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return stamp_from(status);
}

std::expected<std::string, std::error_code> read_kept_file(const std::filesystem::path& directory,
                                                           std::string_view name) {
    // No lock is taken: when a replacement lands during the read, this descriptor stays on the old
    // file.
    const UniqueFd file(::open((directory / name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return std::unexpected(last_error());
    return read_all(file.get());
}

std::expected<void, std::error_code> replace_kept_file(const std::filesystem::path& directory,
                                                       std::string_view name, std::string_view text) {
    if (auto made = make_folder(directory); !made) return made;

    // Unique per writer, so two replacements at once never write into one file.
    std::string temporary = (directory / (temporary_prefix(name) + "XXXXXX")).string();
    // mkostemp writes the characters it chose over the X's, so from here on `temporary` holds the
    // real name. The file sits in the target's folder because rename cannot cross file systems.
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));  // rw------- whatever the umask
    if (!file) return std::unexpected(last_error());
    const auto written = write_all(file.get(), text.data(), text.size());
    // Flushed before the rename; otherwise a crash could leave the name on a file whose text never
    // reached the disk.
    const bool flushed = written && ::fsync(file.get()) == 0;
    // Read before reset() closes the file, which may change errno. It has meaning only when
    // `flushed` is false.
    const std::error_code write_error = written ? last_error() : written.error();
    file.reset();
    if (!flushed) {
        ::unlink(temporary.c_str());
        return std::unexpected(write_error);
    }
    if (::rename(temporary.c_str(), (directory / name).c_str()) != 0) {
        const std::error_code rename_error = last_error();
        ::unlink(temporary.c_str());
        return std::unexpected(rename_error);
    }
    // A failure here is reported although the new text already stands at its name.
    return sync_folder(directory);
}

std::expected<KeptAppend, std::error_code> append_kept_line(const std::filesystem::path& directory,
                                                            std::string_view name, std::string_view line) {
    // Reading is asked for as well, because the last byte is looked at below.
    auto file = open_locked(directory / name, O_RDWR | O_APPEND | O_CREAT);
    // O_CREAT makes a missing file but not a missing folder, so the folder is made and the open
    // tried once more.
    if (!file && file.error() == std::errc::no_such_file_or_directory) {
        if (auto made = make_folder(directory); !made) return std::unexpected(made.error());
        file = open_locked(directory / name, O_RDWR | O_APPEND | O_CREAT);
    }
    if (!file) return std::unexpected(file.error());
    const int fd = file->fd.get();
    const KeptFileStamp before = file->stamp;
    char last = '\n';
    // A last byte other than a newline means an earlier append broke off. With a size of 10, the
    // byte at offset 9 is read; if it is not a newline, one goes in front of the new line so the
    // two do not run together. An empty file needs none.
    const bool after_torn_line = before.size > 0 && ::pread(fd, &last, 1, before.size - 1) == 1 && last != '\n';
    std::string text;
    text.reserve(line.size() + 1);
    if (after_torn_line) text.push_back('\n');
    // `line` has to bring its own newline, as none is added after it.
    text.append(line.data(), line.size());
    if (auto written = write_all(fd, text.data(), text.size()); !written) return std::unexpected(written.error());
    struct stat after {};
    if (::fstat(fd, &after) != 0) return std::unexpected(last_error());
    // Both stamps are taken under the lock, so among writers that use it the difference between
    // them is this append alone.
    return KeptAppend{before, stamp_from(after)};
}

std::expected<void, std::error_code> rewrite_kept_file(const std::filesystem::path& directory,
                                                       std::string_view name, const KeptTextRewrite& rewrite) {
    const auto file = open_locked(directory / name, O_RDONLY);
    // With no file there is nothing to rewrite: that is success, and `rewrite` is not called.
    if (!file && file.error() == std::errc::no_such_file_or_directory) return {};
    if (!file) return std::unexpected(file.error());
    const auto current = read_all(file->fd.get());
    if (!current) return std::unexpected(current.error());
    // The lock stays with the old file until the new one has taken its name.
    return replace_kept_file(directory, name, rewrite(*current));
}

// The caller holds the lock for as long as it keeps the returned descriptor open. It is separate
// from the locks on the files inside.
std::expected<UniqueFd, std::error_code> lock_kept_folder(const std::filesystem::path& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(last_error());
    if (::flock(folder.get(), LOCK_EX) != 0) return std::unexpected(last_error());
    return folder;
}

void remove_abandoned_replacements(const std::filesystem::path& directory, std::string_view name,
                                   std::filesystem::file_time_type now) {
    using namespace std::chrono_literals;
    const std::string prefix = temporary_prefix(name);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string found = entry.path().filename().string();
        // For "kept.log" the prefix has 9 characters, so "kept.log.a1B2c3" with 15 matches and
        // "kept.log.bak" with 12 does not.
        if (!found.starts_with(prefix) || found.size() != prefix.size() + 6) continue;
        std::error_code ignored;
        if (entry.symlink_status(ignored).type() != std::filesystem::file_type::regular) continue;
        const auto written = entry.last_write_time(ignored);
        // A recent file may belong to a save still under way, so it stays, as does one whose time
        // cannot be read.
        if (ignored || now - written < 1min) continue;
        if (std::filesystem::remove(entry.path(), ignored)) log::info("abandoned_save_removed", {{"file", name}});
    }
}

}  // namespace corvane
