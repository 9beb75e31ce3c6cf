// corvane-headless against corvane-devserver, two real processes: signing in,
// restoring in the next launch, listing graphs and uploading, with the bytes
// the server received checked against the bytes on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "end_to_end_fixture.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using testing::expected_file;
using testing::HeadlessProcess;
using testing::received_files;

// Bytes that a text-mode slip, a stray NUL or a lost CR would change.
std::string binary_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
    return bytes;
}

// The request lines the server logged, as "METHOD PATH STATUS".
std::vector<std::string> requests_logged(const std::vector<std::string>& log_lines) {
    static const std::regex kRequest(R"re(request method="?(\w+)"? path="?([^" ]+)"? status=(\d+))re");
    std::vector<std::string> requests;
    for (const std::string& line : log_lines) {
        std::smatch match;
        if (std::regex_search(line, match, kRequest)) {
            requests.push_back(match.str(1) + " " + match.str(2) + " " + match.str(3));
        }
    }
    return requests;
}

Json upload_args(const std::string& path) { return {{"filePath", path}, {"windowVisible", false}}; }

class SignInAndUploadTest : public testing::EndToEndTest {};

TEST_F(SignInAndUploadTest, ASecondLaunchRestoresTheSessionAndUploadsAFileAndAZipByteForByte) {
    start_server();
    {
        HeadlessProcess first = start_headless();
        EXPECT_EQ(sign_in(first)["ok"]["email"], server->email());
        EXPECT_EQ(first.finish(), 0);
    }

    HeadlessProcess second = start_headless();
    EXPECT_EQ(second.call("check_session")["ok"]["email"], server->email());
    const Json graphs = second.call("list_graphs")["ok"];
    ASSERT_THAT(graphs, SizeIs(3));
    EXPECT_EQ(graphs[0]["id"], "graph-personal");
    EXPECT_EQ(second.call("get_active_graph")["ok"]["id"], "graph-personal");

    const std::string notes = binary_bytes(70'000, 1);
    const std::string report = binary_bytes(200'000, 2);
    const std::string table = "name,size\r\nä,1\n";
    const std::string notes_path = write_scratch_file("notes.txt", notes);
    const std::string zip_path = write_scratch_file(
        "bundle.zip", testing::build_zip({{.name = "papers/report.pdf", .data = report, .method = 8},
                                          {.name = "table.csv", .data = table, .method = 0}}));

    const Json expanded = second.call("expand_upload_paths", {{"paths", {notes_path, zip_path}}})["ok"];
    ASSERT_THAT(expanded, SizeIs(3));
    EXPECT_EQ(expanded[0], notes_path);
    EXPECT_TRUE(second.call("upload_file", upload_args(notes_path))["ok"].is_object());
    // The archive's files go to another graph, so that a graph header the
    // server ignored would show.
    EXPECT_EQ(second.call("set_active_graph", {{"graphId", "graph-inbox"}})["ok"], nullptr);
    for (const Json& path : {expanded[1], expanded[2]}) {
        EXPECT_TRUE(second.call("upload_file", upload_args(path.get<std::string>()))["ok"].is_object()) << path;
    }
    EXPECT_EQ(second.finish(), 0);

    EXPECT_THAT(received_files(server->received_uploads()),
                UnorderedElementsAre(expected_file("graph-personal", "notes.txt", notes),
                                     expected_file("graph-inbox", "report.pdf", report),
                                     expected_file("graph-inbox", "table.csv", table)));
}

TEST_F(SignInAndUploadTest, WithoutTheBackendsAuthRoutesTheAuthServiceSignsInRefreshesAndSignsOut) {
    start_server({"--no-backend-auth"});
    const std::vector<std::string> auth_service{"--auth-base-url", server->base_url()};
    {
        HeadlessProcess first = start_headless(auth_service);
        EXPECT_EQ(sign_in(first)["ok"]["email"], server->email());
        EXPECT_EQ(first.finish(), 0);
    }
    HeadlessProcess second = start_headless(auth_service);
    EXPECT_EQ(second.call("check_session")["ok"]["email"], server->email());
    // The auth service's token opens the backend's own routes.
    EXPECT_THAT(second.call("list_graphs")["ok"], SizeIs(3));
    EXPECT_EQ(second.call("logout")["ok"], nullptr);
    EXPECT_EQ(second.finish(), 0);

    EXPECT_THAT(requests_logged(server->log_lines()),
                ElementsAre("POST /api/v1/auth/login 404", "POST /auth/v1/token 200",
                            "POST /api/v1/auth/refresh 404", "POST /auth/v1/token 200", "GET /api/v1/graphs 200",
                            "POST /api/v1/auth/logout 404", "POST /auth/v1/logout 204"));
    EXPECT_FALSE(keychain.entry("refresh_token"));
}

TEST_F(SignInAndUploadTest, AnUploadAnswered503IsTriedOnceMoreAndArrivesOnce) {
    start_server({"--fail-uploads", "1:503"});
    HeadlessProcess headless = start_headless();
    ASSERT_TRUE(sign_in(headless).contains("ok"));
    const std::string report = binary_bytes(50'000, 3);

    const Json answer = headless.call("upload_file", upload_args(write_scratch_file("report.pdf", report)));
    EXPECT_EQ(answer["ok"]["filename"], "report.pdf");
    EXPECT_EQ(headless.finish(), 0);

    EXPECT_THAT(received_files(server->received_uploads()),
                ElementsAre(expected_file("graph-personal", "report.pdf", report)));
    const std::string log = client_log();
    const std::regex retry_event("upload_retrying");
    const auto retries =
        std::distance(std::sregex_iterator(log.begin(), log.end(), retry_event), std::sregex_iterator());
    EXPECT_EQ(retries, 1) << log;
    EXPECT_THAT(requests_logged(server->log_lines()), Contains(HasSubstr("/files/upload 503")).Times(1));
}

}  // namespace
}  // namespace corvane
