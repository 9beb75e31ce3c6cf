/*
 * Points TMPDIR, which the whole process shares, at a newly made folder for the object's lifetime,
 * then puts the earlier value back, or unsets it, and deletes the folder.
 */
#include "scratch_directory.h"

#include <cstdlib>
#include <filesystem>

namespace corvane::testing {

ScratchDirectory::ScratchDirectory() {
    if (const char* tmpdir = std::getenv("TMPDIR")) previous_tmpdir_ = tmpdir;
    // mkdtemp overwrites the X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("TMPDIR", path_.c_str(), 1);
}

ScratchDirectory::~ScratchDirectory() {
    if (previous_tmpdir_) {
        ::setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    // With an error code, remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvane::testing
