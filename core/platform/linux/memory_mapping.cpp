// Linux can back a large buffer with huge pages and grow a mapping in place.
#include "platform/memory_mapping.h"

#include <sys/mman.h>

namespace corvane::platform {

char* map_buffer(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // Only a hint: without huge pages the memory works the same, just slower to fill.
    (void)::madvise(memory, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(memory);
}

char* grow_buffer(char* data, std::size_t old_bytes, std::size_t new_bytes) {
    void* grown = ::mremap(data, old_bytes, new_bytes, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : static_cast<char*>(grown);
}

void unmap_buffer(char* data, std::size_t bytes) { ::munmap(data, bytes); }

}  // namespace corvane::platform
