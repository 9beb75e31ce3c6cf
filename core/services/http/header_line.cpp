#include "services/http/header_line.h"

#include <algorithm>

namespace corvane {
namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// curl leaves out a header whose value is nothing but blanks, so the request
// would go as if the header had never been given (a file to the default graph
// instead of the one chosen). Tabs and the like are control characters, so a
// space is the one blank left to look for.
bool is_only_blanks(std::string_view value) {
    return !value.empty() && value.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> header_line(std::string_view name, std::string_view value) {
    if (std::ranges::any_of(value, [](char c) { return is_control(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    if (is_only_blanks(value)) return std::nullopt;
    if (value.empty()) return std::string(name) + ";";
    return std::string(name) + ": " + std::string(value);
}

std::optional<std::string> bearer_header(std::string_view access_token) {
    return header_line("Authorization", "Bearer " + std::string(access_token));
}

}  // namespace corvane
