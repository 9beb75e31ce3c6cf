#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "files/local_path.h"

namespace corvane {

// A file's bytes held in memory of their own. A large file's (an upload of
// 50 MB) are mapped directly (platform/memory_mapping) rather than taken from
// the heap; a small file's come from the heap.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return {data_, size_}; }

private:
    friend Result<FileBytes> read_whole_file(const LocalPath& path, std::size_t max_bytes);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The file's bytes as they are on disk at the moment of reading, but no more
// than the first `max_bytes`: a file still being written holds no more memory
// than that, whatever it grows to. Failures are the input/output conversion
// (a File error with an empty path).
Result<FileBytes> read_whole_file(const LocalPath& path, std::size_t max_bytes);

}  // namespace corvane
