/*
 * Starts the two processes of an end-to-end test and prepares the files and records it compares.
 * The server has to be started before a client, which is given its address through the
 * environment. Both the server's listing and the bytes a test sent are turned into ReceivedFile,
 * so one equality covers graph, name, size and digest.
 */
#include "end_to_end_fixture.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "files/content_digest.h"

namespace corvane::testing {

void EndToEndTest::start_server(const std::vector<std::string>& options) {
    // Called again, emplace first destroys the earlier server, which stops it, and then starts the
    // new one on the same data folder.
    server.emplace(scratch / "server-data", options);
}

HeadlessProcess EndToEndTest::start_headless(const std::vector<std::string>& extra_arguments) {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(temporary_folder());
    std::vector<std::string> arguments{"--security-tool", keychain.program()};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    return HeadlessProcess(arguments,
                           {{"HOME", home()},
                            {"TMPDIR", temporary_folder()},
                            {"PATH", "/usr/bin:/bin"},
                            {"CORVANE_API_BASE_URL", server->base_url()}},
                           scratch / ("headless-" + std::to_string(++headless_runs_) + ".stderr"));
}

Json EndToEndTest::sign_in(HeadlessProcess& headless) {
    return headless.call("login", {{"email", server->email()}, {"password", server->password()}});
}

std::string EndToEndTest::client_log() const {
    // A log that does not exist yet reads as an empty string, not as a failure.
    std::ifstream in(home() + "/.local/state/corvane/corvane.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string EndToEndTest::write_scratch_file(const std::string& name, const std::string& bytes) const {
    const std::string path = scratch / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void PrintTo(const ReceivedFile& file, std::ostream* out) {
    *out << "{" << file.graph << ", " << file.name << ", " << file.size << " bytes, " << file.sha256 << "}";
}

std::vector<ReceivedFile> received_files(const Json& uploads) {
    std::vector<ReceivedFile> files;
    for (const Json& upload : uploads) {
        files.push_back({upload.at("graph").get<std::string>(), upload.at("name").get<std::string>(),
                         upload.at("size").get<std::uint64_t>(), upload.at("sha256").get<std::string>()});
    }
    return files;
}

ReceivedFile expected_file(std::string graph, std::string name, const std::string& bytes) {
    return {std::move(graph), std::move(name), bytes.size(), digest_of(bytes).value_or(ContentDigest{}).sha256};
}

}  // namespace corvane::testing
