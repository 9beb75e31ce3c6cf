#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

// A loopback server that keeps each request exactly as it came off the wire
// and answers every one the same way. TestHttpServer parses multipart bodies
// into fields and drops the raw bytes; this one is for tests about those bytes.
class RawHttpRecorder {
public:
    struct RawRequest {
        std::string head;  // request line and header lines, up to the blank line
        std::string body;  // Content-Length bytes, as sent
    };

    RawHttpRecorder(int status, std::string body);
    ~RawHttpRecorder();

    RawHttpRecorder(const RawHttpRecorder&) = delete;
    RawHttpRecorder& operator=(const RawHttpRecorder&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string base_url() const;
    std::vector<RawRequest> requests() const;

    // The value of header `name` (matched without regard to case) in `head`.
    static std::string header(const RawRequest& request, std::string_view name);

private:
    void serve();
    void answer(int connection);

    int status_;
    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
};

}  // namespace corvane::testing
