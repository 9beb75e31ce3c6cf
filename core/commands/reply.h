#pragma once

#include <string>
#include <variant>

#include "errors/app_error.h"
#include "json/json.h"

namespace corvane {

// The shell's own rejection of a call (unknown command, missing or mistyped
// argument): plain text, never an AppError object.
struct Rejection {
    std::string text;
    bool operator==(const Rejection&) const = default;
};

// How one command call ends: its result, its error, or the shell's rejection.
using Reply = std::variant<Json, AppError, Rejection>;

}  // namespace corvane
