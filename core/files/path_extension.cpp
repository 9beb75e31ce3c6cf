#include "files/path_extension.h"

#include "text/utf8.h"

namespace corvane {
namespace {

// The last component the way the file system reads the path: repeated and
// trailing separators and interior "." components say nothing, while a
// leading "." or a final ".." mean the path names no file.
std::optional<std::string_view> last_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && (component != "." || start == 0)) last = component;
        start = end + 1;
    }
    if (!last || *last == "." || *last == "..") return std::nullopt;
    return last;
}

// Where the extension's full stop is, if the component has an extension.
std::optional<std::size_t> extension_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return dot;
}

}  // namespace

std::string path_extension(std::string_view path) {
    const auto name = last_component(path);
    if (!name) return {};
    const auto dot = extension_dot(*name);
    if (!dot) return {};
    const std::string_view extension = name->substr(*dot + 1);
    if (!is_valid_utf8(extension)) return {};
    return std::string(extension);
}

std::optional<std::string_view> path_stem(std::string_view path) {
    const auto name = last_component(path);
    if (!name) return std::nullopt;
    return name->substr(0, extension_dot(*name).value_or(name->size()));
}

}  // namespace corvane
