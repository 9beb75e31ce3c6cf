#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dev_server_process.h"
#include "fake_security_tool.h"
#include "headless_process.h"
#include "scratch_directory.h"

namespace corvane::testing {

// corvane-devserver and corvane-headless as two real processes: every
// headless run shares one HOME and TMPDIR under a scratch folder and one
// stand-in keychain, as successive launches of the app on one machine do.
class EndToEndTest : public ::testing::Test {
protected:
    void start_server(const std::vector<std::string>& options = {});
    // A new corvane-headless against the server, keeping credentials in the
    // stand-in keychain; `extra_arguments` follow --security-tool.
    HeadlessProcess start_headless(const std::vector<std::string>& extra_arguments = {});

    Json sign_in(HeadlessProcess& headless);
    std::string home() const { return scratch / "home"; }
    std::string temporary_folder() const { return scratch / "tmp"; }
    // The client's log file, as it is now.
    std::string client_log() const;
    // A file in the scratch folder with these bytes; its path.
    std::string write_scratch_file(const std::string& name, const std::string& bytes) const;

    // Created first, so that its state folder lies outside the scratch folder
    // that the tests read through.
    FakeSecurityTool keychain;
    ScratchDirectory scratch;
    std::optional<DevServerProcess> server;

private:
    int headless_runs_ = 0;
};

// What /dev/uploads lists about a file, reduced to what must match the bytes sent.
struct ReceivedFile {
    std::string graph;
    std::string name;
    std::uint64_t size = 0;
    std::string sha256;

    bool operator==(const ReceivedFile&) const = default;
    friend void PrintTo(const ReceivedFile& file, std::ostream* out);
};

std::vector<ReceivedFile> received_files(const Json& uploads);
// The entry that /dev/uploads should hold for `bytes` sent as `name` to `graph`.
ReceivedFile expected_file(std::string graph, std::string name, const std::string& bytes);

}  // namespace corvane::testing
