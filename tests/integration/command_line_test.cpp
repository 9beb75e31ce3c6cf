// The command line (corvane's commands) against corvane-devserver, both real
// processes: through a pipe as a script or a log sees it, and on a
// pseudo-terminal as a person does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "child_process.h"
#include "end_to_end_fixture.h"
#include "terminal_child.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using testing::ChildOutcome;
using testing::expected_file;
using testing::received_files;
using testing::TerminalChild;

// The line end that closes the text adds no empty line, so "a\nb\n" gives two lines. A carriage
// return would stay in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Repeatable content that differs by seed. With seed 1 it begins 1, 132, 12, since 2 * 131 + 1 =
// 263 and 263 % 251 = 12. The pattern repeats only every 251 bytes, so swapped or missing blocks
// of common buffer sizes change it.
std::string bytes_of(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

class CommandLineTest : public testing::EndToEndTest {
protected:
    // Asks the server for its address, so start_server() has to come before anything that runs a
    // command.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home()},
                {"TMPDIR", temporary_folder()},
                {"PATH", "/usr/bin:/bin"},
                {"CORVANE_API_BASE_URL", server->base_url()}};
    }
    // The command word first, then the stand-in keychain, then the test's own.
    std::vector<std::string> with_keychain(std::vector<std::string> arguments) const {
        // Inserts after the first argument, so the list must not be empty. {"upload", "--graph"}
        // becomes upload, --security-tool, the program, --graph, which leaves --graph last and
        // still without a value.
        arguments.insert(arguments.begin() + 1, {"--security-tool", keychain.program()});
        return arguments;
    }
    // Through pipes: standard input is `input`, standard output is no terminal.
    ChildOutcome run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(temporary_folder());
        return testing::run_child(CORVANE_CLI_PATH, with_keychain(arguments), environment(), input);
    }
    // Returns while the command is still running, so that the test can wait for output and type
    // into it.
    std::unique_ptr<TerminalChild> run_on_terminal(const std::vector<std::string>& arguments) {
        return std::make_unique<TerminalChild>(CORVANE_CLI_PATH, with_keychain(arguments), environment());
    }
    // The password is one line of standard input, with no prompt to wait for. A failure here
    // carries the command's own error text.
    void sign_in_from_pipe() {
        const ChildOutcome signed_in = run({"sign-in", "--email", server->email()}, server->password() + "\n");
        ASSERT_EQ(signed_in.exit_code, 0) << signed_in.err;
    }
    // Each file's upload slowed to this many KB a second, set as the user
    // sets it in the app, so that a file is on its way long enough to watch.
    void limit_upload_speed(int kilobytes_per_second) {
        // Needs a signed-in user, so sign_in_from_pipe() comes first. The headless process is
        // finished before the upload command starts, which then finds the setting already saved.
        testing::HeadlessProcess headless = start_headless();
        ASSERT_TRUE(headless.call("check_session")["ok"].is_object());
        ASSERT_TRUE(headless.call("update_settings", {{"changes", {{"uploadLimitKBps", kilobytes_per_second}}}})
                        .contains("ok"));
        EXPECT_EQ(headless.finish(), 0);
    }
};

TEST_F(CommandLineTest, SignInFromAPipeIsSharedByEveryLaterCommandUntilSignOut) {
    start_server();
    const ChildOutcome before = run({"status"});
    // Status 3 stands for not being signed in, whether the command only asks, needs a session or
    // was given a wrong password.
    EXPECT_EQ(before.exit_code, 3);
    // For the status command this is the answer asked for, so it goes to standard output; graphs
    // cannot do its work and complains on standard error.
    EXPECT_EQ(before.out, "Not signed in.\n");
    const ChildOutcome graphs_before = run({"graphs"});
    EXPECT_EQ(graphs_before.exit_code, 3);
    EXPECT_THAT(graphs_before.err, HasSubstr("not signed in"));

    const ChildOutcome wrong = run({"sign-in", "--email", server->email()}, "not-the-password\n");
    EXPECT_EQ(wrong.exit_code, 3) << wrong.out;
    // A refused sign-in must leave nothing in the keychain that a later command could take for a
    // session.
    EXPECT_FALSE(keychain.entry("refresh_token"));

    const ChildOutcome signed_in = run({"sign-in", "--email", server->email()}, server->password() + "\n");
    EXPECT_EQ(signed_in.exit_code, 0) << signed_in.err;
    EXPECT_EQ(signed_in.out, "Signed in as " + server->email() + ".\n");
    EXPECT_THAT(signed_in.out + signed_in.err, Not(HasSubstr(server->password())));

    const ChildOutcome status = run({"status"});
    EXPECT_EQ(status.exit_code, 0);
    EXPECT_EQ(status.out, "Signed in as " + server->email() + ".\n");
    const ChildOutcome graphs = run({"graphs"});
    EXPECT_EQ(graphs.exit_code, 0);
    // The star marks the graph that takes uploads when no --graph is given.
    EXPECT_EQ(graphs.out,
              "★ Personal notes  (graph-personal)\n"
              "  Research  (graph-research)\n"
              "  Inbox  (graph-inbox)\n");

    // The window's own front end finds the same sign-in.
    testing::HeadlessProcess app = start_headless();
    EXPECT_EQ(app.call("check_session")["ok"]["email"], server->email());
    EXPECT_EQ(app.finish(), 0);

    EXPECT_EQ(run({"sign-out"}).exit_code, 0);
    // The sign-out was a process of its own, so this shows that the stored session is gone for the
    // commands after it.
    EXPECT_EQ(run({"status"}).exit_code, 3);
}

