/*
 * Drives the HTTP client against a server in the same process, and checks both what reaches the
 * server and what comes back. A test registers a route, sends a request made by http_get or
 * json_post, then compares the response or the request the server recorded. A status such as 418
 * or 500 is still a response, while a transfer that breaks down gives kUnreachable or
 * kInterrupted. The header tests need no server: they call header_line and bearer_header directly,
 * which return no line for a value that must not be sent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "network_errors.h"
#include "services/http/header_line.h"
#include "services/http/http_client.h"
#include "test_http_server.h"

namespace corvane {
namespace {

using testing::kUnreachable;
using testing::kInterrupted;
using namespace std::chrono_literals;
using testing::TestHttpServer;

TEST(HttpClient, AnyStatusIsAResponseWithItsWholeBody) {
    TestHttpServer server;
    server.on_get("/teapot", testing::respond_json(418, R"({"short":"and stout"})"));
    const HttpClient client;

    const auto response = client.send(http_get(server.base_url() + "/teapot"));
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, 418);
    EXPECT_EQ(response->body, R"({"short":"and stout"})");
}

TEST(HttpClient, PostSendsHeadersAndEveryBodyPieceInOrder) {
    TestHttpServer server;
    server.on_post("/upload", testing::respond_status(201));
    const HttpClient client;
    // 3,145,745 bytes is an odd length, so a transfer in even-sized blocks ends with a partial one
    // that must arrive too.
    const std::string large(3 * 1024 * 1024 + 17, 'x');

    HttpRequest request = json_post(server.base_url() + "/upload", "head|");
    // bearer_header gives an optional; "tok" has no control character, so there is a line to take
    // out of it.
    request.headers = {*bearer_header("tok"), "X-Graph-Id: g1", "Content-Type: application/octet-stream"};
    // The pieces follow the body given to json_post, in list order; the bars mark both seams in
    // the recorded body.
    request.body_pieces = {large, "|tail"};
    ASSERT_EQ(client.send(request)->status, 201);

    const auto recorded = server.requests().at(0);
    EXPECT_EQ(recorded.header("Authorization"), "Bearer tok");
    EXPECT_EQ(recorded.header("X-Graph-Id"), "g1");
    EXPECT_EQ(recorded.body, "head|" + large + "|tail");
}

TEST(HttpClient, RoutesAreJoinedToTheBaseUnchanged) {
    TestHttpServer server;
    const HttpClient client;
    // A base ending in a slash plus a route starting with one makes two slashes, and the server
    // must see both.
    ASSERT_TRUE(client.send(json_post(server.base_url() + "/" + "/api/v1/auth/login", "{}")));
    EXPECT_EQ(server.requests().at(0).target, "//api/v1/auth/login");
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json");
}

TEST(HttpClient, NobodyListeningIsUnreachable) {
    std::string base_url;
    {
        // Lives just long enough to hand out an address; once the block ends, nothing listens
        // there.
        TestHttpServer closed_again;
        base_url = closed_again.base_url();
    }
    EXPECT_EQ(HttpClient().send(http_get(base_url + "/x")), std::unexpected(kUnreachable));
}

TEST(HttpClient, AnOversizedBodyIsCutOffAsABrokenTransfer) {
    TestHttpServer server;
    server.on_get("/huge", [](const httplib::Request&, httplib::Response& response) {
        // One byte over the limit. Under a success status a shortened body would pass for the
        // whole one, so the result is an error.
        response.set_content(std::string(HttpClient::kMaxResponseBody + 1, 'a'), "text/plain");
    });
    EXPECT_EQ(HttpClient().send(http_get(server.base_url() + "/huge")), std::unexpected(kInterrupted));
}

TEST(HttpClient, AFailureStatusKeepsTheStartOfAnOversizedBody) {
    TestHttpServer server;
    server.on_get("/huge", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content(std::string(HttpClient::kMaxResponseBody + 1, 'a'), "text/plain");
    });
    const auto response = HttpClient().send(http_get(server.base_url() + "/huge"));
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, 500);
    // With a failure status the status still counts, so the same oversized body gives a response
    // whose text is cut at the limit.
    EXPECT_LE(response->body.size(), HttpClient::kMaxResponseBody);
    EXPECT_EQ(response->body.find_first_not_of('a'), std::string::npos);
}

TEST(HttpClient, AFailureBodyThatIsNotWantedIsNotRead) {
    TestHttpServer server;
    server.on_get("/refused", testing::respond_json(413, R"({"detail":"too large"})"));
    HttpRequest request = http_get(server.base_url() + "/refused");
    // The server does send a body, so the empty one below comes from the client leaving it unread.
    request.read_failure_body = false;
    const auto response = HttpClient().send(request);
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, 413);
    EXPECT_EQ(response->body, "");
}

TEST(HttpClient, HandlesAreReusedWithNothingLeftOverFromTheLastRequest) {
    TestHttpServer server;
    server.on_post("/a", testing::respond_json(201, "posted"));
    server.on_get("/b", testing::respond_json(200, "got"));
    const HttpClient client;
    // The POST has a method, an extra header and a body that the GET after it lacks, so anything
    // left on the handle would show in the second recorded request.
    HttpRequest post = json_post(server.base_url() + "/a", "{}");
    post.headers.push_back("X-Graph-Id: g1");
    ASSERT_EQ(client.send(post)->body, "posted");
    ASSERT_EQ(client.send(http_get(server.base_url() + "/b"))->body, "got");

    const auto second = server.requests().at(1);
    EXPECT_EQ(second.method, "GET");
    EXPECT_FALSE(second.has_header("X-Graph-Id"));
    EXPECT_EQ(second.body, "");
}

TEST(HttpClient, RequestsOneAfterAnotherReuseOneConnectionFromAnyThread) {
    // Uploads run on whichever worker is free, so the next request may come
    // from another thread than the last one; it should still find the
    // connection kept alive. Fewer requests than the server serves on one.
    constexpr int kRequests = 4;
    for (const bool thread_per_request : {false, true}) {
        SCOPED_TRACE(thread_per_request ? "a thread for each request" : "one thread");
        TestHttpServer server;
        std::set<int> client_ports;  // one per connection
        // The set keeps a port once: four requests over one connection leave one entry, four
        // connections would leave four.
        server.on_get("/ping", [&client_ports](const httplib::Request& request, httplib::Response& response) {
            client_ports.insert(request.remote_port);
            response.status = 204;
        });
        const HttpClient client;
        for (int i = 0; i < kRequests; ++i) {
            const auto ping = [&] { EXPECT_EQ(client.send(http_get(server.base_url() + "/ping"))->status, 204); };
            if (thread_per_request) {
                // Joined at once, so requests never overlap and the connection is free again
                // before the next one.
                std::thread(ping).join();
            } else {
                ping();
            }
        }
        ASSERT_EQ(server.requests().size(), static_cast<std::size_t>(kRequests));
        EXPECT_EQ(client_ports.size(), 1u);
    }
}

TEST(HeaderLine, RefusesAnyControlCharacterAndSendsAnEmptyValue) {
    // An empty value gives the name with a semicolon, which is how curl is told to send a header
    // without a value. Bytes above 0x7F pass, while 0x1F and 0x7F test the edges of the control
    // characters. The NUL case states its length, because a plain literal would end at the NUL.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"g1", "X-Graph-Id: g1"},
        {"", "X-Graph-Id;"},
        {"gr\xC3\xA4ph id", "X-Graph-Id: gr\xC3\xA4ph id"},
        {"g1\r\nX-Admin: 1", std::nullopt},
        {"g1\n", std::nullopt},
        {std::string("g\0", 2), std::nullopt},
        {"g\t1", std::nullopt},
        {"g\x1F", std::nullopt},
        {"g\x7F", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(header_line("X-Graph-Id", value), expected) << value;
    EXPECT_EQ(bearer_header("tok"), "Authorization: Bearer tok");
    EXPECT_EQ(bearer_header("tok\r\n"), std::nullopt);
}

TEST(HeaderLine, RefusesAValueOfOnlyBlanksWhichCurlWouldLeaveOut) {
    // Blanks are refused only when there is nothing else: "g 1" keeps its space.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {" ", std::nullopt},
        {"    ", std::nullopt},
        {" \t", std::nullopt},
        {"\t\t", std::nullopt},
        {" \r\n ", std::nullopt},
        {"g 1", "X-Graph-Id: g 1"},
        {"\xC2\xA0", "X-Graph-Id: \xC2\xA0"},  // a no-break space is text to curl and to HTTP
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(header_line("X-Graph-Id", value), expected) << value;
}

TEST(HttpClient, AServerThatGoesSilentTimesOutInsteadOfHanging) {
    TestHttpServer server;
    server.on_get("/silent", [](const httplib::Request&, httplib::Response& response) {
        // The times are staggered: the client gives up after 1 s of silence, the test allows 3 s,
        // and the server answers after 4 s. A client that waited for the answer would therefore
        // fail both checks.
        std::this_thread::sleep_for(4s);
        response.status = 200;
    });
    const HttpClient client(HttpLimits{.connect_timeout_seconds = 2, .stall_seconds = 1});

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.send(http_get(server.base_url() + "/silent")), std::unexpected(kUnreachable));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
}  // namespace corvane
