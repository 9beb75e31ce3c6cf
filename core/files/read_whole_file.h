#pragma once

#include <string>

#include "errors/app_error.h"

namespace corvane {

// The file's bytes as they are on disk at the moment of reading. Failures are
// the input/output conversion (a File error with an empty path).
Result<std::string> read_whole_file(const std::string& path);

}  // namespace corvane