TEST_F(CommandLineTest, OnATerminalThePasswordIsAskedWithoutEcho) {
    start_server();
    const auto terminal = run_on_terminal({"sign-in", "--email", server->email()});
    // Typing has to wait for the prompt: the terminal itself would echo characters that arrive
    // before the command has turned echo off.
    ASSERT_TRUE(terminal->wait_for(
        [](const std::string& output) { return output.find("Password: ") != std::string::npos; },
        TerminalChild::Clock::now() + 10s))
        << terminal->output();
    // The terminal shows none of what is typed but the end of the line.
    terminal->type(server->password() + "\n");
    EXPECT_EQ(terminal->finish(TerminalChild::Clock::now() + 10s), 0) << terminal->output();
    // The whole output is compared, so a single echoed character would fail the test. The terminal
    // turns each line end into CR LF.
    EXPECT_EQ(terminal->output(), "Password: \r\nSigned in as " + server->email() + ".\r\n");
}

TEST_F(CommandLineTest, UsageErrorsAndAnUnknownGraphExitWithStatus2) {
    start_server();
    sign_in_from_pipe();
    const std::string notes = write_scratch_file("notes.txt", "notes");

    // A misspelt graph name is not matched to the nearest one. The error lists the graphs there
    // are, so that the user can pick.
    const ChildOutcome unknown_graph = run({"upload", "--graph", "Reserch", notes});
    EXPECT_EQ(unknown_graph.exit_code, 2);
    EXPECT_THAT(unknown_graph.err, AllOf(HasSubstr("no graph is named 'Reserch'"), HasSubstr("Research  (graph-research)"),
                                         HasSubstr("Inbox  (graph-inbox)")));
    // In turn: no file, an option without its value, an argument too many, and an unknown option.
    EXPECT_EQ(run({"upload"}).exit_code, 2);
    EXPECT_EQ(run({"upload", "--graph"}).exit_code, 2);
    EXPECT_EQ(run({"status", "extra"}).exit_code, 2);
    EXPECT_EQ(run({"upload", "--colour", notes}).exit_code, 2);
    // The file itself was fine in two of these calls, so nothing received means that the arguments
    // are settled before any sending.
    EXPECT_THAT(received_files(server->received_uploads()), IsEmpty());
}

