/*
 * Accepts loopback connections on one thread and plays the chosen fault on each of them in a
 * further thread. A connection is known by its slot, its index in open_connections_: the acceptor
 * appends to that list, the serving thread closes its socket and marks the slot -1. The destructor
 * shuts down whatever is still open, which ends blocked reads and sends, and can then join the
 * threads. The mutex covers the list from all three sides.
 */
#include "faulty_http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/descriptors.h"
#include "raw_http_socket.h"

namespace corvane::testing {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;
// What a captive portal answers instead of the backend.
constexpr std::string_view kPortalPage = "<html><body>Please sign in to the Wi-Fi</body></html>";

struct RequestStart {
    std::size_t body_length = 0;
    std::size_t body_received = 0;  // read along with the head
};

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<RequestStart> read_head(int connection) {
    const std::optional<RequestHead> received = read_request_head(connection);
    if (!received) return std::nullopt;
    // Header names may come in any case, so the search runs on a lowered copy. The line end in the
    // search text ties the match to the start of a line, so a longer name ending in content-length
    // does not count.
    const std::string head = lower(received->head);
    RequestStart start{.body_length = 0, .body_received = received->body_start.size()};
    if (const std::size_t field = head.find("\r\ncontent-length:"); field != std::string::npos) {
        // Seventeen is the length of the search text: two for the line end, fifteen for the name
        // with its colon. stoul skips the blank that follows and stops at the first character that
        // is no digit.
        start.body_length = std::stoul(head.substr(field + 17));
    }
    return start;
}

// Reads until `count` body bytes have come in, or the client stops sending.
bool read_body(int connection, std::size_t count) {
    char buffer[kBuffer];
    while (count > 0) {
        // Asking for no more than count keeps the subtraction below from wrapping round.
        const ssize_t got = ::recv(connection, buffer, std::min(count, sizeof buffer), 0);
        if (got <= 0) return false;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool read_request(int connection) {
    const auto start = read_head(connection);
    // Part of the body may arrive with the head. Of 1000 bytes with 300 already in, 700 are left
    // to read; the inner min makes it 0, not a huge unsigned number, when more came in than was
    // announced.
    return start && read_body(connection, start->body_length - std::min(start->body_length, start->body_received));
}

// Waits for the client to give up (or the server to stop), reading whatever comes.
void stay_silent(int connection) {
    char buffer[kBuffer];
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
}

// Clients go by the number alone, so one reason phrase serves every status.
std::string head_of(int status, std::optional<std::size_t> content_length) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Status" +
                       "\r\nContent-Type: application/json\r\nConnection: close\r\n";
    // Without a length, the body lasts until the connection closes, which is what EndlessBody
    // relies on.
    if (content_length) head += "Content-Length: " + std::to_string(*content_length) + "\r\n";
    return head + "\r\n";
}

}  // namespace

FaultyHttpServer::FaultyHttpServer(Fault fault, int status) : fault_(fault), status_(status) {
    const LoopbackListener listener = listen_on_loopback("FaultyHttpServer");
    listener_ = listener.socket;
    port_ = listener.port;
    // Started last, because the thread uses listener_ at once.
    acceptor_ = std::thread([this] { accept_connections(); });
}

FaultyHttpServer::~FaultyHttpServer() {
    // Wakes the blocked accept, then every connection still waiting on its client.
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
        // Held only for the shutdowns: the serving threads need this mutex in close_connection, so
        // joining them under it would hang. With the acceptor already joined, neither list can
        // grow any more.
        std::lock_guard lock(mutex_);
        for (int connection : open_connections_) {
            if (connection >= 0) ::shutdown(connection, SHUT_RDWR);
        }
    }
    for (std::thread& server : servers_) server.join();
    for (int connection : open_connections_) {
        if (connection >= 0) ::close(connection);
    }
    ::close(listener_);
}

std::string FaultyHttpServer::base_url(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

void FaultyHttpServer::accept_connections() {
    for (;;) {
        const int connection = platform::accept_closed_on_exec(listener_).release();
        if (connection < 0) return;
        ++connections_;
        // Covers both appends, and the new thread waits for it before it reads its slot. It gets
        // an index, not a reference, because the vector may move its elements as it grows.
        std::lock_guard lock(mutex_);
        open_connections_.push_back(connection);
        servers_.emplace_back([this, slot = open_connections_.size() - 1] { serve(slot); });
    }
}

void FaultyHttpServer::close_connection(std::size_t slot, bool reset) {
    // Closing and marking happen under one lock. Otherwise the destructor could shut down a
    // descriptor number that has since been given to something else.
    std::lock_guard lock(mutex_);
    const int connection = open_connections_[slot];
    if (reset) {
        // Lingering for zero seconds makes close drop unsent data and reset the connection instead
        // of ending it in order.
        const linger abort_on_close{.l_onoff = 1, .l_linger = 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    }
    ::close(connection);
    open_connections_[slot] = -1;
}

void FaultyHttpServer::serve(std::size_t slot) {
    const int connection = [&] {
        std::lock_guard lock(mutex_);
        return open_connections_[slot];
    }();
    const auto send_body = [&](std::string_view body) {
        // Counts a piece only when all of it went out; a failed send adds nothing.
        if (send_all(connection, body)) body_bytes_sent_ += body.size();
    };

    switch (fault_) {
    case Fault::CloseWhileReadingRequest:
        // A body of at most 64 KiB is not read beyond what came with the head.
        if (const auto start = read_head(connection); start && start->body_length > kBuffer) {
            read_body(connection, kBuffer);
        }
        close_connection(slot, /*reset=*/true);
        return;
    case Fault::CutResponseBody:
        if (read_request(connection)) {
            // Announces 1000 bytes but sends 10, so the client is left 990 short when the
            // connection closes.
            send_all(connection, head_of(status_, 1000));
            send_body(R"({"items":[)");
        }
        break;
    case Fault::NeverAnswer:
        if (read_request(connection)) stay_silent(connection);
        break;
    case Fault::HeadersThenSilence:
        if (read_request(connection) && send_all(connection, head_of(status_, 1000))) stay_silent(connection);
        break;
    case Fault::EndlessBody:
        if (read_request(connection) && send_all(connection, head_of(status_, std::nullopt))) {
            // The loop ends when a send fails, because the client hung up or the destructor shut
            // the socket down.
            const std::string chunk(kBuffer, ' ');
            while (send_all(connection, chunk)) body_bytes_sent_ += chunk.size();
        }
        break;
    case Fault::GarbageBody:
        if (read_request(connection)) {
            send_all(connection, head_of(200, kPortalPage.size()));
            send_body(kPortalPage);
        }
        break;
    case Fault::Unavailable:
        if (read_request(connection)) {
            const std::string_view busy = R"({"detail":"Service Unavailable"})";
            send_all(connection, head_of(503, busy.size()));
            send_body(busy);
        }
        break;
    case Fault::NotTls: {
        char hello[kBuffer];
        // Whatever arrives first counts as the hello; it is not looked at.
        if (::recv(connection, hello, sizeof hello, 0) > 0) {
            send_all(connection, head_of(200, kPortalPage.size()));
            send_body(kPortalPage);
        }
        break;
    }
    }
    close_connection(slot, /*reset=*/false);
}

}  // namespace corvane::testing
