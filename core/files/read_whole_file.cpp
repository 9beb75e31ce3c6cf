#include "files/read_whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "errors/conversions.h"
#include "files/unique_fd.h"

namespace corvane {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

char* map_memory(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // Only a hint: without huge pages the memory works the same, just slower to fill.
    (void)::madvise(memory, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(memory);
}

}  // namespace

FileBytes::~FileBytes() {
    if (data_) ::munmap(data_, capacity_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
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
    bytes.data_ = map_memory(bytes.capacity_);
    if (!bytes.data_) return std::unexpected(from_io_error(std::make_error_code(std::errc::not_enough_memory)));
    for (;;) {
        if (bytes.size_ == bytes.capacity_) {
            void* grown = ::mremap(bytes.data_, bytes.capacity_, bytes.capacity_ * 2, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) return std::unexpected(from_io_error(last_error()));
            bytes.data_ = static_cast<char*>(grown);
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
