#pragma once

#include <filesystem>

namespace corvane {

// The system's temporary directory: TMPDIR when it is set, else /tmp. Unlike
// the standard library's, it need not exist yet; whoever puts something there
// makes the folders it needs, so a TMPDIR that names a missing folder is not
// mistaken for a missing file.
std::filesystem::path temporary_directory();

}  // namespace corvane
