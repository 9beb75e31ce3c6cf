#include "files/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "errors/conversions.h"
#include "files/unique_fd.h"
#include "platform/memory_mapping.h"

namespace corvane {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

FileBytes::~FileBytes() {
    if (data_) platform::unmap_buffer(data_, capacity_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_) platform::unmap_buffer(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Result<FileBytes> read_whole_file(const LocalPath& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::unexpected(from_io_error(last_error()));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(from_io_error(last_error()));

    FileBytes bytes;
    // One spare byte notices a file that grew since its size was taken.
    bytes.capacity_ = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1;
    bytes.data_ = platform::map_buffer(bytes.capacity_);
    if (!bytes.data_) return std::unexpected(from_io_error(std::make_error_code(std::errc::not_enough_memory)));
    for (;;) {
        if (bytes.size_ == bytes.capacity_) {
            char* grown = platform::grow_buffer(bytes.data_, bytes.capacity_, bytes.capacity_ * 2);
            if (grown == nullptr) return std::unexpected(from_io_error(last_error()));
            bytes.data_ = grown;
            bytes.capacity_ *= 2;
        }
        const ssize_t got = ::read(file.get(), bytes.data_ + bytes.size_, bytes.capacity_ - bytes.size_);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(from_io_error(last_error()));
        }
        if (got == 0) break;
        bytes.size_ += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace corvane
