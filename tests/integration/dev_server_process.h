#pragma once

#include <string>
#include <vector>

#include "json/json.h"
#include "watched_child.h"

namespace corvane::testing {

// corvane-devserver as a child process on a free loopback port, with what it
// prints kept for the test. Stopped with SIGTERM when it goes.
class DevServerProcess {
public:
    // `data_folder`: where it stores uploads; `options`: its switches.
    DevServerProcess(const std::string& data_folder, const std::vector<std::string>& options = {});
    ~DevServerProcess();

    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    const std::string& base_url() const { return base_url_; }
    // The demo account it announced on start-up.
    const std::string& email() const { return email_; }
    const std::string& password() const { return password_; }

    // What GET /dev/uploads lists.
    Json received_uploads();
    // Its request log and everything else it printed after the start-up
    // banner, up to now: a request of the test's own marks the end, so no
    // line of an answered request can still be in the pipe. The test's own
    // requests are left out.
    std::vector<std::string> log_lines();
    // The start-up banner alone.
    std::vector<std::string> banner() const;

private:
    static constexpr std::size_t kBannerLines = 3;
    static constexpr const char* kListingPath = "/dev/uploads";

    WatchedChild child_;
    long listings_requested_ = 0;
    std::string base_url_;
    std::string email_;
    std::string password_;
};

}  // namespace corvane::testing
