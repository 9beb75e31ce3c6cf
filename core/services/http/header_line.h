#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A request header line "Name: value" for a value that came from outside
// (a server's answer, the user's choice). Nothing when the value holds a
// control character: a CR or LF would end the line and smuggle in a header of
// the sender's making, and no token or id of ours holds any. Nothing either
// for a value of only blanks, which curl would silently leave out. An empty
// value is still sent, in the form curl keeps ("Name;"), since empty is a value.
std::optional<std::string> header_line(std::string_view name, std::string_view value);

// "Authorization: Bearer <token>", under the same rule.
std::optional<std::string> bearer_header(std::string_view access_token);

}  // namespace corvane
