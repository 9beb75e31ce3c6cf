#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

bool is_valid_utf8(std::string_view bytes);

// Paths and tool output cross every boundary as text: each invalid sequence
// becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The first `count` characters (code points, not bytes) of valid UTF-8 text.
std::string_view first_characters(std::string_view valid_utf8, std::size_t count);

}  // namespace corvane
