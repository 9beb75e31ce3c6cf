#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "commands/cancel_upload.h"
#include "commands/upload.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "raw_http_socket.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kGraphs = R"({"items":[{"id":"g1","name":"Work","is_default":true}]})";

// A backend that takes the head of an upload and then stops reading, the way
// a slow uplink looks from the sending end: the body stalls half-way.
class StalledReceiver {
public:
    StalledReceiver() : listener_(testing::listen_on_loopback("StalledReceiver")) {
        const int small = 64 * 1024;
        ::setsockopt(listener_.socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        thread_ = std::thread([this] { serve(); });
    }
    ~StalledReceiver() {
        stop_ = true;
        thread_.join();
        ::close(listener_.socket);
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(listener_.port); }
    int connections() const { return connections_; }
    // Lets the stalled connection be read to its end; true once the client
    // has hung up on it, with the body bytes that had reached us.
    std::optional<std::uint64_t> drain_until_closed(std::chrono::milliseconds patience) {
        draining_ = true;
        const auto end = Clock::now() + patience;
        while (Clock::now() < end) {
            if (closed_) return received_.load();
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

private:
    void serve() {
        int connection = -1;
        while (!stop_) {
            pollfd waiting[2] = {{listener_.socket, POLLIN, 0}, {connection, POLLIN, 0}};
            if (::poll(waiting, connection < 0 ? 1 : 2, 20) <= 0) continue;
            if (waiting[0].revents & POLLIN) {
                if (connection >= 0) ::close(connection);
                connection = ::accept(listener_.socket, nullptr, nullptr);
                ++connections_;
                if (const auto head = testing::read_request_head(connection)) received_ += head->body_start.size();
            }
            if (connection >= 0 && draining_ && (waiting[1].revents & (POLLIN | POLLHUP))) {
                char buffer[64 * 1024];
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    closed_ = true;
                    ::close(connection);
                    connection = -1;
                } else {
                    received_ += static_cast<std::uint64_t>(got);
                }
            }
        }
        if (connection >= 0) ::close(connection);
    }

    testing::LoopbackListener listener_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> draining_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<int> connections_ = 0;
    std::atomic<std::uint64_t> received_ = 0;
};

class CancelUploadTest : public ::testing::Test {
protected:
    static constexpr std::size_t kFileSize = 40 * 1024 * 1024;

    void SetUp() override { std::ofstream(path) << std::string(kFileSize, 'c'); }

    void use_backend(std::string base_url) {
        ASSERT_TRUE(state.with([&](AppState& s) { s.api_base_url = std::move(base_url); }));
    }

    std::future<Result<UploadResult>> start_upload() {
        return asio::co_spawn(runtime.executor(), commands::upload_file(context, path, true), asio::use_future);
    }

    // Cancels and says how long the upload took to give up.
    Clock::duration cancel_and_time(std::future<Result<UploadResult>>& upload) {
        const auto asked = Clock::now();
        EXPECT_TRUE(commands::cancel_upload(context, path));
        upload.wait_for(10s);
        return Clock::now() - asked;
    }

    bool saw_progress_beyond_zero() const {
        for (const auto& event : app.events()) {
            if (event.name == "upload-progress" && event.payload["sentBytes"] != 0) return true;
        }
        return false;
    }

    std::vector<std::string> status_kinds() const {
        std::vector<std::string> kinds;
        for (const auto& event : app.events()) {
            if (event.name == "upload-status") kinds.push_back(event.payload["kind"]);
        }
        return kinds;
    }

    std::size_t uploads_in_flight() {
        return state.with([](AppState& s) { return s.uploads_in_flight.size(); }).value();
    }

    template <typename Condition>
    static bool eventually(Condition condition) {
        for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
            if (condition()) return true;
        }
        return false;
    }

    testing::ScratchDirectory scratch;
    std::string path = scratch / "big.pdf";
    testing::TestHttpServer graphs;
    SharedState state{testing::state_for_backend(graphs.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(CancelUploadTest, WhileSendingAbortsTheRequestWithinASecondAndNeverRetries) {
    StalledReceiver receiver;
    ASSERT_TRUE(state.with([](AppState& s) {
        s.graphs = {Graph{.id = "g1", .label = "Work", .is_default = true, .node_count = std::nullopt}};
        s.active_graph = s.graphs.front();
    }));
    use_backend(receiver.base_url());
    auto upload = start_upload();
    ASSERT_TRUE(eventually([&] { return saw_progress_beyond_zero(); }));
    std::this_thread::sleep_for(300ms);  // well into the stall

    const Clock::duration took = cancel_and_time(upload);

    EXPECT_LT(took, 1s);
    ASSERT_EQ(upload.wait_for(0s), std::future_status::ready);
    const Result<UploadResult> result = upload.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_json(), (Json{{"type", "Cancelled"}, {"message", "Upload cancelled."}, {"filename", "big.pdf"}}));
    EXPECT_THAT(status_kinds(), ::testing::ElementsAre("started"));
    const std::optional<std::uint64_t> received = receiver.drain_until_closed(5s);
    ASSERT_TRUE(received) << "the connection was left open";
    EXPECT_LT(*received, kFileSize);
    EXPECT_EQ(receiver.connections(), 1);
    EXPECT_EQ(uploads_in_flight(), 0u);
}

TEST_F(CancelUploadTest, DuringTheWaitBetweenAttemptsEndsTheWaitAndTheUpload) {
    testing::TestHttpServer backend;
    backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
    backend.on_post("/api/v1/files/upload", testing::respond_status(503));
    use_backend(backend.base_url());
    auto upload = start_upload();
    ASSERT_TRUE(eventually([&] { return backend.requests().size() == 2; }));  // the graphs, one upload
    std::this_thread::sleep_for(300ms);  // inside the 2 s pause

    const Clock::duration took = cancel_and_time(upload);

    EXPECT_LT(took, 1s);
    ASSERT_EQ(upload.wait_for(0s), std::future_status::ready);
    const Result<UploadResult> result = upload.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AppError::cancelled("big.pdf"));
    std::this_thread::sleep_for(2500ms);  // past the time the next attempt would have gone
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_THAT(status_kinds(), ::testing::ElementsAre("started"));
    EXPECT_EQ(uploads_in_flight(), 0u);
}

TEST_F(CancelUploadTest, OfAPathThatIsNotUploadingChangesNothing) {
    auto report = commands::UploadInFlight::start(state, scratch / "report.pdf");
    ASSERT_TRUE(report);

    EXPECT_TRUE(commands::cancel_upload(context, scratch / "other.pdf"));
    EXPECT_TRUE(commands::cancel_upload(context, ""));
    EXPECT_FALSE(report->cancellation()->cancelled());

    EXPECT_TRUE(commands::cancel_upload(context, scratch / "report.pdf"));
    EXPECT_TRUE(report->cancellation()->cancelled());
}

TEST_F(CancelUploadTest, AnUploadIsForgottenOnceItEnds) {
    {
        auto first = commands::UploadInFlight::start(state, path);
        auto second = commands::UploadInFlight::start(state, path);  // the same path twice at once
        ASSERT_TRUE(first && second);
        EXPECT_EQ(uploads_in_flight(), 2u);
        EXPECT_TRUE(commands::cancel_upload(context, path));
        EXPECT_TRUE(first->cancellation()->cancelled());
        EXPECT_TRUE(second->cancellation()->cancelled());
    }
    EXPECT_EQ(uploads_in_flight(), 0u);
}

TEST(UploadCancellationPause, LastsItsWholeDelayUnlessCancelled) {
    asio::thread_pool pool(2);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled after 200 ms" : "left alone");
        UploadCancellation cancellation;
        const auto started = Clock::now();
        auto paused = asio::co_spawn(pool, cancellation.pause(1500ms), asio::use_future);
        if (cancel) {
            std::this_thread::sleep_for(200ms);
            cancellation.cancel();
        }
        paused.get();
        const auto took = Clock::now() - started;
        if (cancel) {
            EXPECT_LT(took, 200ms + 2 * UploadCancellation::kPauseStep + 200ms);
        } else {
            EXPECT_GE(took, 1500ms);
        }
    }
}

}  // namespace
}  // namespace corvane
