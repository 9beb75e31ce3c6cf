#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The address as it is sent to sign in: blanks (Unicode White_Space) at both
// ends removed, then lower-cased with the full, locale-independent Unicode
// mapping. `typed` must be valid UTF-8.
std::string normalise_email(std::string_view typed);

// The part of an address that may be logged: the text after the first "@", up
// to the next "@" or the end; "unknown" without any "@".
std::string_view email_domain(std::string_view email);

}  // namespace corvane
