#pragma once

#include <string>
#include <string_view>

namespace corvane {

bool is_valid_utf8(std::string_view bytes);

// Paths and tool output cross every boundary as text: each invalid sequence
// becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace corvane
