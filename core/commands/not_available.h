#pragma once

#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace corvane::commands {

// The answer of a command whose feature is not part of this build yet.
inline AppError not_available_yet(std::string_view command) {
    return AppError::internal(std::string(command) + " is not available yet.");
}

}  // namespace corvane::commands
