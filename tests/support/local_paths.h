#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "files/local_path.h"

namespace corvane {

inline void PrintTo(const LocalPath& path, std::ostream* out) { *out << '"' << path.text() << '"'; }

namespace testing {

// A path the test made itself, taken in the way the core takes every path
// from outside; one the core refuses stops the test with an exception.
inline LocalPath local_path(const std::string& text) { return LocalPath::from_outside(text).value(); }

inline std::optional<std::string> text_of(const std::optional<LocalPath>& path) {
    if (!path) return std::nullopt;
    return path->text();
}

}  // namespace testing
}  // namespace corvane
