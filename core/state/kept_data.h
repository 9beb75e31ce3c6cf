#pragma once

#include <filesystem>

#include "errors/app_error.h"

namespace corvane {

// Everything the app keeps on disk for the signed-in account, beside the log:
// the files left to send and the record of files sent. A new kind of kept
// data joins both functions, so that a sign-out cannot leave it behind.
// The settings (state/settings_store.h) are not among them: they are the
// account's preferences, kept by account id in the config folder, and are
// there again when it signs back in.

// Forgets all of it, whoever it belonged to. Every part is tried; the first
// failure is the answer.
Result<void> forget_kept_data(const std::filesystem::path& directory);

// Removes what writes killed midway left behind (see
// remove_abandoned_replacements). Called at start-up.
void remove_abandoned_saves(const std::filesystem::path& directory, std::filesystem::file_time_type now);

}  // namespace corvane
