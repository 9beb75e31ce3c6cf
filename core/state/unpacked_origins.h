#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/shared_state.h"

namespace corvane {

// The entry's name of a file that extract_zip wrote: its path below the
// unpacking's own folder below zip::unpacked_files_root(). Nothing
// for a path outside those folders.
std::optional<std::string> entry_name_of_unpacked(std::string_view unpacked_path);

// Notes the archive that each of `unpacked_paths` came from, for the list of
// files kept across a restart. A poisoned lock only loses the notes.
void remember_unpacked_origins(SharedState& state, std::string_view archive_path,
                               const std::vector<std::string>& unpacked_paths);

}  // namespace corvane
