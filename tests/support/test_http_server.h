#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

// An HTTP server on a loopback port that plays the backend in tests: each
// test scripts the answers of the routes it needs, and reads back what the
// client sent. Routes without a script answer 404. Scripted handlers run one
// at a time, and whatever they record is visible to the test once it has
// called requests().
class TestHttpServer {
public:
    struct RecordedRequest {
        std::string method;
        std::string target;  // path and query, as sent
        httplib::Headers headers;
        std::string body;

        std::string header(const std::string& name) const;
        bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestHttpServer();
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // `path` is matched exactly, without the query. Routes may be scripted
    // while the server is running.
    void on_get(const std::string& path, Handler handler);
    void on_post(const std::string& path, Handler handler);

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string base_url() const;

    std::vector<RecordedRequest> requests() const;

private:
    void dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;  // by method and path
};

// Handlers for the common answers.
TestHttpServer::Handler respond_json(int status, std::string body);
TestHttpServer::Handler respond_status(int status);

// A backend still at work on a request while the test changes the client's
// world: tells `arrived` that the request is in, then answers with `answer`
// once `ready` holds (or after 10 s, so that a broken test fails instead of
// hanging). Other requests to the server wait meanwhile.
TestHttpServer::Handler respond_when(std::function<bool()> ready, std::promise<void>& arrived,
                                     TestHttpServer::Handler answer);

}  // namespace corvane::testing
