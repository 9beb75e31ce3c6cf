#pragma once

#include <optional>
#include <string_view>

#include "models/auth.h"

namespace corvane {

// Reads a token response strictly: every field present with its exact JSON
// type, `expires_in` written as a whole number within the signed 64-bit range
// (no fraction, no exponent), and no field given twice. Unknown keys are
// ignored. Anything else is no response at all.
std::optional<AuthResponse> decode_auth_response(std::string_view body);

}  // namespace corvane
