/*
 * Keeps a throwaway folder with a shell wrapper around the script behind
 * CORVANE_FAKE_SECURITY_SCRIPT, and exchanges plain files with that script. A test plants entries
 * and switches as files, lets the code under test run the wrapper, then reads entries and logs
 * back. Nothing is cached, so each accessor sees the folder as it is at that moment. The folder
 * goes when the object does.
 */
#include "fake_security_tool.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kService = "io.corvane.desktop";

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> lines_of(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A log that does not exist yet fails the first getline, so it reads as no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void write_whole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

FakeSecurityTool::FakeSecurityTool() {
    // The process id keeps test programs running side by side apart; the counter does the same for
    // several tools in one process.
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("corvane-fake-security-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "state" / "entries" / kService);
    // A wrapper fixes the state folder without touching this process's environment.
    write_whole(root_ / "security", "#!/bin/sh\nFAKE_SECURITY_STATE='" + (root_ / "state").string() +
                                         "' exec '" CORVANE_FAKE_SECURITY_SCRIPT "' \"$@\"\n");
    // The stream creates the wrapper without execute permission, so it could not be run before
    // this.
    fs::permissions(root_ / "security", fs::perms::owner_all);
}

FakeSecurityTool::~FakeSecurityTool() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::optional<std::string> FakeSecurityTool::entry(const std::string& account) const {
    const fs::path path = root_ / "state" / "entries" / kService / account;
    // Checked first because read_whole gives an empty string for a missing file too, which would
    // look like an empty entry.
    if (!fs::exists(path)) return std::nullopt;
    return read_whole(path);
}

void FakeSecurityTool::put_entry(const std::string& account, const std::string& bytes) const {
    write_whole(root_ / "state" / "entries" / kService / account, bytes);
}

void FakeSecurityTool::set_switch(const std::string& name, const std::string& content) const {
    write_whole(root_ / "state" / name, content);
}

std::vector<std::string> FakeSecurityTool::argument_lists() const { return lines_of(root_ / "state" / "argv.log"); }

std::vector<std::string> FakeSecurityTool::interactive_input() const {
    return lines_of(root_ / "state" / "stdin.log");
}

}  // namespace corvane::testing
