/*
 * Hashes the whole input in one OpenSSL call and writes each digest byte as two hex digits, so 32
 * bytes become 64 characters.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <fmt/format.h>

namespace corvane::devserver {

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    for (unsigned int index = 0; index < length; ++index) text += fmt::format("{:02x}", digest[index]);
    return text;
}

}  // namespace corvane::devserver
