/*
 * Cancels uploads at chosen moments and checks what the caller, the page's events and the backend
 * see of it. The fixture holds the shared state, a runtime that runs uploads as coroutines, and a
 * 40 MiB file; loopback servers stall, refuse or hold back their answer to keep an upload at the
 * wanted point. Uploads and cancels carry order numbers, and a cancel reaches uploads of its path
 * with a lower number, so tests must take numbers in the order the calls are meant to be made.
 * Later tests register uploads without sending anything, or go through the dispatcher, to separate
 * call order from the order in which tasks run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

#include "commands/auth.h"
#include "commands/cancel_upload.h"
#include "commands/dispatcher.h"
#include "commands/upload.h"
#include "fake_app_handle.h"
#include "log_capture.h"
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
        // Set on the listening socket so that accepted connections start out with it. A large
        // receive buffer could take in so much of the body that the sender would stall late or not
        // at all.
        const int small = 64 * 1024;
        ::setsockopt(listener_.socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // Started in the constructor's body, when the atomics declared after thread_ have their
        // initial values; serve() reads them straight away.
        thread_ = std::thread([this] { serve(); });
    }
    ~StalledReceiver() {
        // The thread notices the flag after at most one 20 ms poll when idle. It is joined before
        // the listener is closed, so serve() never polls a closed descriptor.
        stop_ = true;
        thread_.join();
        ::close(listener_.socket);
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(listener_.port); }
    int connections() const { return connections_; }
    // Lets the stalled connection be read to its end; true once the client
    // has hung up on it, with the body bytes that had reached us.
    std::optional<std::uint64_t> drain_until_closed(std::chrono::milliseconds patience) {
        // Draining is never switched off again, so the stall can't be resumed on this receiver.
        // The serving thread adds to received_ before it sets closed_, so the count returned here
        // includes the last bytes read.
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
            // Without a connection the second slot holds -1 and is left out by the count of 1, so
            // its revents stay 0 and the receive branch is skipped.
            pollfd waiting[2] = {{listener_.socket, POLLIN, 0}, {connection, POLLIN, 0}};
            if (::poll(waiting, connection < 0 ? 1 : 2, 20) <= 0) continue;
            if (waiting[0].revents & POLLIN) {
                if (connection >= 0) ::close(connection);
                connection = ::accept(listener_.socket, nullptr, nullptr);
                ++connections_;
                // Reading the head may already bring in the first bytes of the body; they count as
                // received too.
                if (const auto head = testing::read_request_head(connection)) received_ += head->body_start.size();
            }
            // Until draining starts the body is left unread, which fills the socket buffers and
            // blocks the client's sending. POLLHUP is accepted as well, so that a hang-up with
            // nothing left to read is noticed.
            if (connection >= 0 && draining_ && (waiting[1].revents & (POLLIN | POLLHUP))) {
                char buffer[64 * 1024];
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                // 0 is an orderly close and a negative result an error such as a reset; both mean
                // that the client has given up the connection.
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
    // These atomics are how the test and the serving thread talk: stop_ and draining_ are set by
    // the test, while closed_, connections_ and received_ are written by serve().
    std::atomic<bool> stop_ = false;
    std::atomic<bool> draining_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<int> connections_ = 0;
    std::atomic<std::uint64_t> received_ = 0;
};

class CancelUploadTest : public ::testing::Test {
protected:
    // Far larger than the receiver's 64 KiB buffer, so a stalled upload still has most of its body
    // to send when the cancel arrives.
    static constexpr std::size_t kFileSize = 40 * 1024 * 1024;

    void SetUp() override { std::ofstream(path) << std::string(kFileSize, 'c'); }

    void use_backend(std::string base_url) {
        // A failed assertion leaves only this helper; the calling test would carry on with the old
        // address.
        ASSERT_TRUE(state.with([&](AppState& s) { s.api_base_url = std::move(base_url); }));
    }

    // A test server takes seconds to stop while a connection is kept open to
    // it, so the client that keeps them goes first.
    void drop_kept_connections() {
        ASSERT_TRUE(state.with([](AppState& s) { s.http_client = std::make_shared<const HttpClient>(); }));
    }

    // The place each call gets, in the order the test makes them, as the
    // dispatcher gives it to the page's calls.
    CallOrder next_order() { return CallOrder{++calls_made}; }

    std::future<Result<UploadResult>> start_upload(const std::string& file) {
        // next_order() runs here on the test's thread, before the coroutine is handed to the
        // runtime, so the upload's place is fixed however late its task starts.
        return asio::co_spawn(runtime.executor(), commands::upload_file(context, next_order(), file, true),
                              asio::use_future);
    }
    std::future<Result<UploadResult>> start_upload() { return start_upload(path); }

    std::string small_file() {
        const std::string small = scratch / "small.pdf";
        std::ofstream(small) << "%PDF-1.7 small";
        return small;
    }

    // Cancels and says how long the upload took to give up.
    Clock::duration cancel_and_time(std::future<Result<UploadResult>>& upload) {
        // Cancels the fixture's big file, so the future passed in must belong to an upload of that
        // path. The result of the bounded wait is dropped: an upload still running after 10 s
        // shows up as a long duration instead of hanging the test here.
        const auto asked = Clock::now();
        EXPECT_TRUE(commands::cancel_upload(context, next_order(), path));
        upload.wait_for(10s);
        return Clock::now() - asked;
    }

    bool saw_progress_beyond_zero() const {
        for (const auto& event : app.events()) {
            // An upload reports 0 bytes first, so only a non-zero count shows that its body has
            // begun to go out.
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

    std::size_t cancels_kept() {
        // A cancel is kept even when no upload matches it, because the task of an upload asked for
        // earlier may still be waiting to run and must find it.
        return state.with([](AppState& s) { return s.latest_cancels.size(); }).value();
    }

    std::size_t upload_requests(const testing::TestHttpServer& backend) const {
        std::size_t count = 0;
        // Each comparison adds 0 or 1. Requests for the list of graphs have another target and
        // don't count.
        for (const auto& request : backend.requests()) count += request.target == "/api/v1/files/upload";
        return count;
    }

    // Patient, as it costs a passing run nothing: a 40 MiB body sent under
    // ThreadSanitizer on a loaded machine has taken more than 10 s.
    template <typename Condition>
    static bool eventually(Condition condition) {
        // The sleep sits in the loop's step, so the condition is tried at once and then about
        // every 10 ms.
        for (auto end = Clock::now() + 60s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
            if (condition()) return true;
        }
        return false;
    }

    // Raised before use, so the first call of a test gets 1. Each test has its own fixture and
    // starts over.
    std::uint64_t calls_made = 0;
    // The order of these members matters: path is built from scratch, state from the address of
    // graphs, and context from the four members before it.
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
    // The stalled receiver answers no request, so the graph must be in the state beforehand. An
    // upload that finds none there first asks the backend for the list and would wait on it.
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
    // A cancelled upload ends without a "failed" event; the page learns of it from the call's own
    // result.
    EXPECT_THAT(status_kinds(), ::testing::ElementsAre("started"));
    const std::optional<std::uint64_t> received = receiver.drain_until_closed(5s);
    ASSERT_TRUE(received) << "the connection was left open";
    // A complete request would carry at least kFileSize bytes, so fewer show that it was cut off
    // inside the body. The single connection shows that no second attempt was made.
    EXPECT_LT(*received, kFileSize);
    EXPECT_EQ(receiver.connections(), 1);
    EXPECT_EQ(uploads_in_flight(), 0u);
}

// What a pause of the page's batch stands on: the file stopped part-way is
// asked for again after the stop, and goes whole, from its first byte, once.
TEST_F(CancelUploadTest, AFileStoppedPartWayIsSentAgainWholeWhenAskedForAfterTheStop) {
    ASSERT_TRUE(state.with([](AppState& s) {
        s.graphs = {Graph{.id = "g1", .label = "Work", .is_default = true, .node_count = std::nullopt}};
        s.active_graph = s.graphs.front();
    }));
    {
        StalledReceiver receiver;
        use_backend(receiver.base_url());
        auto stopped = start_upload();
        ASSERT_TRUE(eventually([&] { return saw_progress_beyond_zero(); }));
        (void)cancel_and_time(stopped);
        ASSERT_EQ(stopped.get().error(), AppError::cancelled("big.pdf"));
        ASSERT_TRUE(receiver.drain_until_closed(5s));
    }

    testing::TestHttpServer backend;
    std::string received;  // written on the server's thread, read once the upload has answered
    backend.on_post("/api/v1/files/upload", [&received](const httplib::Request& request, httplib::Response& response) {
        received = request.get_file_value("file").content;
        testing::respond_json(201, R"({"file_id":"f1"})")(request, response);
    });
    use_backend(backend.base_url());
    // The fake app keeps the events of both uploads, so this index marks where those of the second
    // begin.
    const std::size_t events_before = app.events().size();
    ASSERT_TRUE(start_upload().get());

    ASSERT_EQ(upload_requests(backend), 1u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 40 MiB strings on a mismatch.
    EXPECT_TRUE(received == std::string(kFileSize, 'c')) << "the whole file in the one request, " << received.size();
    std::vector<Json> sent;
    const std::vector<testing::EmittedEvent> events = app.events();
    for (std::size_t i = events_before; i < events.size(); ++i) {
        if (events[i].name == "upload-progress") sent.push_back(events[i].payload["sentBytes"]);
    }
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 0) << "counted from the start again";
    // Progress counts the file's own bytes and not the form data wrapped around them, so it ends
    // exactly at the file's size.
    EXPECT_EQ(sent.back(), kFileSize);
    drop_kept_connections();
}

TEST_F(CancelUploadTest, DuringTheWaitBetweenAttemptsEndsTheWaitAndTheUpload) {
    testing::TestHttpServer backend;
    backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
    backend.on_post("/api/v1/files/upload", testing::respond_status(503));
    use_backend(backend.base_url());
    testing::LogCapture log;
    auto upload = start_upload();
    // Only once the 503 was read is the upload in its pause: a cancel before
    // that, with the whole body out, leaves the answer to decide.
    ASSERT_TRUE(eventually([&] { return !log.events_named("upload_retrying").empty(); }));
    std::this_thread::sleep_for(300ms);  // inside the 2 s pause

    const Clock::duration took = cancel_and_time(upload);

    EXPECT_LT(took, 1s);
    ASSERT_EQ(upload.wait_for(0s), std::future_status::ready);
    const Result<UploadResult> result = upload.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AppError::cancelled("big.pdf"));
    std::this_thread::sleep_for(2500ms);  // past the time the next attempt would have gone
    // One request for the graphs and one for the upload; another attempt would make it three.
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_THAT(status_kinds(), ::testing::ElementsAre("started"));
    EXPECT_EQ(uploads_in_flight(), 0u);
}

TEST_F(CancelUploadTest, OfAPathThatIsNotUploadingChangesNothing) {
    auto report = commands::UploadInFlight::start(state, next_order(), scratch / "report.pdf");
    ASSERT_TRUE(report);

    // The upload has place 1 and the cancels 2, 3 and 4, so each cancel is late enough to stop it
    // and the path alone decides. The empty path must not be taken as matching every upload.
    EXPECT_TRUE(commands::cancel_upload(context, next_order(), scratch / "other.pdf"));
    EXPECT_TRUE(commands::cancel_upload(context, next_order(), ""));
    EXPECT_FALSE(report->cancellation()->cancelled());

    EXPECT_TRUE(commands::cancel_upload(context, next_order(), scratch / "report.pdf"));
    EXPECT_TRUE(report->cancellation()->cancelled());
}

TEST_F(CancelUploadTest, AnUploadIsForgottenOnceItEnds) {
    {
        // Uploads are counted one by one and not by path, so one path gives two entries, and a
        // single cancel reaches both. Each entry lasts as long as its UploadInFlight object, which
        // is why the count is 0 after the block.
        auto first = commands::UploadInFlight::start(state, next_order(), path);
        auto second = commands::UploadInFlight::start(state, next_order(), path);  // the same path twice at once
        ASSERT_TRUE(first && second);
        EXPECT_EQ(uploads_in_flight(), 2u);
        EXPECT_TRUE(commands::cancel_upload(context, next_order(), path));
        EXPECT_TRUE(first->cancellation()->cancelled());
        EXPECT_TRUE(second->cancellation()->cancelled());
    }
    EXPECT_EQ(uploads_in_flight(), 0u);
}

// The backend holds its answer until the test has cancelled, after the
// whole file reached it: it may have kept the file, so its answer is the
// outcome, and the user's cancel only stops any further attempt.
TEST_F(CancelUploadTest, AfterTheWholeFileHasGoneOutTheAnswerDecides) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        Result<UploadResult> expected;
        std::vector<std::string> status_kinds;
    };
    const Case cases[] = {
        {"kept", 201, R"({"file_id":"f1","original_name":"small.pdf","size_bytes":14})",
         UploadResult{.file_id = "f1", .filename = "small.pdf", .size_bytes = 14, .graph_id = "g1", .node_key = {}},
         {"started", "complete"}},
        {"refused", 503, "",
         std::unexpected(
             AppError::upload("Something went wrong on our end. Try again in a moment.", "small.pdf", true)),
         {"started", "failed"}},
    };
    const std::string file = small_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestHttpServer backend;
        backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
        // The two sides take turns: the test waits for body_received before it cancels, and the
        // handler answers only once this flag is set, which happens after cancel_upload has
        // returned.
        std::atomic<bool> cancelled = false;
        std::promise<void> body_received;
        backend.on_post("/api/v1/files/upload",
                        testing::respond_when([&cancelled] { return cancelled.load(); }, body_received,
                                              testing::respond_json(c.status, c.body)));
        // The round before may have left its graphs in the shared state; clearing them makes each
        // round fetch the list from its own backend.
        ASSERT_TRUE(state.with([&](AppState& s) {
            s.graphs.clear();
            s.active_graph.reset();
        }));
        use_backend(backend.base_url());
        // Events add up over the rounds. The second round starts after "started" and "complete" of
        // the first, so it skips those two and compares only its own.
        const std::size_t events_before = status_kinds().size();

        auto upload = start_upload(file);
        body_received.get_future().wait();
        EXPECT_TRUE(commands::cancel_upload(context, next_order(), file));
        cancelled = true;

        ASSERT_EQ(upload.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(upload.get(), c.expected);
        EXPECT_EQ(upload_requests(backend), 1u) << "a cancelled upload is not tried again";
        const std::vector<std::string> kinds = status_kinds();
        EXPECT_EQ(std::vector(kinds.begin() + static_cast<std::ptrdiff_t>(events_before), kinds.end()),
                  c.status_kinds);
        // Done in each round, as the backend is local to the loop's body and stops at its end.
        drop_kept_connections();
    }
}

// The order numbers are given by hand here, apart from the order in which the calls run. An upload
// is stopped where its number is below the cancel's: 1 against 2 stops it, 2 against 1 does not,
// whichever of them runs first.
struct OrderCase {
    const char* what;
    bool cancel_runs_first;
    std::uint64_t upload_order;
    std::uint64_t cancel_order;
    bool stopped;
};

// Calls run as tasks on the worker pool, so a cancel's task may run before
// the task of the upload it was meant for, or long after that upload ended.
TEST_F(CancelUploadTest, StopsTheUploadsAskedForBeforeItWhicheverTaskRunsFirst) {
    const OrderCase cases[] = {
        {"upload running, then its cancel", false, 1, 2, true},
        {"cancel runs before the upload asked for first", true, 1, 2, true},
        {"a later upload running, then an old cancel", false, 2, 1, false},
        {"an old cancel, then a later upload", true, 2, 1, false},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a path of its own, so a cancel kept from one case can't decide the next.
        const std::string file = scratch / (std::string(c.what) + ".pdf");
        const auto cancel = [&] { EXPECT_TRUE(commands::cancel_upload(context, CallOrder{c.cancel_order}, file)); };
        if (c.cancel_runs_first) cancel();
        auto upload = commands::UploadInFlight::start(state, CallOrder{c.upload_order}, file);
        ASSERT_TRUE(upload);
        if (!c.cancel_runs_first) cancel();
        EXPECT_EQ(upload->cancellation()->cancelled(), c.stopped);
    }
}

// Holds every upload's task back until the test lets it go, as a pool whose
// workers are all busy would.
std::latch* g_uploads_held = nullptr;

asio::awaitable<Result<UploadResult>> held_upload(AppContext& context, CallOrder order, std::string file_path,
                                                  bool window_visible) {
    // This blocks the worker thread itself and does not suspend the coroutine, so a cancel sent
    // meanwhile needs another worker to run on. The pointer must be set before an upload is
    // dispatched. Once counted down the latch stays open, so later uploads pass straight through.
    g_uploads_held->wait();
    co_return co_await commands::upload_file(context, order, std::move(file_path), window_visible);
}

TEST_F(CancelUploadTest, ACancelThatRunsBeforeItsUploadStartsStillStopsItButNoLaterOne) {
    testing::TestHttpServer backend;
    backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
    backend.on_post("/api/v1/files/upload", testing::respond_json(201, R"({"file_id":"f1"})"));
    use_backend(backend.base_url());
    std::latch uploads_held(1);
    g_uploads_held = &uploads_held;
    CommandTable commands = standard_commands();
    // Replaces the standard entry under the same name and arguments, so the dispatcher hands over
    // the context and the call's order just as for the real command. The function is passed as a
    // plain pointer and can't capture the latch, which therefore sits in a global.
    commands["upload_file"] = binding::bind("upload_file", {"filePath", "windowVisible"}, &held_upload);
    Dispatcher dispatcher(context, std::move(commands));
    const std::string file = small_file();
    const Json upload_args{{"filePath", file}, {"windowVisible", true}};
    const auto call = [&dispatcher](std::string_view name, Json args) {
        // The reply may come after this lambda has returned, and a promise can't be copied, so the
        // callback shares ownership of it.
        auto replied = std::make_shared<std::promise<Reply>>();
        EXPECT_TRUE(dispatcher.call(name, std::move(args), [replied](Reply reply) { replied->set_value(reply); }));
        return replied->get_future();
    };

    auto first_upload = call("upload_file", upload_args);
    auto cancel = call("cancel_upload", {{"filePath", file}});
    // Waiting for this reply before opening the latch ensures that the cancel has run while
    // upload_file has not yet begun.
    EXPECT_EQ(cancel.get(), Reply(Json(nullptr)));
    uploads_held.count_down();
    EXPECT_EQ(first_upload.get(), Reply(AppError::cancelled("small.pdf")));
    EXPECT_EQ(upload_requests(backend), 0u) << "sent after its cancel was answered";

    // That cancel came too late for anything else: the next upload of the
    // same file goes.
    auto second_upload = call("upload_file", upload_args);
    const Reply second = second_upload.get();
    ASSERT_TRUE(std::holds_alternative<Json>(second));
    EXPECT_EQ(std::get<Json>(second)["file_id"], "f1");
    EXPECT_EQ(upload_requests(backend), 1u);
    // The first "started" belongs to the cancelled upload: it announces itself even though it
    // sends nothing. The other two events come from the second upload.
    EXPECT_THAT(status_kinds(), ::testing::ElementsAre("started", "started", "complete"));
    // The latch is local to this test, so the global must not go on pointing at it. Both uploads
    // have replied by now and neither needs it.
    g_uploads_held = nullptr;
    drop_kept_connections();
}

TEST_F(CancelUploadTest, ASignOutForgetsTheCancelsItKept) {
    // Nothing is uploading under either path, yet both cancels are kept, which gives the sign-out
    // something to clear.
    ASSERT_TRUE(commands::cancel_upload(context, next_order(), scratch / "a.pdf"));
    ASSERT_TRUE(commands::cancel_upload(context, next_order(), scratch / "b.pdf"));
    EXPECT_EQ(cancels_kept(), 2u);
    ASSERT_TRUE(commands::logout(context));
    EXPECT_EQ(cancels_kept(), 0u);
}

TEST(UploadCancellationPause, LastsItsWholeDelayUnlessCancelled) {
    asio::thread_pool pool(2);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled after 200 ms" : "left alone");
        // A fresh object for each round, since the test cancels it for good. It must outlive the
        // coroutine running on the pool, which the get() below ensures.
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
            // The limit is made up of the 200 ms before the cancel, two steps of the pause and 200
            // ms of slack for scheduling. The uncancelled round has only a lower limit, as a busy
            // machine may make it longer.
            EXPECT_LT(took, 200ms + 2 * UploadCancellation::kPauseStep + 200ms);
        } else {
            EXPECT_GE(took, 1500ms);
        }
    }
}

}  // namespace
}  // namespace corvane
