#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "files/local_path.h"

namespace corvane::zip {

struct ExtractLimits {
    // Far above any archive a person uploads from (files are at most 50 MB
    // each), yet it stops a small archive from filling the disk.
    std::uint64_t max_total_bytes = std::uint64_t{8} << 30;
};

// Unpacks the archive into a new folder under the temporary directory and
// returns the written files' paths in central-directory order. Folders,
// names that would leave the folder and desktop support files are skipped.
Result<std::vector<std::string>> extract_zip(const LocalPath& archive, const ExtractLimits& limits = {});

// The names below the unpacking folder that extract_zip would write, in the
// same order, read from the archive's directory without unpacking anything.
Result<std::vector<std::string>> unpacked_entry_names(const LocalPath& archive);

}  // namespace corvane::zip
