#pragma once

#include <cstddef>

namespace corvane::platform {

// Private anonymous memory for one large buffer (a whole file read before an
// upload). Where the system can, it is asked to be backed by huge pages:
// faulting in 12,800 small pages one by one costs more than reading the file.
// Null when the system has no memory to give.
char* map_buffer(std::size_t bytes);

// The buffer with room for new_bytes and its first old_bytes kept, moved if it
// must be; null, with the old buffer still mapped, on failure.
char* grow_buffer(char* data, std::size_t old_bytes, std::size_t new_bytes);

void unmap_buffer(char* data, std::size_t bytes);

}  // namespace corvane::platform
