#pragma once

#include <string>
#include <string_view>

namespace corvane::devserver {

// Lower-case hex digest, the form `sha256sum` prints.
std::string sha256_hex(std::string_view bytes);

}  // namespace corvane::devserver
