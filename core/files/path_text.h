#pragma once

#include <string>
#include <string_view>

namespace corvane {

// `folder` and a name in it, one "/" between.
inline std::string joined_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

// Whether `path` is `folder` or names something inside it, judged by the text.
inline bool is_at_or_under(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

// The folder holding what an absolute `path` names; empty for "/" itself.
inline std::string parent_folder(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    if (path == "/" || path.empty()) return {};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

}  // namespace corvane
