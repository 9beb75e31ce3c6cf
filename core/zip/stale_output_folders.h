#pragma once

#include <chrono>

namespace corvane::zip {

// How long unpacked copies are kept for the uploads made from them.
inline constexpr std::chrono::hours kUnpackedFolderLifetime{24};

// Removes the unpacking folders of ours that started more than a lifetime
// before `now`: folders named {stem}-{millis}, owned by this user, in this
// user's uploads folder and in the one earlier versions shared, which is also
// narrowed to rwx------ when it is ours. Nothing else there is touched, no
// link is followed, and every failure only leaves a folder where it is.
void remove_stale_output_folders(std::chrono::system_clock::time_point now);

}  // namespace corvane::zip
