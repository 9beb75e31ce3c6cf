#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::testing {

// The ways a server or the network between can let a client down, one per
// server. Each is played out on every connection the server accepts.
// The three faults of an answer's body answer with the server's status.
enum class Fault {
    CloseWhileReadingRequest,  // reads the head and a little of the body, then resets the connection
    CutResponseBody,           // promises a longer body than it sends, then closes
    NeverAnswer,               // reads the whole request, then says nothing
    HeadersThenSilence,        // sends a head announcing a body, then says nothing
    EndlessBody,               // an answer whose body goes on until the client hangs up
    GarbageBody,               // a 200 whose body is not JSON
    Unavailable,               // 503 to every request
    NotTls,                    // answers a TLS hello in plain HTTP, as a captive portal does
};

// A loopback server that misbehaves on purpose at the socket level, where a
// well-behaved HTTP library cannot be made to. Each connection is served on a
// thread of its own, so a silent one never keeps the next attempt waiting.
class FaultyHttpServer {
public:
    explicit FaultyHttpServer(Fault fault, int status = 200);
    ~FaultyHttpServer();

    FaultyHttpServer(const FaultyHttpServer&) = delete;
    FaultyHttpServer& operator=(const FaultyHttpServer&) = delete;

    // "<scheme>://127.0.0.1:<port>", no trailing slash.
    std::string base_url(std::string_view scheme = "http") const;

    // Every answer closes its connection, so this is also the number of requests.
    int connections() const { return connections_; }
    // Body bytes this server managed to hand to the network, all connections together.
    std::uint64_t body_bytes_sent() const { return body_bytes_sent_; }

private:
    void accept_connections();
    void serve(std::size_t slot);
    void close_connection(std::size_t slot, bool reset);

    Fault fault_;
    int status_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::atomic<int> connections_ = 0;
    std::atomic<std::uint64_t> body_bytes_sent_ = 0;
    std::mutex mutex_;
    std::vector<int> open_connections_;  // -1 once closed by its thread
    std::vector<std::thread> servers_;
};

}  // namespace corvane::testing
