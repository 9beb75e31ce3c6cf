#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "zip/central_directory.h"
#include "zip/entry_data.h"
#include "zip/range_reader.h"

struct archive;

namespace corvane::zip {

// Decodes one entry with libarchive's ZIP decoders. libarchive is shown a
// one-entry archive made of a local header written from the central
// directory record and the entry's compressed bytes: its own walk over an
// archive neither keeps the directory's order nor the stored names as they
// are, so it is used for decoding only.
class LibarchiveEntryData final : public EntryData {
public:
    // The error text is libarchive's description, shown to the user.
    static std::expected<std::unique_ptr<LibarchiveEntryData>, std::string> open(const ArchiveFile& file,
                                                                                 const EntryRecord& record,
                                                                                 std::uint64_t data_offset);
    ~LibarchiveEntryData() override;

    std::expected<std::span<const std::byte>, std::error_code> next_chunk() override;

private:
    LibarchiveEntryData(const ArchiveFile& file, const EntryRecord& record, std::uint64_t data_offset);

    static ssize_t read_callback(archive* reader, void* self, const void** buffer);

    std::vector<std::byte> local_header_;
    bool header_sent_ = false;
    RangeReader data_;
    std::error_code read_error_;
    std::uint64_t produced_ = 0;
    archive* reader_ = nullptr;
};

}  // namespace corvane::zip
