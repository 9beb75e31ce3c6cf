#pragma once

#include <string>

namespace corvane {

// One file of a ZIP archive the user gave: enough to unpack it again.
struct ArchiveEntry {
    std::string archive_path;
    std::string entry_name;  // as it sits below the unpacking folder

    bool operator==(const ArchiveEntry&) const = default;
};

}  // namespace corvane
