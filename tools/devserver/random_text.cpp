#include "random_text.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace corvane::devserver {

std::string random_hex(std::size_t byte_count) {
    std::vector<unsigned char> bytes(byte_count);
    // Without randomness the server would hand out predictable tokens; stopping is the only sound answer.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::abort();
    std::string text;
    text.reserve(byte_count * 2);
    for (const unsigned char byte : bytes) text += fmt::format("{:02x}", byte);
    return text;
}

}  // namespace corvane::devserver
