/*
 * Keeps one headless process running and talks to it step by step: a command goes out, lines are
 * read until the answer with its id appears, and upload events met on the way are set aside for
 * the test to check. A local HTTP server plays the backend and records the requests, and a fake
 * keychain tool holds the tokens. A test first sets the backend's answer to uploads where it
 * expects any, then calls start(), which launches the child and signs in; only after that can
 * commands be sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "fake_security_tool.h"
#include "interactive_child.h"
#include "json/json.h"
#include "scratch_directory.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kUpload = "/api/v1/files/upload";
const std::string kTokens =
    R"({"access_token":"access","refresh_token":"refresh","expires_in":3600,"user":{"id":"u1","email":"a@b.c"}})";
// Differs from the tokens of the sign-in, so that an upload's Authorization header shows whether
// it was sent before or after the refresh.
const std::string kRefreshed =
    R"({"access_token":"access2","refresh_token":"refresh2","expires_in":3600,"user":{"id":"u1","email":"a@b.c"}})";

// The upload-status event as the program should print it. Without a message the key is still
// there, holding null.
Json status(std::string kind, std::string filename, Json message = nullptr) {
    return Json{{"event", "upload-status"},
                {"payload", {{"kind", std::move(kind)}, {"filename", std::move(filename)}, {"message", message}}}};
}

// The front end as the page drives it: one command at a time, each after the
// answer to the one before.
class HeadlessUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(scratch / "home");
        std::ofstream(scratch / "report.pdf", std::ios::binary) << report;
        backend.on_post("/api/v1/auth/login", testing::respond_json(200, kTokens));
        backend.on_get("/api/v1/graphs",
                       testing::respond_json(200, R"([{"id":"g7","name":"Work","is_default":true}])"));
        backend.on_post("/api/v1/auth/refresh", testing::respond_json(200, kRefreshed));
    }

    // Kept out of SetUp so that a test can set the backend's upload answer before the child runs.
    // It signs in as well, which takes up the first command id.
    void start() {
        child.emplace(CORVANE_HEADLESS_PATH, std::vector<std::string>{"--security-tool", keychain.program()},
                      std::map<std::string, std::string>{{"HOME", scratch / "home"},
                                                         {"TMPDIR", scratch.path()},
                                                         {"PATH", "/usr/bin:/bin"},
                                                         {"CORVANE_API_BASE_URL", backend.base_url()}});
        ASSERT_EQ(call("login", {{"email", "a@b.c"}, {"password", "pw"}}).value("ok", Json()),
                  Json::parse(R"({"email":"a@b.c","user_id":"u1"})"));
    }

    // The answer to one command; the status events before it are kept in
    // `events`, the progress events in `progress`.
    Json call(const std::string& command, Json args = Json::object()) {
        // Ids count up from 1 and are not used twice, so an answer cannot be mistaken for that of
        // an earlier command.
        const int id = ++last_id;
        child->write_line(dump_json(Json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}));
        // The loop ends without an answer when read_line has no more to give. The test is then
        // marked as failed and gets null in place of an answer.
        while (const auto line = child->read_line()) {
            Json parsed = Json::parse(*line);
            if (parsed.value("event", "") == "upload-status") events.push_back(parsed);
            if (parsed.value("event", "") == "upload-progress") progress.push_back(parsed["payload"]);
            if (parsed.contains("id") && parsed["id"] == id) return parsed;
        }
        ADD_FAILURE() << "no answer to " << command;
        return nullptr;
    }

    // The backend also records the sign-in, graph and refresh requests, so the uploads are picked
    // out by their target, in the order they arrived.
    std::vector<testing::TestHttpServer::RecordedRequest> uploads() const {
        std::vector<testing::TestHttpServer::RecordedRequest> found;
        for (const auto& request : backend.requests()) {
            if (request.target == kUpload) found.push_back(request);
        }
        return found;
    }

    // The length 11 is given because the text holds a zero byte, at which a plain C string would
    // end: 8 bytes of "%PDF-1.7", the zero, then CR and LF. With 300,000 more that makes 300,011
    // bytes. The zero and the line end would show up any handling of the file as text.
    const std::string report = std::string("%PDF-1.7\0\r\n", 11) + std::string(300'000, 'r');
    testing::ScratchDirectory scratch;
    testing::TestHttpServer backend;
    testing::FakeSecurityTool keychain;
    // Empty until start(). Being declared after the folder, the backend and the keychain, it is
    // destroyed before them, so the child does not outlast what it uses.
    std::optional<testing::InteractiveChild> child;
    std::vector<Json> events;
    std::vector<Json> progress;
    int last_id = 0;
};

TEST_F(HeadlessUploadTest, ListThenUploadSendsTheExactBytesToTheChosenGraph) {
    std::string received;
    backend.on_post(kUpload, [&](const httplib::Request& request, httplib::Response& response) {
        received = request.get_file_value("file").content;
        response.status = 201;
        response.set_content(R"({"file_id":"f1","original_name":"report.pdf","size_bytes":300011})", "application/json");
    });
    start();

    EXPECT_EQ(call("list_graphs")["ok"][0]["id"], "g7");
    // No graph is named in the command, so the file goes to g7, the default one. The backend's
    // answer holds neither status nor graph id; the program adds both.
    EXPECT_EQ(call("upload_file", {{"filePath", scratch / "report.pdf"}, {"windowVisible", true}})["ok"],
              Json::parse(R"({"file_id":"f1","filename":"report.pdf","size_bytes":300011,"status":"processing",
                              "graph_id":"g7","node_key":null})"));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].header("X-Graph-Id"), "g7");
    EXPECT_EQ(uploads()[0].header("Authorization"), "Bearer access");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 300 KB.
    EXPECT_TRUE(received == report);
    EXPECT_THAT(events, ElementsAre(status("started", "report.pdf"), status("complete", "report.pdf")));
    ASSERT_FALSE(progress.empty());
    // Progress starts with a report of nothing sent and ends at 300,011 of 300,011: it counts the
    // file's own bytes, not the larger request body around them.
    EXPECT_EQ(progress.front()["sentBytes"], 0);
    EXPECT_EQ(progress.back(), (Json{{"filename", "report.pdf"},
                                     {"filePath", scratch / "report.pdf"},
                                     {"sentBytes", report.size()},
                                     {"totalBytes", report.size()}}));
    EXPECT_EQ(child->finish(), 0);
}

TEST_F(HeadlessUploadTest, TooManyUploadsIsTriedAgainAfterTwoThenFiveSeconds) {
    // The handler runs on the server's thread while the test reads the list on its own.
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    backend.on_post(kUpload, [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        arrivals.push_back(std::chrono::steady_clock::now());
        response.status = 429;
    });
    start();

    // This call blocks through both waits, about seven seconds, since the answer comes only after
    // the last try has been refused.
    EXPECT_EQ(call("upload_file", {{"filePath", scratch / "report.pdf"}, {"windowVisible", true}})["err"]["message"],
              "Too many uploads. Waiting a moment before retrying...");
    std::lock_guard lock(mutex);
    // The first try and two more, after which the program gives up.
    ASSERT_EQ(arrivals.size(), 3u);
    // The lower bound is the wait itself. The upper one allows a second for the request and also
    // shows that the wait of 5 seconds did not come first.
    EXPECT_GE(arrivals[1] - arrivals[0], 2s);
    EXPECT_LT(arrivals[1] - arrivals[0], 3s);
    EXPECT_GE(arrivals[2] - arrivals[1], 5s);
    EXPECT_LT(arrivals[2] - arrivals[1], 6s);
}

TEST_F(HeadlessUploadTest, ARefusedTokenBuysOneRefreshAndOneMoreUpload) {
    int answered = 0;
    backend.on_post(kUpload, [&](const httplib::Request&, httplib::Response& response) {
        // Only the first upload is refused; the second would succeed with any token, so the
        // headers are compared below.
        response.status = ++answered == 1 ? 401 : 201;
        response.set_content("{}", "application/json");
    });
    start();

    EXPECT_TRUE(call("upload_file", {{"filePath", scratch / "report.pdf"}, {"windowVisible", true}}).contains("ok"));
    ASSERT_EQ(uploads().size(), 2u);
    EXPECT_EQ(uploads()[0].header("Authorization"), "Bearer access");
    EXPECT_EQ(uploads()[1].header("Authorization"), "Bearer access2");
    int refreshes = 0;
    // The comparison adds 1 for a refresh and 0 for any other request.
    for (const auto& request : backend.requests()) refreshes += request.target == "/api/v1/auth/refresh";
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(keychain.entry("refresh_token"), "refresh");  // the refreshed token is not stored
}

TEST_F(HeadlessUploadTest, AFileThatFailsValidationSendsStartedThenFailedAndNothingElse) {
    std::ofstream(scratch / "notes.exe") << "x";
    start();

    // The ending alone decides here, and the answer carries the same message as the failed event.
    // Started is reported before the check, so the page sees a beginning and an end even for a
    // file that is never sent.
    EXPECT_EQ(call("upload_file", {{"filePath", scratch / "notes.exe"}, {"windowVisible", true}})["err"],
              (Json{{"type", "File"},
                    {"message", ".exe files aren't supported. Try PDF, DOCX, or images."},
                    {"path", scratch / "notes.exe"}}));
    EXPECT_THAT(events, ElementsAre(status("started", "notes.exe"),
                                    status("failed", "notes.exe", ".exe files aren't supported. Try PDF, DOCX, or images.")));
    EXPECT_THAT(uploads(), IsEmpty());
}

}  // namespace
}  // namespace corvane
