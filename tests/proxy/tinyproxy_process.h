#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "scratch_directory.h"

namespace corvane::testing {

struct ProxyAccount {
    std::string user;
    std::string password;
};

// A real tinyproxy on a loopback port of its own, with its own configuration
// and log in a scratch folder: every request it forwards is in its log and
// reaches the server with a Via header naming kViaName.
class TinyproxyProcess {
public:
    static constexpr const char* kViaName = "corvane-test-proxy";

    // With `account`, the proxy answers 407 until it is given.
    explicit TinyproxyProcess(std::optional<ProxyAccount> account = std::nullopt);
    ~TinyproxyProcess();
    TinyproxyProcess(const TinyproxyProcess&) = delete;
    TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

    static bool installed();

    // Whether it is accepting connections.
    bool running() const { return running_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string url() const;
    std::string log() const;

private:
    ScratchDirectory folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool running_ = false;
};

// A loopback port nothing listens on at the moment of asking.
int unused_loopback_port();

}  // namespace corvane::testing
