#include "password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "interrupt_watch.h"

namespace corvane::cli {
namespace {

std::optional<std::string> read_line() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> ask_line(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    return read_line();
}

std::optional<std::string> read_password() {
    termios settings{};
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &settings) != 0) return read_line();

    InterruptWatch::restore_terminal_on_interrupt(STDIN_FILENO, settings);
    termios silent = settings;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // Echo goes off before the prompt shows: what is typed once it shows is
    // never echoed, and what was typed before it is dropped.
    (void)::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::optional<std::string> password = read_line();
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    InterruptWatch::forget_terminal();
    return password;
}

}  // namespace corvane::cli
