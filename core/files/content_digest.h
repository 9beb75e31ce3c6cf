#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// What tells one file's content from another's: its SHA-256 (lower-case hex)
// and its size.
struct ContentDigest {
    std::string sha256;
    std::uint64_t size = 0;

    bool operator==(const ContentDigest&) const = default;
};

// None only when the crypto library cannot compute SHA-256 at all (a
// configuration that forbids it): the caller then goes on without.
std::optional<ContentDigest> digest_of(std::string_view bytes);

}  // namespace corvane
