#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "json/json.h"

namespace corvane {

// Exactly one JSON value, optionally surrounded by white space, in which no
// object names a key twice; nothing for anything else. Backend answers are
// read this way so that an ambiguous body is refused rather than guessed at.
std::optional<Json> parse_strict_json(std::string_view text);

// A whole number from 0 to 2^64-1 written without fraction or exponent;
// nothing for any other value.
std::optional<std::uint64_t> as_unsigned_integer(const Json& value);

}  // namespace corvane
