#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The text after the last full stop of the path's last component, as written
// (no change of case). Empty when the last component has none, begins with its
// only full stop (.profile), ends in one (report.), is missing (the path ends
// in ".."), or when the extension is not valid UTF-8.
std::string path_extension(std::string_view path);

// The last component without its extension, by the same rule: photos for
// photos.zip, .profile for .profile. Nothing when there is no last component.
std::optional<std::string_view> path_stem(std::string_view path);

}  // namespace corvane
