#pragma once

#include <expected>
#include <memory>
#include <string>

#include "zip/archive_file.h"
#include "zip/central_directory.h"
#include "zip/entry_data.h"

namespace corvane::zip {

// Opens one entry for reading with the decoder its method needs, checked
// against the size and CRC-32 the directory declares. The error text says why
// the entry cannot be read (encrypted, unsupported method, bad local header).
std::expected<std::unique_ptr<EntryData>, std::string> open_entry(const ArchiveFile& file, const EntryRecord& record);

}  // namespace corvane::zip
