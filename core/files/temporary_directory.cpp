/*
 * Asks the environment at each call; an empty TMPDIR counts as unset.
 */
#include "files/temporary_directory.h"

#include <cstdlib>

namespace corvane {

std::filesystem::path temporary_directory() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
    return "/tmp";
}

}  // namespace corvane
