#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Ends the run as a finding: libFuzzer keeps the input on which a decoder
// broke one of its promises, and `what` says which.
[[noreturn]] inline void broken(const char* what, std::size_t size) {
    std::fprintf(stderr, "%s for a body of %zu bytes\n", what, size);
    std::abort();
}
