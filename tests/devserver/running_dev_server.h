#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "dev_server.h"
#include "json/json.h"
#include "options.h"

namespace corvane::testing {

// A development server on a free loopback port, in this process, with its own
// data folder and a clock the test moves by hand. Stopped and cleaned up on
// destruction.
class RunningDevServer {
public:
    static constexpr const char* kEmail = "tester@example.com";
    static constexpr const char* kPassword = "correct horse";

    explicit RunningDevServer(devserver::Options options = {});
    ~RunningDevServer();

    RunningDevServer(const RunningDevServer&) = delete;
    RunningDevServer& operator=(const RunningDevServer&) = delete;

    httplib::Client client() const;
    // "http://127.0.0.1:<port>"
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void advance_clock(std::int64_t seconds) { now_ += seconds; }
    const std::filesystem::path& data_folder() const { return data_folder_; }

    // Signs the demo account in through the backend route and returns the
    // whole token response.
    Json sign_in() { return sign_in_as(kEmail, kPassword); }
    Json sign_in_as(const std::string& email, const std::string& password);
    std::string access_token() { return sign_in()["access_token"].get<std::string>(); }

    httplib::Result get_graphs(const std::string& route, const std::string& access_token) const;
    // What /dev/uploads lists.
    Json received_uploads() const;

private:
    std::filesystem::path data_folder_;
    std::atomic<std::int64_t> now_{1'700'000'000};
    devserver::DevServer server_;
    int port_ = 0;
    std::thread thread_;
};

// One multipart part, written out by hand so that tests control every byte
// of the Content-Disposition line.
struct UploadForm {
    std::string field_name = "file";
    std::string filename_parameter = "report.pdf";  // as it appears between the quotes
    std::string content = "%PDF-1.4 test";
    std::string content_type = "application/pdf";
};

inline constexpr const char* kBoundary = "corvane-test-boundary-7f3a";
std::string multipart_body(const UploadForm& form);
std::string multipart_content_type();

httplib::Result post_upload(httplib::Client& client, const std::string& route, const std::string& access_token,
                            const std::string& graph_id, const UploadForm& form);
// Without X-Graph-Id.
httplib::Result post_upload(httplib::Client& client, const std::string& route, const std::string& access_token,
                            const UploadForm& form);

// A curl write callback for tests that read the status, not the body.
std::size_t discard_curl_body(char* data, std::size_t size, std::size_t count, void* context);

}  // namespace corvane::testing
