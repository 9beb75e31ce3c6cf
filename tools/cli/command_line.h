#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

enum class CommandWord { Upload, SignIn, SignOut, Graphs, Status };

// The command word `argument` is, if it is one.
std::optional<CommandWord> command_word(std::string_view argument);

struct UploadOptions {
    std::optional<std::string> graph = std::nullopt;  // a name or an id; none: the graph in use
    bool send_anyway = false;
    bool json = false;
    std::vector<std::string> paths = {};
};

// What the arguments after a command word ask for.
struct Invocation {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };

    Action action = Action::Run;
    CommandWord command = CommandWord::Status;
    UploadOptions upload;
    std::optional<std::string> email;  // sign-in
    // The keychain through a macOS-style `security` tool at this path instead
    // of the desktop's Secret Service, as corvane-headless offers it.
    std::optional<std::string> security_tool;
    std::string problem;  // why it was refused
};

Invocation read_command_arguments(CommandWord command, std::span<const std::string_view> arguments);

std::string help_text();
std::string version_text();
std::string usage_error_text(std::string_view problem);

}  // namespace corvane::cli
