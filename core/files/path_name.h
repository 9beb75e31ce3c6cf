#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// The last component of a path the way the file system reads it: repeated and
// trailing separators and interior "." components are skipped. Nothing when the
// path names no file: empty, "/", ".", or ending in "..".
std::optional<std::string_view> last_path_component(std::string_view path);

}  // namespace corvane
