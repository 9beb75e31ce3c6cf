#pragma once

#include <cstdint>

namespace corvane::zip {

// The four bytes that open each kind of record of a ZIP archive.
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kDirectoryRecordSignature = 0x02014b50;
inline constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndOfDirectorySignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

}  // namespace corvane::zip
