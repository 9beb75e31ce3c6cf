#include "files/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "errors/conversions.h"
#include "errors/last_error.h"
#include "files/unique_fd.h"
#include "platform/memory_mapping.h"

namespace corvane {
namespace {

// A small file's bytes come from the heap, which hands the same memory back
// file after file. A fresh mapping would cost a page fault per page to fill
// and, given back, a flush of every core's address cache: more than sending
// a file of a few kilobytes to a local server.
constexpr std::size_t kLargestHeapBuffer = std::size_t{1} << 20;

char* allocate_buffer(std::size_t bytes) {
    if (bytes > kLargestHeapBuffer) return platform::map_buffer(bytes);
    return static_cast<char*>(std::malloc(bytes));
}

void release_buffer(char* data, std::size_t bytes) {
    if (bytes > kLargestHeapBuffer) return platform::unmap_buffer(data, bytes);
    std::free(data);
}

// Null, with the old buffer kept, on failure.
char* enlarge_buffer(char* data, std::size_t old_bytes, std::size_t new_bytes) {
    if (old_bytes > kLargestHeapBuffer) return platform::grow_buffer(data, old_bytes, new_bytes);
    if (new_bytes <= kLargestHeapBuffer) return static_cast<char*>(std::realloc(data, new_bytes));
    char* grown = platform::map_buffer(new_bytes);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, data, old_bytes);
    std::free(data);
    return grown;
}

}  // namespace

FileBytes::~FileBytes() {
    if (data_) release_buffer(data_, capacity_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_) release_buffer(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Result<FileBytes> read_whole_file(const LocalPath& path, std::size_t max_bytes) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::unexpected(from_io_error(last_error()));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(from_io_error(last_error()));

    FileBytes bytes;
    // One spare byte notices a file that grew since its size was taken.
    const std::size_t size_on_disk = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    bytes.capacity_ = std::max<std::size_t>(std::min(size_on_disk + 1, max_bytes), 1);
    bytes.data_ = allocate_buffer(bytes.capacity_);
    if (!bytes.data_) return std::unexpected(from_io_error(std::make_error_code(std::errc::not_enough_memory)));
    while (bytes.size_ < max_bytes) {
        if (bytes.size_ == bytes.capacity_) {
            const std::size_t larger = std::min(bytes.capacity_ * 2, max_bytes);
            char* grown = enlarge_buffer(bytes.data_, bytes.capacity_, larger);
            if (grown == nullptr) return std::unexpected(from_io_error(last_error()));
            bytes.data_ = grown;
            bytes.capacity_ = larger;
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
