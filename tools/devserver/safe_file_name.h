#pragma once

#include <string>
#include <string_view>

namespace corvane::devserver {

// A name to store a received file under, inside one folder: whatever the
// client sent, the result is a single path component that is not "." or
// "..", holds no control characters and fits the file system's limit.
std::string safe_file_name(std::string_view received_name);

}  // namespace corvane::devserver
