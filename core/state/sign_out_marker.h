#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// A sign-out whose saved login could not be removed (a locked keyring whose
// unlock was declined) is remembered here, beside the log, so that the next
// start neither signs the user back in from those entries nor forgets to
// remove them once the keyring opens. It holds nothing but its own presence.
inline constexpr std::string_view kSignOutMarkerFileName = "signed-out";

// True when the marker was written (rw-------) or was there already.
bool mark_sign_out_unfinished(const std::filesystem::path& directory);
bool sign_out_unfinished(const std::filesystem::path& directory);
void clear_unfinished_sign_out(const std::filesystem::path& directory);

}  // namespace corvane
