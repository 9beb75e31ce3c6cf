#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// One entry of an archive built in a test. Everything a hostile or unusual
// archive can lie about is settable.
struct ZipEntrySpec {
    std::string name{};  // stored bytes, in whatever encoding the flags claim
    std::string data{};  // uncompressed contents
    std::uint16_t method = 0;  // 0 stored, 8 deflate, 93 Zstandard; others are written as given
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc32{};  // instead of the real CRC-32
    std::optional<std::uint64_t> declared_size{};  // instead of data.size()
    std::uint32_t external_attributes = 0;
};

struct ZipLayout {
    std::vector<std::size_t> directory_order{};  // of the directory records; file order when empty
    bool zip64 = false;  // sizes and offsets in ZIP64 fields and a ZIP64 end record
};

// A ZIP archive holding `entries`, their local headers in the given order.
std::string build_zip(const std::vector<ZipEntrySpec>& entries, ZipLayout layout = {});

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

}  // namespace corvane::testing
