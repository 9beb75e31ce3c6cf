/*
 * Tests the service that sends one file as a multipart request, against local servers that record
 * what arrives. One attempt goes to the versioned route and, only on a 404, to the unversioned one
 * as well; up to three attempts are made, with waits of 2 s and 5 s between them. Most tests go
 * through the fixture's upload(), which swaps the waits for a list, so that the requests and the
 * waits together show which path was taken. The rest cover reading the file, the name it is sent
 * under, and the schedule on a real timer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "files/unique_fd.h"
#include "local_paths.h"
#include "log_capture.h"
#include "multipart_reader.h"
#include "network_errors.h"
#include "raw_http_recorder.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "services/file_validation.h"
#include "services/upload_service.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using testing::kUnreachable;
using testing::kInterrupted;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TestHttpServer;

const std::string kV1 = "/api/v1/files/upload";
const std::string kPlain = "/api/files/upload";
// The stored name differs from the names the tests send, so a result shows whether its filename
// came from the answer or from the local path.
const std::string kAccepted = R"({"file_id":"f1","original_name":"stored.pdf","size_bytes":5,"node_key":"n1"})";

class UploadServiceTest : public ::testing::Test {
protected:
    // Binary mode keeps NUL bytes and line ends as given. The stream is a temporary that closes at
    // the end of its statement, so the file is complete before an upload reads it.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs the upload with waits that are only recorded, so a schedule of 2 s
    // and 5 s costs nothing.
    Result<UploadResult> upload(const std::string& path, std::optional<std::string> graph_id = "g1",
                                std::string base_url = "") {
        // An empty address stands for the fixture's own server; tests that need another one pass
        // it.
        if (base_url.empty()) base_url = server_.base_url();
        // The callback and the client are locals that the running upload uses. That holds because
        // run_awaitable hands back the finished result, so the upload is over before either goes
        // away.
        upload_service::RetryWait record = [this](std::chrono::milliseconds delay) -> asio::awaitable<void> {
            // The delay is noted and the coroutine ends at once, so the service goes straight on
            // to its next attempt.
            waits_.push_back(delay);
            co_return;
        };
        // A client per call: a server is only torn down quickly once no connection is kept open to it.
        const HttpClient http;
        return testing::run_awaitable(
            upload_service::upload_file(http, base_url, "tok", testing::local_path(path), std::move(graph_id), record));
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> asked;
        for (const auto& request : server_.requests()) asked.push_back(request.target);
        return asked;
    }

    testing::ScratchDirectory scratch_;
    TestHttpServer server_;
    // Grows over all uploads of a test, so a test that checks the waits case by case has to clear
    // it in between.
    std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(UploadServiceTest, SendsOneFilePartWithTheExactBytesEscapedNameAndHeaders) {
    // The length is given because the literal holds a NUL, where a plain C string would end. The
    // 11 bytes also contain a line break followed by two dashes, which is how a multipart boundary
    // begins, and a byte that is not valid UTF-8.
    const std::string bytes("%PDF\0\r\n--x\xFF", 11);
    // Holds the characters that need care inside a quoted file name, and an extension in capitals
    // that must still be recognised as a PDF.
    const std::string name = "say \"hi\" back\\slash\nline.PDF";
    testing::RawHttpRecorder recorder(201, kAccepted);

    const auto result = upload(file(name, bytes), "g1", recorder.base_url());
    // Name and size are the server's: it answers stored.pdf and 5, although 11 bytes went out
    // under another name. The graph id is the one that was asked for, as the answer holds none.
    EXPECT_EQ(result, (UploadResult{.file_id = "f1", .filename = "stored.pdf", .size_bytes = 5,
                                    .graph_id = "g1", .node_key = "n1"}));

    const auto requests = recorder.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_TRUE(request.head.starts_with("POST /api/v1/files/upload HTTP/1.1\r\n"));
    EXPECT_EQ(recorder.header(request, "Authorization"), "Bearer tok");
    EXPECT_EQ(recorder.header(request, "X-Graph-Id"), "g1");
    // curl can add "Expect: 100-continue" to a POST by itself and then hold the body back for a
    // while, waiting for the server's consent.
    EXPECT_EQ(recorder.header(request, "Expect"), "");
    // A quote, a backslash and a line feed each get a backslash in front, and the line feed itself
    // stays as it is. The check is on the raw body, since a parser would already have undone the
    // escaping.
    EXPECT_NE(request.body.find("Content-Disposition: form-data; name=\"file\"; "
                                "filename=\"say \\\"hi\\\" back\\\\slash\\\nline.PDF\"\r\n"),
              std::string::npos);
    // Reading the parts back shows that the escaping can be undone and that the boundary did not
    // cut the content short.
    const auto parts = testing::read_multipart(recorder.header(request, "Content-Type"), request.body);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].filename, name);
    EXPECT_EQ((*parts)[0].content_type, "application/pdf");
    EXPECT_EQ((*parts)[0].content, bytes);
}

TEST_F(UploadServiceTest, AnOrdinaryMultipartServerReadsTheSameFile) {
    const std::string bytes(200'000, '\x7F');
    httplib::MultipartFormData received;
    // The handler fills a local by reference. That is in time for the checks, because upload()
    // returns only after this answer has arrived.
    server_.on_post(kV1, [&](const httplib::Request& request, httplib::Response& response) {
        received = request.get_file_value("file");
        response.status = 201;
        response.set_content("{}", "application/json");
    });
    EXPECT_TRUE(upload(file("notes.md", bytes)));
    EXPECT_EQ(received.name, "file");
    EXPECT_EQ(received.filename, "notes.md");
    EXPECT_EQ(received.content_type, "text/markdown");
    EXPECT_EQ(received.content, bytes);
}

TEST_F(UploadServiceTest, MapsEveryStatusAndRetriesOnlyWhatALaterAttemptCouldCure) {
    struct Case {
        int status;
        AppError expected;
        bool retried;
    };
    const auto upload_error = [](std::string message, bool recoverable) {
        return AppError::upload(std::move(message), "a.pdf", recoverable);
    };
    // For the upload errors, being recoverable and being retried go together. The 401 is an error
    // of another kind and ends after one request, since the same token would be refused again. 599
    // covers the upper edge of the server errors, and 302 shows that a redirect is treated as an
    // ordinary failure. A 404 is not listed because it leads to the second route and has tests of
    // its own.
    const Case cases[] = {
        {401, AppError::auth("Your session has expired. Please sign in again.", true), false},
        {413, upload_error("Server rejected the file because it's too large.", false), false},
        {415, upload_error("Server doesn't recognize this file type.", false), false},
        {429, upload_error("Too many uploads. Waiting a moment before retrying...", true), true},
        {500, upload_error("Something went wrong on our end. Try again in a moment.", true), true},
        {503, upload_error("Something went wrong on our end. Try again in a moment.", true), true},
        {599, upload_error("Something went wrong on our end. Try again in a moment.", true), true},
        {400, upload_error("Upload failed. Try again.", true), true},
        {403, upload_error("Upload failed. Try again.", true), true},
        {302, upload_error("Upload failed. Try again.", true), true},
    };
    const std::string path = file("a.pdf", "hello");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TestHttpServer server;
        // Every answer carries a body that would be valid for a success, so the outcome can only
        // come from the status.
        server.on_post(kV1, testing::respond_json(c.status, kAccepted));
        waits_.clear();

        EXPECT_EQ(upload(path, "g1", server.base_url()), std::unexpected(c.expected));
        // Three requests are the first one and one after each wait. No wait follows the third, so
        // the schedule has two entries.
        EXPECT_EQ(server.requests().size(), c.retried ? 3u : 1u);
        const std::vector<std::chrono::milliseconds> schedule =
            c.retried ? std::vector{2000ms, 5000ms} : std::vector<std::chrono::milliseconds>{};
        EXPECT_EQ(waits_, schedule);
    }
}

TEST_F(UploadServiceTest, ARouteThatIsMissingSendsTheSameRequestToTheUnversionedOne) {
    // The versioned route gets no handler, so the test server answers it with a 404.
    server_.on_post(kPlain, testing::respond_json(201, kAccepted));
    testing::LogCapture log;

    EXPECT_TRUE(upload(file("a.pdf", "hello")));
    EXPECT_EQ(targets(), (std::vector{kV1, kPlain}));
    // Going over to the second route is part of the same attempt, so it neither waits nor uses up
    // a retry.
    EXPECT_THAT(waits_, IsEmpty());
    const auto requests = server_.requests();
    EXPECT_NE(requests[0].header("Content-Type"), requests[1].header("Content-Type"));  // a fresh boundary each
    EXPECT_THAT(log.events_named("upload_http_response"),
                ElementsAre(R"(upload_http_response endpoint="/api/v1/files/upload" status=404 graph_id="g1")",
                            R"(upload_http_response endpoint="/api/files/upload" status=201 graph_id="g1")"));
}

TEST_F(UploadServiceTest, NeitherRouteMeansThreeAttemptsOfTwoRequests) {
    testing::LogCapture log;
    EXPECT_EQ(upload(file("a.pdf", "hello")),
              std::unexpected(AppError::upload("Upload failed. Try again.", "a.pdf", true)));
    EXPECT_EQ(targets(), (std::vector{kV1, kPlain, kV1, kPlain, kV1, kPlain}));
    EXPECT_EQ(waits_, (std::vector{2000ms, 5000ms}));
    // Logged only when another attempt follows, so three failures give two lines.
    EXPECT_THAT(log.events_named("upload_retrying"),
                ElementsAre(R"(upload_retrying filename="a.pdf" attempt=1 message="Upload failed. Try again.")",
                            R"(upload_retrying filename="a.pdf" attempt=2 message="Upload failed. Try again.")"));
}

TEST_F(UploadServiceTest, OnlyA404LeadsToTheSecondRoute) {
    server_.on_post(kV1, testing::respond_status(413));
    // This route would accept the file. Falling through to it after the 413 would turn the
    // expected failure into a success.
    server_.on_post(kPlain, testing::respond_json(201, kAccepted));
    EXPECT_FALSE(upload(file("a.pdf", "hello")));
    EXPECT_EQ(targets(), std::vector{kV1});
}

TEST_F(UploadServiceTest, ALaterAttemptCanSucceed) {
    int answered = 0;
    server_.on_post(kV1, [&](const httplib::Request&, httplib::Response& response) {
        // The count goes up before the comparison, so the first two requests get 503 and the third
        // gets 201.
        response.status = ++answered < 3 ? 503 : 201;
        response.set_content(kAccepted, "application/json");
    });
    EXPECT_TRUE(upload(file("a.pdf", "hello")));
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(waits_, (std::vector{2000ms, 5000ms}));
}

TEST_F(UploadServiceTest, ASuccessBodyIsReadStrictly) {
    // What an empty object yields: the local file name, the graph id of the request, and empty or
    // zero values for the rest.
    const UploadResult defaults{.file_id = "", .filename = "a.pdf", .size_bytes = 0, .graph_id = "g1",
                                .node_key = std::nullopt};
    // A field that is null counts as absent, and an unknown field is ignored. A wrong type, a
    // negative or fractional size and a second value behind the first make the whole answer
    // unreadable. So does a repeated key, even inside a field that is otherwise ignored. Blanks
    // and line ends after the object do no harm.
    const std::pair<std::string, Result<UploadResult>> cases[] = {
        {"{}", defaults},
        {R"({"file_id":null,"original_name":null,"size_bytes":null,"node_key":null})", defaults},
        {R"({"file_id":"f","flavour":"vanilla"})",
         UploadResult{.file_id = "f", .filename = "a.pdf", .size_bytes = 0, .graph_id = "g1",
                      .node_key = std::nullopt}},
        {"", std::unexpected(kInterrupted)},
        {"not json", std::unexpected(kInterrupted)},
        {"[]", std::unexpected(kInterrupted)},
        {R"({"file_id":7})", std::unexpected(kInterrupted)},
        {R"({"size_bytes":-5})", std::unexpected(kInterrupted)},
        {R"({"size_bytes":5.0})", std::unexpected(kInterrupted)},
        {R"({"node_key":["n"]})", std::unexpected(kInterrupted)},
        {R"({"file_id":"a","file_id":"b"})", std::unexpected(kInterrupted)},
        {R"({"extra":{"x":1,"x":1}})", std::unexpected(kInterrupted)},
        {R"({} {})", std::unexpected(kInterrupted)},
        {"{} \r\n\t", defaults},
    };
    const std::string path = file("a.pdf", "hello");
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        TestHttpServer server;
        server.on_post(kV1, testing::respond_json(200, body));
        EXPECT_EQ(upload(path, "g1", server.base_url()), expected);
        EXPECT_EQ(server.requests().size(), expected ? 1u : 3u);  // an unreadable success is retried
    }
}

TEST_F(UploadServiceTest, AnEmptyNoContentAnswerIsRetriedAsABrokenTransfer) {
    // 204 is a success status, but there is no object to read, so it is handled like a success
    // with a broken body and tried again.
    server_.on_post(kV1, testing::respond_status(204));
    EXPECT_EQ(upload(file("a.pdf", "hello")), std::unexpected(kInterrupted));
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(UploadServiceTest, TheDefaultGraphSendsNoGraphHeader) {
    server_.on_post(kV1, testing::respond_json(201, "{}"));
    const std::string path = file("a.pdf", "hello");
    // No graph id and the id "default" mean the same: the header is left out, and both the result
    // and the log say "default".
    for (const std::optional<std::string>& graph_id : {std::optional<std::string>{}, std::optional<std::string>{"default"}}) {
        testing::LogCapture log;
        const auto result = upload(path, graph_id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->graph_id, "default");
        // The server keeps the requests of both passes, so the last one belongs to this pass.
        EXPECT_FALSE(server_.requests().back().has_header("X-Graph-Id"));
        EXPECT_THAT(log.events_named("upload_prepared"),
                    ElementsAre(R"(upload_prepared filename="a.pdf" size_bytes=5 mime="application/pdf" graph_id="default")"));
    }
}

TEST_F(UploadServiceTest, AnEmptyGraphIdIsStillSent) {
    testing::RawHttpRecorder recorder(201, "{}");
    ASSERT_TRUE(upload(file("a.pdf", "hello"), "", recorder.base_url()));
    const auto requests = recorder.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The line must be there with nothing behind its colon. libcurl drops a header given as a name
    // and a bare colon, and sends an empty one only when it is written with a semicolon instead.
    // The line breaks on both sides make sure that the value is really empty.
    EXPECT_NE(requests[0].head.find("\r\nX-Graph-Id:\r\n"), std::string::npos) << requests[0].head;
}

// A CR or LF would end the header line and let the rest pose as headers of its
// own; no token or graph id of ours holds any control character. A graph id of
// only blanks would be left out by curl, and the file would land in the
// backend's default graph instead of the one chosen.
TEST_F(UploadServiceTest, AGraphIdOrTokenThatCouldBreakAHeaderLineIsNeverSent) {
    // The server would accept the file, so a request that slipped out would show up both as a
    // success and in the list of requests.
    server_.on_post(kV1, testing::respond_json(201, "{}"));
    const std::string path = file("a.pdf", "hello");
    // The value with a NUL is given its length of 4, or it would end after "g1" and be an ordinary
    // id.
    const std::pair<std::string, std::string> cases[] = {
        {"tok\r\nX-Graph-Id: other", "g1"}, {"tok", "g1\r\nX-Admin: 1"}, {"tok", "g1\n"},
        {"tok", "g1\r"}, {"tok", std::string("g1\0x", 4)}, {"tok\x7F", "g1"}, {"tok", "g\t1"},
        {"tok", " "}, {"tok", "   "}, {"tok", " \t "},
    };
    for (const auto& [token, graph_id] : cases) {
        SCOPED_TRACE(token + "|" + graph_id);
        // Calls the service directly, because the fixture's upload() always sends the token "tok".
        // No wait is passed either, so a retry would run on the service's own timer.
        const HttpClient http;
        const auto result = testing::run_awaitable(
            upload_service::upload_file(http, server_.base_url(), token, testing::local_path(path), graph_id));
        EXPECT_EQ(result, std::unexpected(AppError::internal("Couldn't prepare this file for upload.")));
    }
    EXPECT_THAT(server_.requests(), ::testing::IsEmpty());
}

TEST_F(UploadServiceTest, TheRouteIsJoinedToTheBaseUnchanged) {
    // The base ends in a slash and the route begins with one, so the request goes to a path with
    // two slashes. The service does not tidy this up.
    server_.on_post("/" + kV1, testing::respond_json(201, "{}"));
    EXPECT_TRUE(upload(file("a.pdf", "hello"), "g1", server_.base_url() + "/"));
    EXPECT_EQ(targets(), std::vector{"/" + kV1});
}

TEST_F(UploadServiceTest, FilesThatFailValidationOrReadingAreNeverSentNorRetried) {
    // A directory whose name has an accepted extension, so the name alone gives no reason to turn
    // it away.
    std::filesystem::create_directory(scratch_ / "folder.pdf");
    const std::pair<std::string, AppError> cases[] = {
        {file("empty.pdf", ""), AppError::file("This file is empty.", scratch_ / "empty.pdf")},
        {file("a.exe", "x"), AppError::file(".exe files aren't supported. Try PDF, DOCX, or images.", scratch_ / "a.exe")},
        {scratch_ / "folder.pdf", AppError::file("Couldn't read this file.", "")},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(upload(path), std::unexpected(expected));
    }
    EXPECT_THAT(server_.requests(), IsEmpty());
    // No waits means that these errors ended the upload at once, since the same file would fail
    // again in the same way.
    EXPECT_THAT(waits_, IsEmpty());
}

TEST_F(UploadServiceTest, AnUnreachableServerIsTriedThreeTimes) {
    std::string base_url;
    {
        // Started only to get an address and stopped at the end of the block, so nothing listens
        // there any more when the upload tries it.
        TestHttpServer closed_again;
        base_url = closed_again.base_url();
    }
    EXPECT_EQ(upload(file("a.pdf", "hello"), "g1", base_url), std::unexpected(kUnreachable));
    EXPECT_EQ(waits_, (std::vector{2000ms, 5000ms}));
}

// Validation judged the file a moment before it is read. One still being
// written, or cut short since, is judged by the bytes that were read; a FIFO
// plays a file that keeps growing, as it has no size to stop at.
TEST(UploadFileToSend, IsJudgedByTheBytesReadAndNeverReadFarPastTheLimit) {
    constexpr std::uint64_t kLimit = upload_service::kMaxUploadBytes;
    // The same 51 MB is expected for one byte over the limit and for three times the limit. The
    // message goes by the bytes read, and reading stops just past the limit, so the true size
    // never becomes known.
    const std::string too_large = "This file is too large (51 MB). Maximum size is 50 MB.";
    testing::ScratchDirectory scratch;
    struct Case {
        std::string name;
        std::uint64_t size;
        Result<std::uint64_t> expected;  // File errors carry the path, filled in below
    };
    const Case cases[] = {
        {"cut.pdf", 0, std::unexpected(AppError::file("This file is empty.", ""))},
        {"exact.pdf", kLimit, kLimit},
        {"over.pdf", kLimit + 1, std::unexpected(AppError::file(too_large, ""))},
        {"far-over.pdf", 3 * kLimit, std::unexpected(AppError::file(too_large, ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / c.name;
        // Creates the file, as resize_file only works on one that exists.
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, c.size);  // sparse: no disk written
        const Result<FileBytes> bytes = upload_service::read_file_to_send(testing::local_path(path));
        if (c.expected) {
            ASSERT_TRUE(bytes) << bytes.error().message();
            EXPECT_EQ(bytes->view().size(), *c.expected);
        } else if (bytes) {
            // Names the number of bytes only, since printing the content itself would put many
            // megabytes into the test output.
            ADD_FAILURE() << bytes->view().size() << " bytes read instead of " << c.expected.error().message();
        } else {
            // The path is not known when the cases are built, so the expected error is made again
            // here with the same message and the real path.
            EXPECT_EQ(bytes.error(), AppError::file(c.expected.error().message(), path));
        }
    }

    const std::string growing = scratch / "growing.pdf";
    ASSERT_EQ(::mkfifo(growing.c_str(), 0600), 0);
    // A reader that never reads keeps the pipe open once the upload stops
    // reading, so the writer's last bytes wait in the pipe instead of failing.
    const UniqueFd keeps_open(::open(growing.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // With O_NONBLOCK a FIFO opens for reading at once. Without it the call would wait for a
    // writer, and that one is started only further down.
    ASSERT_TRUE(keeps_open);
    // Only 1000 bytes go past the limit, few enough for a pipe to hold once nobody reads any more.
    // With far more, the writer would block on a full pipe and join() would never return.
    const std::size_t written = static_cast<std::size_t>(kLimit) + 1000;
    // Needs a thread of its own, because a pipe holds far less than 50 MB: the writer can only go
    // on while the read below empties it.
    std::thread writer([&] { std::ofstream(growing, std::ios::binary) << std::string(written, 'g'); });
    const Result<FileBytes> bytes = upload_service::read_file_to_send(testing::local_path(growing));
    writer.join();
    EXPECT_EQ(bytes, std::unexpected(AppError::file(too_large, growing)));
}

TEST(UploadFileName, IsTheLastComponentOrUnnamed) {
    // A trailing slash is ignored, so a folder path gives the folder's name. A path without a
    // usable last component gives "unnamed", as does a name that is not valid UTF-8, such as the
    // one with the byte 0xFF.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/home/me/a.pdf", "a.pdf"}, {"a.pdf", "a.pdf"},   {"/home/me/dir/", "dir"}, {"/", "unnamed"},
        {"/home/..", "unnamed"},     {"", "unnamed"},      {"/x/\xFF.pdf", "unnamed"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(upload_service::local_file_name(path), expected);
}

// The one test on the real timer: the schedule takes 7 s, and the waits park
// the upload without holding its thread, so other work on that same single
// thread goes on meanwhile.
TEST(UploadServiceRealTimer, WaitsTwoThenFiveSecondsWithoutBlockingTheThread) {
    testing::ScratchDirectory scratch;
    std::ofstream(scratch / "a.pdf") << "hello";
    TestHttpServer server;
    // A 429 on every request makes the upload use up all three attempts and so both waits.
    server.on_post(kV1, testing::respond_status(429));
    const HttpClient http;
    asio::io_context one_thread;

    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration ticked_after{};
    // The other work on the thread: a timer of 1 s that notes when it really got its turn.
    asio::co_spawn(
        one_thread,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer tick(one_thread, 1s);
            co_await tick.async_wait(asio::use_awaitable);
            ticked_after = std::chrono::steady_clock::now() - started;
        },
        asio::detached);
    auto outcome = asio::co_spawn(one_thread,
                                  upload_service::upload_file(http, server.base_url(), "tok", testing::local_path(scratch / "a.pdf"), "g1"),
                                  asio::use_future);
    // Nothing runs before this call, and it returns once both coroutines are done. Asking the
    // future for its result any earlier would wait forever, as this thread is the one that has to
    // produce it.
    one_thread.run();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(outcome.get(),
              std::unexpected(AppError::upload("Too many uploads. Waiting a moment before retrying...", "a.pdf", true)));
    EXPECT_EQ(server.requests().size(), 3u);
    // The two waits add up to 7 s, and the upper limit leaves 2 s for the three requests.
    EXPECT_GE(elapsed, 7s);
    EXPECT_LT(elapsed, 9s);
    // If the first wait held the thread, the tick due after 1 s could not run until those 2 s were
    // over.
    EXPECT_LT(ticked_after, 2s);
}

}  // namespace
}  // namespace corvane
