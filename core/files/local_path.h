#pragma once

#include <string>

#include "errors/app_error.h"

namespace corvane {

// A path to a local file as it came from outside the core: the page, the
// headless input, a file handed over by the desktop. It is checked once, where
// it enters, and everything that touches the disk takes this type, so no code
// below can be handed a text that names another file than the one it reads.
class LocalPath {
public:
    // Refuses what no local file can be named, with the error a missing file
    // gets: an empty text, and one holding a NUL, which every file-system call
    // would cut short (so "/x/secret.txt\0.pdf" would be judged as a PDF and
    // read as secret.txt).
    static Result<LocalPath> from_outside(std::string text);

    const std::string& text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }

    bool operator==(const LocalPath&) const = default;

private:
    explicit LocalPath(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace corvane
