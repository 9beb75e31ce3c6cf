#pragma once

#include <cstddef>
#include <string>

namespace corvane::devserver {

// Hex text of `byte_count` bytes from the system's cryptographic generator:
// tokens must not be guessable even on a development machine.
std::string random_hex(std::size_t byte_count);

}  // namespace corvane::devserver