TEST_F(CommandLineTest, AFolderWithAnArchiveSendsWhatItCanAndARerunSendsNothing) {
    start_server();
    sign_in_from_pipe();
    const std::filesystem::path folder = scratch / "batch";
    std::filesystem::create_directories(folder);
    const std::string notes = bytes_of(40'000, 1);
    const std::string report = bytes_of(70'000, 2);
    const std::string table = "name,size\r\nä,1\n";
    std::ofstream(folder / "notes.txt", std::ios::binary) << notes;
    // Method 8 is deflate and 0 is stored, so both ways of keeping a file in an archive are
    // unpacked. The folder inside the archive does not show in the name that is sent.
    std::ofstream(folder / "bundle.zip", std::ios::binary)
        << testing::build_zip({{.name = "papers/report.pdf", .data = report, .method = 8},
                               {.name = "table.csv", .data = table, .method = 0}});
    // Left out because of its type, which is counted in the first line of output but is not a
    // failure.
    std::ofstream(folder / "setup.exe", std::ios::binary) << "MZ";
    // Larger than any upload may be; sparse, so it costs no disk.
    std::ofstream(folder / "scan.tiff", std::ios::binary).close();
    std::filesystem::resize_file(folder / "scan.tiff", 60 * 1024 * 1024);

    // The graph is called Research; its name is found whatever the capitals.
    const ChildOutcome first = run({"upload", "--graph", "research", folder.string()});
    // Status 1 because one file failed, even though the other three were sent.
    EXPECT_EQ(first.exit_code, 1) << first.err;
    const std::vector<std::string> lines = lines_of(first.out);
    // One line for what was left out, four for the files and one for the summary.
    ASSERT_EQ(lines.size(), 6u) << first.out;
    EXPECT_EQ(lines.front(), "1 unsupported file left out");
    // The files may finish in any order, so only the first and last lines have a fixed place.
    EXPECT_THAT(std::vector(lines.begin() + 1, lines.end() - 1),
                UnorderedElementsAre("✓ notes.txt", "✓ report.pdf", "✓ table.csv",
                                     "✗ scan.tiff: This file is too large (60 MB). Maximum size is 50 MB."));
    EXPECT_EQ(lines.back(), "3 uploaded, 1 failed");
    // Output to a pipe has no progress line, so there is nothing to redraw and no control
    // characters get into a log.
    EXPECT_THAT(first.out, AllOf(Not(HasSubstr("\r")), Not(HasSubstr("\x1b["))));
    const auto sent = UnorderedElementsAre(expected_file("graph-research", "notes.txt", notes),
                                           expected_file("graph-research", "report.pdf", report),
                                           expected_file("graph-research", "table.csv", table));
    EXPECT_THAT(received_files(server->received_uploads()), sent);

    // With the oversized file gone nothing is left to fail, so the second run can end with status
    // 0.
    std::filesystem::remove(folder / "scan.tiff");
    const ChildOutcome again = run({"upload", "--graph", "Research", folder.string()});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    const std::vector<std::string> again_lines = lines_of(again.out);
    ASSERT_EQ(again_lines.size(), 5u) << again.out;
    EXPECT_EQ(again_lines.front(), "1 unsupported file left out");
    EXPECT_THAT(std::vector(again_lines.begin() + 1, again_lines.end() - 1),
                UnorderedElementsAre("= notes.txt already in Research", "= report.pdf already in Research",
                                     "= table.csv already in Research"));
    EXPECT_EQ(again_lines.back(), "3 files already in Research");
    // The same three files as after the first run: a file sent twice would be listed twice and no
    // longer match.
    EXPECT_THAT(received_files(server->received_uploads()), sent);
}

TEST_F(CommandLineTest, JsonGivesOneObjectPerEventAndASummaryLast) {
    start_server();
    sign_in_from_pipe();
    const std::string report = bytes_of(30'000, 3);
    const std::string path = write_scratch_file("report.pdf", report);

    const ChildOutcome sent = run({"upload", "--json", path});
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
    std::vector<Json> events;
    for (const std::string& line : lines_of(sent.out)) events.push_back(Json::parse(line));
    // Sending, uploaded and summary are certain; how many progress events come between them
    // depends on timing.
    ASSERT_GE(events.size(), 3u) << sent.out;
    EXPECT_EQ(events.front(), (Json{{"event", "sending"}, {"path", path}, {"name", "report.pdf"}, {"position", 1},
                                    {"total", 1}}));
    const Json& uploaded = events[events.size() - 2];
    EXPECT_EQ(uploaded["event"], "uploaded");
    // The result passes on the file id that the backend gave, not one made up by the command.
    EXPECT_EQ(uploaded["result"]["file_id"], server->received_uploads()[0]["file_id"]);
    // Covers what lies between the first event and the last two. With five events it checks
    // indexes 1 and 2, with three it checks none; adding to i avoids subtracting from an unsigned
    // size.
    for (std::size_t i = 1; i + 2 < events.size(); ++i) EXPECT_EQ(events[i]["event"], "progress") << events[i];
    EXPECT_EQ(events.back(), (Json{{"event", "summary"}, {"graphId", "graph-personal"}, {"graphName", "Personal notes"},
                                   {"uploaded", 1}, {"alreadySent", 0}, {"failed", 0}, {"cancelled", 0},
                                   {"text", "1 file uploaded to Personal notes"}, {"exitStatus", 0}}));
}

TEST_F(CommandLineTest, OnATerminalOneProgressLineIsRedrawnInPlace) {
    start_server();
    sign_in_from_pipe();
    // 2,000,000 bytes at this speed take about two seconds, long enough for several redraws and
    // for the speed to appear.
    limit_upload_speed(1000);
    const std::string path = write_scratch_file("video.mp4", bytes_of(2'000'000, 4));

    const auto terminal = run_on_terminal({"upload", path});
    EXPECT_EQ(terminal->finish(TerminalChild::Clock::now() + 30s), 0) << terminal->output();
    // Kept in a variable because the regex iterators below point into the text and it has to
    // outlive them.
    const std::string output = terminal->output();
    // Redrawn: back to the start of the line and erased, then the new state.
    const std::regex redraw(R"(\r\x1b\[Kvideo\.mp4 \[[#-]{20}\] +([0-9]+)% [0-9.]+ [kKMB]+ of 2\.0 MB)");
    std::vector<int> percentages;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), redraw); it != std::sregex_iterator(); ++it) {
        percentages.push_back(std::stoi((*it)[1]));
    }
    // Each match is one redraw. Neighbours may show the same percentage, which is_sorted allows,
    // but none may fall back.
    EXPECT_GE(percentages.size(), 5u) << output;
    EXPECT_TRUE(std::ranges::is_sorted(percentages)) << output;
    EXPECT_EQ(percentages.back(), 100);
    EXPECT_THAT(output, HasSubstr("/s"));  // the speed, after a second
    EXPECT_THAT(output, HasSubstr("\r\x1b[K✓ video.mp4\r\n1 file uploaded to Personal notes\r\n"));
}

