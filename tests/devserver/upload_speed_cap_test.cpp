#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "local_paths.h"
#include "run_awaitable.h"
#include "running_dev_server.h"
#include "scratch_directory.h"
#include "services/upload_service.h"

namespace corvane::testing {
namespace {

using SampleClock = std::chrono::steady_clock;

// When the upload reported how many of the file's bytes had gone out.
struct SentSample {
    SampleClock::time_point at;
    std::uint64_t sent;
};

class UploadSpeedCap : public ::testing::Test {
protected:
    std::string file_of_size(std::size_t size) {
        const std::string path = scratch_ / "scan.pdf";
        std::string bytes = "%PDF-1.4\n";
        bytes.resize(size, 'x');
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    Result<UploadResult> upload(const HttpClient& http, const std::string& path, std::uint64_t cap) {
        upload_service::UploadHooks hooks;
        hooks.max_send_bytes_per_second = cap;
        hooks.on_bytes_sent = [this](std::uint64_t sent, std::uint64_t) {
            if (samples_.empty() || samples_.back().sent != sent) samples_.push_back({SampleClock::now(), sent});
        };
        return run_awaitable(upload_service::upload_file(http, server_.base_url(), server_.access_token(),
                                                         local_path(path), std::nullopt,
                                                         upload_service::wait_on_timer, std::move(hooks)));
    }

    ScratchDirectory scratch_;
    RunningDevServer server_;
    std::vector<SentSample> samples_;
};

// The cap is what the user set for the whole line: measured from the end of
// the first burst (curl may send one buffer at once) to the last byte, the
// file goes out at the cap, neither above it nor well under.
TEST_F(UploadSpeedCap, TheFileGoesOutAtTheCap) {
    constexpr std::uint64_t kCap = 128'000;
    constexpr std::size_t kSize = 416'000;
    const HttpClient http;

    ASSERT_TRUE(upload(http, file_of_size(kSize), kCap));

    ASSERT_GE(samples_.size(), 3u);
    const SentSample& first = samples_.front();
    const SentSample& last = samples_.back();
    ASSERT_EQ(last.sent, kSize);
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    const double rate = static_cast<double>(last.sent - first.sent) / seconds;
    EXPECT_NEAR(rate, static_cast<double>(kCap), 0.1 * kCap) << "over " << seconds << " s";
    EXPECT_EQ(server_.received_uploads().at(0)["size"], kSize);
}

// A capped body goes in bursts with pauses between them, longer at a low cap
// than the stall limit here: the pauses are the cap at work, not a stall.
TEST_F(UploadSpeedCap, APausingCappedUploadIsNotTakenForAStall) {
    const HttpClient http(HttpLimits{.connect_timeout_seconds = 2, .stall_seconds = 1});

    const Result<UploadResult> result = upload(http, file_of_size(24'000), 8'000);

    ASSERT_TRUE(result) << result.error().user_message();
    EXPECT_EQ(server_.received_uploads().at(0)["size"], 24'000);
    bool paused_past_the_stall_limit = false;
    for (std::size_t i = 1; i < samples_.size(); ++i) {
        paused_past_the_stall_limit |= samples_[i].at - samples_[i - 1].at > std::chrono::seconds(1);
    }
    EXPECT_TRUE(paused_past_the_stall_limit) << "the cap made no pause the guard could mistake";
}

}  // namespace
}  // namespace corvane::testing
