#pragma once

#include <filesystem>
#include <optional>

#include "log/file_logging.h"

namespace corvane {

// The user's home folder: HOME when it is set and not empty, else this
// user's entry in the password database, as a session started without HOME
// (`env -i`, some service managers) still belongs to a user with a home.
// None when neither names one.
std::optional<std::filesystem::path> home_directory(const log::EnvironmentLookup& environment);

// Where the app keeps what would go in the home folder when the user has
// none: `Corvane-<uid>` in the temporary directory, a name of this user's
// own in a folder every local user can write to. Whoever makes it makes it
// private and checks that it is ours and not a link (as
// open_or_create_private_folder_at does).
std::filesystem::path homeless_app_directory();

}  // namespace corvane
