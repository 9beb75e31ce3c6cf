/*
 * Cuts the last path component at one shared place, so that extension and stem agree.
 */
#include "files/path_extension.h"

#include "files/path_name.h"
#include "text/utf8.h"

namespace corvane {
namespace {

// Where the extension's full stop is, if the component has an extension.
std::optional<std::size_t> extension_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A leading full stop is no cut only when it is also the last: ".a.txt" still has "txt".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return dot;
}

}  // namespace

std::string path_extension(std::string_view path) {
    const auto name = last_path_component(path);
    if (!name) return {};
    const auto dot = extension_dot(*name);
    if (!dot) return {};
    // For "report." the stop is at 6 and substr(7) is empty, not out of range.
    const std::string_view extension = name->substr(*dot + 1);
    if (!is_valid_utf8(extension)) return {};
    return std::string(extension);
}

std::optional<std::string_view> path_stem(std::string_view path) {
    const auto name = last_path_component(path);
    if (!name) return std::nullopt;
    // A view into `path`, whose text must outlive it.
    return name->substr(0, extension_dot(*name).value_or(name->size()));
}

}  // namespace corvane
