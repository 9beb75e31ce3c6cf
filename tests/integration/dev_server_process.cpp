/*
 * Launches corvane-devserver as a child, learns its address and demo account from the first lines
 * it prints, and stops it on destruction. The constructor has to parse that banner before uploads
 * can be listed, because the request goes to the address found there. Reading the log builds on
 * the same request: listings are counted as they are sent, and their own lines are awaited in the
 * output as a mark of how far it has come.
 */
#include "dev_server_process.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>

namespace corvane::testing {

using namespace std::chrono_literals;

namespace {

// The backend runs in a cleaned environment, but a sanitizer build's own
// options (its suppressions above all) must reach it as they reach the tests.
std::map<std::string, std::string> dev_server_environment() {
    std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment;
}

}  // namespace

DevServerProcess::DevServerProcess(const std::string& data_folder, const std::vector<std::string>& options)
    : child_(CORVANE_DEVSERVER_PATH, [&] {
          std::vector<std::string> arguments{"--port", "0", "--data-dir", data_folder};
          arguments.insert(arguments.end(), options.begin(), options.end());
          return arguments;
      }(),
             dev_server_environment()) {
    // Returning here keeps banner[0] and banner[1] below from reading past the end; the address
    // and the account then stay empty.
    if (!child_.wait_for_lines(kBannerLines, WatchedChild::Clock::now() + 10s)) {
        ADD_FAILURE() << "corvane-devserver did not start";
        return;
    }
    const std::vector<std::string> banner = child_.lines();
    std::smatch match;
    // Port 0 leaves the choice to the system, so the real port is known only from this line. The
    // whole line has to fit the pattern; extra text fails the test.
    if (std::regex_match(banner[0], match, std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)"))) {
        base_url_ = match[1];
    } else {
        ADD_FAILURE() << "unexpected first line: " << banner[0];
    }
    if (std::regex_match(banner[1], match, std::regex("demo account: (\\S+)  password: (.+)"))) {
        email_ = match[1];
        password_ = match[2];
    } else {
        ADD_FAILURE() << "unexpected second line: " << banner[1];
    }
}

DevServerProcess::~DevServerProcess() {
    child_.send_signal(SIGTERM);
    EXPECT_EQ(child_.finish(WatchedChild::Clock::now() + 10s), 0) << "corvane-devserver did not stop cleanly";
}

Json DevServerProcess::received_uploads() {
    httplib::Client client(base_url_);
    client.set_read_timeout(10);
    const auto response = client.Get(kListingPath);
    ++listings_requested_;
    if (!response || response->status != 200) {
        ADD_FAILURE() << "GET /dev/uploads failed";
        return Json::array();
    }
    return Json::parse(response->body);
}

std::vector<std::string> DevServerProcess::log_lines() {
    const auto is_listing = [](const std::string& line) { return line.find(kListingPath) != std::string::npos; };
    (void)received_uploads();
    const auto deadline = WatchedChild::Clock::now() + 10s;
    std::vector<std::string> lines = child_.lines(kBannerLines);
    while (std::ranges::count_if(lines, is_listing) < listings_requested_) {
        // The wait counts from the very first line, banner included: with 5 log lines seen it asks
        // for 3 + 5 + 1 = 9. The deadline is set once, so other output cannot prolong it.
        if (!child_.wait_for_lines(kBannerLines + lines.size() + 1, deadline)) {
            ADD_FAILURE() << "the request log does not show the test's own requests";
            break;
        }
        lines = child_.lines(kBannerLines);
    }
    std::erase_if(lines, is_listing);
    return lines;
}

std::vector<std::string> DevServerProcess::banner() const {
    std::vector<std::string> lines = child_.lines();
    // Shorter output stays as it is; a plain resize to 3 would pad it with empty strings.
    lines.resize(std::min(lines.size(), kBannerLines));
    return lines;
}

}  // namespace corvane::testing
