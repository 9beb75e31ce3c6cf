#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "scratch_directory.h"

namespace corvane::testing {

// A TLS server on loopback whose certificate, made afresh for 127.0.0.1 by
// the openssl tool, nobody has signed: what an intercepting proxy presents.
// It takes one handshake at a time and answers any that succeeds with a 200.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();

    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    // "https://127.0.0.1:<port>", no trailing slash.
    std::string base_url() const;
    // Handshakes that clients began, whether or not they completed.
    int handshakes() const { return handshakes_; }

private:
    void serve();

    ScratchDirectory keys_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> handshakes_ = 0;
    std::thread server_;
};

}  // namespace corvane::testing
