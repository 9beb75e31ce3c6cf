/*
 * Hashes a run of bytes with SHA-256 and pairs the hex text with the byte count, keeping nothing
 * between calls.
 */
#include "files/content_digest.h"

#include <openssl/evp.h>

#include <array>

namespace corvane {

std::optional<ContentDigest> digest_of(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &length, EVP_sha256(), nullptr) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: a byte of 0x3c adds "3", then "c".
        hex += kHex[hash[i] >> 4];
        hex += kHex[hash[i] & 0xf];
    }
    return ContentDigest{std::move(hex), bytes.size()};
}

}  // namespace corvane
