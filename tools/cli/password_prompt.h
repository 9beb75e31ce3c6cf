#pragma once

#include <optional>
#include <string>

namespace corvane::cli {

// A line the user types at the terminal: `prompt` on standard error, the
// answer read from standard input. None at the end of input.
std::optional<std::string> ask_line(const std::string& prompt);

// The password: asked at the terminal without echo when standard input is
// one, else the first line of standard input (a password never comes as an
// argument, where every user of the machine could read it). None at the end
// of input.
std::optional<std::string> read_password();

}  // namespace corvane::cli
