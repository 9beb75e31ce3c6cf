#pragma once

#include <optional>
#include <string>

namespace corvane::testing {

// A fresh folder that also serves as the temporary directory (TMPDIR) while
// it lives, so unpacked archives land where a test can look at them.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::optional<std::string> previous_tmpdir_;
};

}  // namespace corvane::testing
