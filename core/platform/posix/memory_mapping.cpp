// Without mremap a grown buffer is a new mapping with the old bytes copied in;
// it only happens for a file that grew while it was being read.
#include "platform/memory_mapping.h"

#include <sys/mman.h>

#include <cstring>

namespace corvane::platform {

char* map_buffer(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}

char* grow_buffer(char* data, std::size_t old_bytes, std::size_t new_bytes) {
    char* grown = map_buffer(new_bytes);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, data, old_bytes);
    unmap_buffer(data, old_bytes);
    return grown;
}

void unmap_buffer(char* data, std::size_t bytes) { ::munmap(data, bytes); }

}  // namespace corvane::platform
