#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// A stand-in `security` tool (tests/support/fake-security) with a state folder
// of its own, for the keychain backend and the headless front end.
class FakeSecurityTool {
public:
    FakeSecurityTool();
    ~FakeSecurityTool();

    FakeSecurityTool(const FakeSecurityTool&) = delete;
    FakeSecurityTool& operator=(const FakeSecurityTool&) = delete;

    // The executable to hand to the backend.
    std::string program() const { return (root_ / "security").string(); }

    // An entry as the tool keeps it, raw bytes; absent when there is none.
    std::optional<std::string> entry(const std::string& account) const;
    void put_entry(const std::string& account, const std::string& bytes) const;

    // Turns one of the script's behaviour switches on; see the script.
    void set_switch(const std::string& name, const std::string& content = "") const;

    // One line per run, arguments joined by "|".
    std::vector<std::string> argument_lists() const;
    // What the tool read in interactive mode, line by line.
    std::vector<std::string> interactive_input() const;

private:
    std::filesystem::path root_;
};

}  // namespace corvane::testing
