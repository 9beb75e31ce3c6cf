/*
 * Walks the path from slash to slash, keeping the latest component that counts.
 */
#include "files/path_name.h"

namespace corvane {

std::optional<std::string_view> last_path_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        // A leading "." is kept, so "." alone ends as nothing, while "a/." still gives "a".
        if (!component.empty() && (component != "." || start == 0)) last = component;
        start = end + 1;
    }
    if (!last || *last == "." || *last == "..") return std::nullopt;
    return last;
}

}  // namespace corvane