TEST_F(CommandLineTest, CtrlCMidFileAbortsItPrintsTheSummaryAndExits130) {
    start_server();
    sign_in_from_pipe();
    // The first file would need about six seconds, so there is time to interrupt it well before
    // its end.
    limit_upload_speed(500);
    const std::string first = write_scratch_file("first.pdf", bytes_of(3'000'000, 5));
    const std::string second = write_scratch_file("second.pdf", bytes_of(1000, 6));

    const auto terminal = run_on_terminal({"upload", first, second});
    // Two digits, so 10 to 99 percent: the file is surely under way and not yet whole, which is
    // when a cancel can still stop it.
    const std::regex under_way(R"( [1-9][0-9]% )");
    ASSERT_TRUE(terminal->wait_for([&](const std::string& output) { return std::regex_search(output, under_way); },
                                   TerminalChild::Clock::now() + 20s))
        << terminal->output();
    // The character that Ctrl-C types. The terminal turns it into an interrupt signal for the
    // command.
    terminal->type("\x03");
    // 130 is 128 plus 2, the number of the interrupt signal, as shells report it.
    EXPECT_EQ(terminal->finish(TerminalChild::Clock::now() + 10s), 130) << terminal->output();
    EXPECT_THAT(terminal->output(), HasSubstr("\r\x1b[KStopping… (Ctrl-C again ends at once)\r\n"));
    // The second file was never begun, so it gets no line of its own but still counts as cancelled
    // in the summary.
    EXPECT_THAT(terminal->output(), HasSubstr("✗ first.pdf: cancelled\r\n0 uploaded, 2 cancelled\r\n"));
    EXPECT_THAT(received_files(server->received_uploads()), IsEmpty());
}

TEST_F(CommandLineTest, ASecondCtrlCEndsAtOnceWhileTheBackendHoldsItsAnswer) {
    // Once a file has gone out whole, a cancel leaves its request to the
    // backend's answer, which this one holds far longer than the test waits.
    start_server({"--stall-uploads", "600"});
    sign_in_from_pipe();
    const std::string path = write_scratch_file("notes.txt", "notes");

    const auto terminal = run_on_terminal({"upload", path});
    // Only at 100% has the whole file gone out, which is the state this test is about.
    ASSERT_TRUE(terminal->wait_for([](const std::string& output) { return output.find("100%") != std::string::npos; },
                                   TerminalChild::Clock::now() + 20s))
        << terminal->output();
    terminal->type("\x03");
    // The first interrupt must have been taken before the second is typed, since two signals close
    // together can arrive as one.
    ASSERT_TRUE(terminal->wait_for(
        [](const std::string& output) { return output.find("Stopping") != std::string::npos; },
        TerminalChild::Clock::now() + 10s))
        << terminal->output();
    terminal->type("\x03");
    // The backend is still holding its answer, so ending within ten seconds can only be the work
    // of the second Ctrl-C.
    EXPECT_EQ(terminal->finish(TerminalChild::Clock::now() + 10s), 130) << terminal->output();
}

}  // namespace
}  // namespace corvane
