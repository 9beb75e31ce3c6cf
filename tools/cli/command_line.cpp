/*
 * Turns a command word and the arguments after it into an Invocation, and holds the texts for
 * help, version and usage errors. command_word looks up the first argument; read_command_arguments
 * then walks the rest once, left to right, filling in fields as it goes. The walk ends early at a
 * help or version option or at the first problem, so whichever comes first decides. Nothing here
 * prints or exits: the action field tells the caller what to do.
 */
#include "command_line.h"

#include <array>
#include <utility>

#include "config/build_config.h"

namespace corvane::cli {
namespace {

struct NamedCommand {
    std::string_view word;
    CommandWord command;
};

// A word has to be listed here to count as a command: main hands over to the window for a first
// argument that command_word doesn't find.
constexpr std::array kCommands{
    NamedCommand{"upload", CommandWord::Upload}, NamedCommand{"sign-in", CommandWord::SignIn},
    NamedCommand{"sign-out", CommandWord::SignOut}, NamedCommand{"graphs", CommandWord::Graphs},
    NamedCommand{"status", CommandWord::Status},
};

// The other fields keep their defaults; on Refuse, main reads only the problem.
Invocation refuse(std::string problem) {
    Invocation refused;
    refused.action = Invocation::Action::Refuse;
    refused.problem = std::move(problem);
    return refused;
}

// An option's value, given as "--name=VALUE" or as the next argument.
struct ValueReader {
    std::span<const std::string_view> arguments;
    // Refers to the loop's own index, so that taking the next argument as a value also makes the
    // loop step over it.
    std::size_t& index;

    std::optional<std::string> value_of(std::string_view argument, std::string_view name) const {
        // The size check keeps argument[name.size()] in range when the argument is the bare name.
        // "--graph=" gives an empty string, not none.
        if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
            return std::string(argument.substr(name.size() + 1));
        }
        // Nothing follows the option. Otherwise the next argument is taken whatever it looks like:
        // "--graph --json" makes "--json" the graph.
        if (index + 1 == arguments.size()) return std::nullopt;
        return std::string(arguments[++index]);
    }
};

// Accepts "--graph" and "--graph=Research" but not "--graphs", where the character after the name
// is not '='.
bool names_option(std::string_view argument, std::string_view name) {
    return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                                argument[name.size()] == '=');
}

}  // namespace

std::optional<CommandWord> command_word(std::string_view argument) {
    for (const NamedCommand& named : kCommands) {
        if (named.word == argument) return named.command;
    }
    return std::nullopt;
}

Invocation read_command_arguments(CommandWord command, std::span<const std::string_view> arguments) {
    Invocation invocation;
    invocation.command = command;
    bool options_ended = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        const ValueReader reader{arguments, index};
        // A lone "-" counts as a plain argument, as does whatever follows "--": "upload --
        // -notes.txt" sends a file named "-notes.txt".
        if (options_ended || !argument.starts_with('-') || argument == "-") {
            if (command != CommandWord::Upload) {
                return refuse("'" + std::string(argument) + "' is not an argument of this command");
            }
            invocation.upload.paths.emplace_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returns before the check for missing paths below, so "upload --help" needs no path.
            invocation.action = Invocation::Action::ShowHelp;
            return invocation;
        } else if (argument == "--version") {
            invocation.action = Invocation::Action::ShowVersion;
            return invocation;
        } else if (names_option(argument, "--security-tool")) {
            invocation.security_tool = reader.value_of(argument, "--security-tool");
            if (!invocation.security_tool) return refuse("option '--security-tool' needs a path");
        } else if (command == CommandWord::Upload && names_option(argument, "--graph")) {
            invocation.upload.graph = reader.value_of(argument, "--graph");
            // Catches both a missing value and an empty one, as in "--graph=".
            if (!invocation.upload.graph || invocation.upload.graph->empty()) {
                return refuse("option '--graph' needs a graph's name or id");
            }
        } else if (command == CommandWord::Upload && argument == "--send-anyway") {
            invocation.upload.send_anyway = true;
        } else if (command == CommandWord::Upload && argument == "--json") {
            invocation.upload.json = true;
        } else if (command == CommandWord::SignIn && names_option(argument, "--email")) {
            invocation.email = reader.value_of(argument, "--email");
            if (!invocation.email || invocation.email->empty()) return refuse("option '--email' needs an address");
        } else {
            // Options of another command end up here too, as the branches above test the command
            // first: "status --json" is refused.
            return refuse("unknown option '" + std::string(argument) + "'");
        }
    }
    // Checked only after the loop, since paths may stand before, between or after the options.
    if (command == CommandWord::Upload && invocation.upload.paths.empty()) {
        return refuse("upload needs at least one file, folder or ZIP archive");
    }
    return invocation;
}

std::string version_text() { return std::string(config::kProductName) + " " + config::kVersion + "\n"; }

// Written by hand, so a change to kCommands, to the options read above or to the numbers in
// exit_status.h has to be carried over here.
std::string help_text() {
    return "Usage: corvane COMMAND [OPTION]...\n"
           "Send files to your Corvane graphs from a terminal, a script or a server.\n"
           "\n"
           "Commands:\n"
           "  upload [--graph NAME|ID] [--send-anyway] [--json] PATH...\n"
           "      Send files, folders (with what they hold) and ZIP archives (unpacked) into\n"
           "      the graph named, else the graph in use, one at a time with retries.\n"
           "      Files this account already sent there from this machine are skipped\n"
           "      unless --send-anyway, so running it again sends only what is missing.\n"
           "      On a terminal a progress line is redrawn in place; otherwise one line\n"
           "      per finished file. --json writes one JSON object per event instead.\n"
           "  sign-in [--email ADDRESS]\n"
           "      Sign in. The password is asked without echo on a terminal, else read\n"
           "      from the first line of standard input.\n"
           "  sign-out\n"
           "      Sign out and forget the kept sign-in.\n"
           "  graphs\n"
           "      List your graphs; ★ marks the default.\n"
           "  status\n"
           "      Say who is signed in.\n"
           "The commands share the app's sign-in and settings: signing in once in\n"
           "either is enough.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Without a command, corvane opens the window (corvane --help tells its options).\n"
           "\n"
           "Environment:\n"
           "  CORVANE_API_BASE_URL  address of the Corvane backend, instead of the built-in one\n"
           "\n"
           "Exit status: 0 every file sent or already there (or the command done), 1 a file\n"
           "or the command failed, 2 arguments it does not accept or a graph it cannot find,\n"
           "3 not signed in or the session was rejected, 130 interrupted (Ctrl-C).\n";
}

std::string usage_error_text(std::string_view problem) {
    return "corvane: " + std::string(problem) + "\nTry 'corvane COMMAND --help' for the commands and their options.\n";
}

}  // namespace corvane::cli
