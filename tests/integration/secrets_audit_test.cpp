// A whole session through corvane-headless, then a search of everything it
// left behind for the password and the tokens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "end_to_end_fixture.h"

namespace corvane {
namespace {

using ::testing::IsEmpty;
using testing::HeadlessProcess;

namespace fs = std::filesystem;

const std::string kPassword = "Audit-pass phrase 4711";

std::string hex_of(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// A place where a secret may have ended up, and its text.
struct Trace {
    std::string where;
    std::string text;
};

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The development server's tokens are "dev-access-" or "dev-refresh-" and 48
// hex digits. Finding the prefixes anywhere, or 48 hex digits standing alone
// (a token with its prefix cut off), counts as a leak, so tokens this test
// never sees (the access tokens) are covered too.
const std::regex kTokenShapes("dev-access-|dev-refresh-|" + hex_of("dev-access-") + "|" + hex_of("dev-refresh-") +
                              "|(^|[^0-9a-fA-F])[0-9a-f]{48}([^0-9a-fA-F]|$)");

class SecretsAuditTest : public testing::EndToEndTest {
protected:
    // Every refresh token the keychain held at some point.
    void note_refresh_token() {
        if (const auto token = keychain.entry("refresh_token")) refresh_tokens.insert(*token);
    }

    std::set<std::string> refresh_tokens;
    std::vector<Trace> traces;
};

TEST_F(SecretsAuditTest, NoPasswordOrTokenIsLoggedPrintedPassedOnACommandLineOrLeftInAFile) {
    // Tokens live 60 s, within the client's 300 s margin: each command that
    // needs the session refreshes it first.
    start_server({"--password", kPassword, "--token-lifetime", "60"});
    {
        HeadlessProcess first = start_headless();
        ASSERT_EQ(sign_in(first)["ok"]["email"], server->email());
        note_refresh_token();
        EXPECT_EQ(first.finish(), 0);
        traces.push_back({"first run's output", dump_json(first.lines())});
    }
    {
        HeadlessProcess second = start_headless();
        ASSERT_EQ(second.call("check_session")["ok"]["email"], server->email());
        note_refresh_token();
        ASSERT_TRUE(second.call("list_graphs").contains("ok"));
        note_refresh_token();
        const std::string file = write_scratch_file("audit.txt", "nothing secret in here\n");
        ASSERT_TRUE(second.call("upload_file", {{"filePath", file}, {"windowVisible", true}}).contains("ok"));
        note_refresh_token();
        EXPECT_EQ(second.call("logout")["ok"], nullptr);
        EXPECT_EQ(second.finish(), 0);
        traces.push_back({"second run's output", dump_json(second.lines())});
    }

    // The session went through every step the audit is about.
    EXPECT_GE(refresh_tokens.size(), 3u) << "the session was not refreshed";
    for (const std::string& token : refresh_tokens) EXPECT_TRUE(std::regex_search(token, kTokenShapes)) << token;
    EXPECT_EQ(server->received_uploads().size(), 1u);
    EXPECT_FALSE(keychain.entry("refresh_token")) << "sign-out left the session in the keychain";
    EXPECT_FALSE(keychain.entry("user_password")) << "sign-out left the password in the keychain";
    EXPECT_THAT(client_log(), ::testing::HasSubstr("login_completed"));

    // Everything in the scratch folder: HOME with the client's log, TMPDIR,
    // both runs' standard error and the server's data folder. The stand-in
    // keychain's own files lie outside it: its entries hold the secrets by
    // design, and the one record of what it read on standard input, the
    // channel chosen to keep them off the command line, is left out too.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
        if (entry.is_regular_file()) traces.push_back({entry.path().string(), read_whole(entry.path())});
    }
    traces.push_back({"keychain tool argument lists", joined(keychain.argument_lists())});
    ASSERT_GT(keychain.argument_lists().size(), 3u);
    // The server prints the demo password in its start-up banner on purpose:
    // the banner is searched for tokens only.
    traces.push_back({"server's request log", joined(server->log_lines())});
    ASSERT_GT(server->log_lines().size(), 5u);
    const std::string banner = joined(server->banner());

    std::vector<std::string> secrets{kPassword, hex_of(kPassword)};
    for (const std::string& token : refresh_tokens) {
        secrets.push_back(token);
        secrets.push_back(token.substr(token.rfind('-') + 1));
        secrets.push_back(hex_of(token));
    }
    std::vector<std::string> leaks;
    for (const Trace& trace : traces) {
        for (const std::string& secret : secrets) {
            if (trace.text.find(secret) != std::string::npos) leaks.push_back(trace.where + " holds " + secret);
        }
        std::smatch shape;
        if (std::regex_search(trace.text, shape, kTokenShapes)) {
            leaks.push_back(trace.where + " holds a token: " + shape.str());
        }
    }
    if (std::smatch shape; std::regex_search(banner, shape, kTokenShapes)) {
        leaks.push_back("server's start-up output holds a token: " + shape.str());
    }
    if (client_log().find(server->email()) != std::string::npos) {
        leaks.push_back("the client's log holds the full e-mail address");
    }
    EXPECT_THAT(leaks, IsEmpty());
}

}  // namespace
}  // namespace corvane
