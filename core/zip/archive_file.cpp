/*
 * Opens an archive and reads byte ranges from it by absolute offset. The type check and the size
 * both come from the descriptor already opened, so they describe the file that is then read. Each
 * read is held against that size first and then either fills the whole span or fails.
 */
#include "zip/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/last_error.h"

namespace corvane::zip {

std::expected<ArchiveFile, std::error_code> ArchiveFile::open(const LocalPath& path) {
    // Opening a pipe for reading waits for a writer unless told not to; on a
    // regular file the flag changes nothing.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::unexpected(last_error());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(last_error());
    if (!S_ISREG(status.st_mode)) return std::unexpected(std::make_error_code(kNotARegularFile));
    return ArchiveFile(std::move(fd), static_cast<std::uint64_t>(status.st_size));
}

std::expected<void, std::error_code> ArchiveFile::read_at(std::uint64_t offset, std::span<std::byte> into) const {
    // Subtracting only after the first test avoids the wrap-around that offset + length could
    // suffer.
    if (offset > size_ || into.size() > size_ - offset) {
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    while (!into.empty()) {
        const ssize_t got = ::pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // The file has shrunk since it was opened; without this exit the loop would never end.
        if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
        into = into.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return {};
}

}  // namespace corvane::zip
