#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zip/archive_file.h"

namespace corvane::zip {

// One central-directory record, with ZIP64 sizes and offset already applied.
struct EntryRecord {
    std::string stored_name;  // bytes as stored; their encoding depends on the flags
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;

    // Bit 0 is traditional or AES encryption, bit 6 strong encryption.
    bool encrypted() const { return (flags & 0x0041) != 0; }
    // The language-encoding flag: the name is UTF-8 rather than code page 437.
    bool utf8_name() const { return (flags & 0x0800) != 0; }
};

// Every record of the central directory in its stored order. The error text
// says what is wrong with the archive and is shown to the user.
std::expected<std::vector<EntryRecord>, std::string> read_central_directory(const ArchiveFile& file);

}  // namespace corvane::zip
