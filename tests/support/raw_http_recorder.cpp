/*
 * Answers every complete request with the same status and body and keeps a copy of what came in. A
 * single thread accepts and answers in turn, so a client that stalls holds up the next one.
 * answer() reads the head, takes the body length from it through header(), reads the rest, stores
 * the request and then replies. The mutex guards the stored requests, which tests read from their
 * own thread.
 */
#include "raw_http_recorder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/descriptors.h"
#include "raw_http_socket.h"

namespace corvane::testing {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Texts of different length are never equal, so a name does not match a longer one it begins.
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

RawHttpRecorder::RawHttpRecorder(int status, std::string body) : status_(status), body_(std::move(body)) {
    const LoopbackListener listener = listen_on_loopback("RawHttpRecorder");
    listener_ = listener.socket;
    port_ = listener.port;
    // Started last, because the thread uses listener_ at once.
    thread_ = std::thread([this] { serve(); });
}

RawHttpRecorder::~RawHttpRecorder() {
    // Wakes the blocked accept, which then fails and ends the loop.
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string RawHttpRecorder::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<RawHttpRecorder::RawRequest> RawHttpRecorder::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can look through it while more requests come in.
    return requests_;
}

std::string RawHttpRecorder::header(const RawRequest& request, std::string_view name) {
    std::string_view head = request.head;
    // The second condition lets a last line without a line end through. The request line is
    // searched like the others, and the first match wins.
    for (std::size_t end; (end = head.find("\r\n")) != std::string_view::npos || !head.empty();) {
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equal_ignoring_case(line.substr(0, colon), name)) {
            // A header with only blanks after its colon gives an empty string, the same as a
            // missing one.
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            return std::string(value == std::string_view::npos ? "" : line.substr(value));
        }
    }
    return {};
}

void RawHttpRecorder::serve() {
    for (;;) {
        const UniqueFd connection = platform::accept_closed_on_exec(listener_);
        if (!connection) return;
        answer(connection.get());
    }
}

void RawHttpRecorder::answer(int connection) {
    std::optional<RequestHead> head = read_request_head(connection);
    if (!head) return;
    RawRequest request{std::move(head->head), std::move(head->body_start)};
    const std::string length_text = header(request, "Content-Length");
    const std::size_t length = length_text.empty() ? 0 : std::stoul(length_text);
    char buffer[64 * 1024];
    // Starts from what came with the head, so nothing is read when the body is already complete or
    // has no length.
    while (request.body.size() < length) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // A client that leaves early is neither recorded nor answered.
        if (got <= 0) return;
        request.body.append(buffer, static_cast<std::size_t>(got));
    }
    {
        // Stored before the reply goes out, so a client that has its answer will find its request
        // in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    send_all(connection, "HTTP/1.1 " + std::to_string(status_) + " Recorded\r\nContent-Type: application/json\r\n"
                         "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
}

}  // namespace corvane::testing
