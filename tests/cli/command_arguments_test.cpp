/*
 * Checks the two steps that turn a command line into an Invocation: command_word decides whether a
 * word is a command at all, and read_command_arguments reads what follows it. The first test runs
 * a table of argument lists through the reader and compares the action, then the options where the
 * action is to run. The second gives command_word the accepted words and a set of near misses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "command_line.h"

namespace corvane::cli {
namespace {

using Action = Invocation::Action;

// One row of the table. The upload and email fields are compared only when action is Run, so rows
// that refuse, show help or show the version leave them empty.
struct ArgumentCase {
    std::vector<std::string_view> arguments;  // after the command word
    CommandWord command;
    Action action;
    UploadOptions upload;
    std::optional<std::string> email;
};

TEST(CommandArguments, ReadsEachCommandsOptionsAndRefusesTheRest) {
    // The value of --graph is the next argument or what follows the equals sign; with neither, the
    // row expects a refusal. --help wins even when it comes after a file name.
    const ArgumentCase cases[] = {
        {{"a.pdf", "docs"}, CommandWord::Upload, Action::Run, {.paths = {"a.pdf", "docs"}}, {}},
        {{"--graph", "Research", "--send-anyway", "--json", "a.pdf"},
         CommandWord::Upload, Action::Run,
         {.graph = "Research", .send_anyway = true, .json = true, .paths = {"a.pdf"}}, {}},
        {{"--graph=graph-inbox", "a.pdf"}, CommandWord::Upload, Action::Run,
         {.graph = "graph-inbox", .paths = {"a.pdf"}}, {}},
        // After "--" even a name that looks like an option is a file.
        {{"--", "--json", "-"}, CommandWord::Upload, Action::Run, {.paths = {"--json", "-"}}, {}},
        {{}, CommandWord::Upload, Action::Refuse, {}, {}},
        {{"--graph"}, CommandWord::Upload, Action::Refuse, {}, {}},
        {{"--graph=", "a.pdf"}, CommandWord::Upload, Action::Refuse, {}, {}},
        {{"--colour", "a.pdf"}, CommandWord::Upload, Action::Refuse, {}, {}},
        {{"a.pdf", "--help"}, CommandWord::Upload, Action::ShowHelp, {}, {}},
        {{"--version"}, CommandWord::Status, Action::ShowVersion, {}, {}},
        {{"--email", "ada@example.com"}, CommandWord::SignIn, Action::Run, {}, "ada@example.com"},
        {{"--email=ada@example.com"}, CommandWord::SignIn, Action::Run, {}, "ada@example.com"},
        // A password never comes as an argument.
        {{"--email", "ada@example.com", "secret"}, CommandWord::SignIn, Action::Refuse, {}, {}},
        {{"--password", "secret"}, CommandWord::SignIn, Action::Refuse, {}, {}},
        {{"--json"}, CommandWord::Graphs, Action::Refuse, {}, {}},
        {{"everyone"}, CommandWord::SignOut, Action::Refuse, {}, {}},
    };
    for (const ArgumentCase& c : cases) {
        std::string trace;
        // The joined arguments tell which row failed.
        for (std::string_view argument : c.arguments) trace += std::string(argument) + " ";
        SCOPED_TRACE(trace);
        const Invocation read = read_command_arguments(c.command, c.arguments);
        EXPECT_EQ(read.action, c.action) << read.problem;
        if (c.action != Action::Run) continue;
        EXPECT_EQ(read.upload.graph, c.upload.graph);
        EXPECT_EQ(read.upload.send_anyway, c.upload.send_anyway);
        EXPECT_EQ(read.upload.json, c.upload.json);
        EXPECT_EQ(read.upload.paths, c.upload.paths);
        EXPECT_EQ(read.email, c.email);
    }
}

TEST(CommandArguments, OnlyTheFiveCommandWordsAreCommands) {
    for (const char* word : {"upload", "sign-in", "sign-out", "graphs", "status"}) {
        EXPECT_TRUE(command_word(word)) << word;
    }
    // Anything else is for the window: a file, a URL, an option.
    for (const char* other : {"report.pdf", "Upload", "./upload", "file:///upload", "--help", "--hidden", ""}) {
        EXPECT_FALSE(command_word(other)) << other;
    }
}

}  // namespace
}  // namespace corvane::cli
