/*
 * Tests how the progress of an upload is reported, first at the throttle alone and then through
 * the whole upload command. The throttle tests feed it a simulated clock, so seconds of sending
 * take no real time, and collect what it lets through as a list of reports. The command tests send
 * a real file to a local HTTP server and read the events that reached a fake app handle. Both
 * check the same promise: a sending runs from zero up to its full size, and the full size is
 * reported once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "commands/upload.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "services/upload_progress.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressThrottle::Clock;

// One report the throttle let through, stamped with the simulated time, so that the rate can be
// measured afterwards.
struct Report {
    Clock::time_point at;
    std::uint64_t sent;
};

// Plays one sending of `total` bytes, `step` more every `gap`, through the
// throttle and returns what it let through.
std::vector<Report> play_sending(ProgressThrottle& throttle, Clock::time_point& now, std::uint64_t total,
                                 std::uint64_t step, Clock::duration gap) {
    std::vector<Report> reports;
    // The throttle may hold back even the opening zero, so it is recorded only when start_sending
    // agrees. The clock is the caller's own and moves on with each call, so several sendings in a
    // row share one timeline.
    if (throttle.start_sending(now)) reports.push_back({now, 0});
    for (std::uint64_t sent = 0; sent < total;) {
        now += gap;
        // The last step is cut to the total. A step that does not divide it still ends exactly
        // there, which is also what stops the loop.
        sent = std::min(total, sent + step);
        if (throttle.offer(sent, total, now)) reports.push_back({now, sent});
    }
    // curl goes on calling while the answer is awaited.
    for (int late = 0; late < 5; ++late) {
        // These calls repeat the full size. They give a throttle that held the end back five more
        // chances, and one that already reported it five chances to report it twice.
        now += gap;
        if (throttle.offer(total, total, now)) reports.push_back({now, total});
    }
    return reports;
}

// Counts the reports within one second of each report and returns the largest count, or 0 for an
// empty list. Starting windows only at reports is enough, since the fullest window can be slid
// forward until it begins at one. The list must be in time order, because the inner loop stops at
// the first report a full second away; that one already belongs to the next second.
std::size_t most_in_any_second(const std::vector<Report>& reports) {
    std::size_t most = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        std::size_t within = 0;
        for (std::size_t j = i; j < reports.size() && reports[j].at - reports[i].at < 1s; ++j) ++within;
        most = std::max(most, within);
    }
    return most;
}

TEST(ProgressThrottle, ReportsFromZeroToTheEndAtMostTenASecondAndTheEndOnce) {
    struct Case {
        const char* label;
        std::uint64_t total;
        std::uint64_t step;
        Clock::duration gap;
    };
    // The last case takes 100 steps of 110 ms. If every step were let through, the reports at 0,
    // 110 and so on up to 990 ms would put 10 into one second. The fast link is over after 50
    // steps of 100 us, so its end has to come through only 5 ms or so after its zero.
    const Case cases[] = {
        {"a slow link: 3 s of small steps", 3'000'000, 1'000, 1ms},
        {"a fast link: done in 5 ms", 50'000'000, 1'000'000, 100us},
        {"one step", 10, 10, 1ms},
        {"steps a little slower than the gap", 1'000'000, 10'000, 110ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProgressThrottle throttle;
        Clock::time_point now{};
        const std::vector<Report> reports = play_sending(throttle, now, c.total, c.step, c.gap);

        // front() and back() below are undefined on an empty list, so the test has to stop here.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front().sent, 0u);
        EXPECT_EQ(reports.back().sent, c.total);
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.sent == c.total; }), 1);
        for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1].sent, reports[i].sent);
        EXPECT_LE(most_in_any_second(reports), ProgressThrottle::kMaxPerSecond);
    }
}

TEST(ProgressThrottle, ASlowSendingIsReportedAboutTenTimesASecond) {
    ProgressThrottle throttle;
    Clock::time_point now{};
    const std::vector<Report> reports = play_sending(throttle, now, 3'000'000, 1'000, 1ms);
    // 3 s of sending: neither flooded nor starved.
    EXPECT_GE(reports.size(), 20u);
    // Ten a second over 3 s make 30, and the opening zero and the end may come on top.
    EXPECT_LE(reports.size(), 32u);
}

TEST(ProgressThrottle, EverySendingStartsAgainFromZero) {
    ProgressThrottle throttle;
    Clock::time_point now{};
    // 100 steps of 20 ms take 2 s. The same throttle then serves the second sending, so anything
    // it remembers of the first one's full size must not swallow the new zero.
    const auto first = play_sending(throttle, now, 1'000'000, 10'000, 20ms);
    now += 2s;  // the pause before the next attempt
    const auto second = play_sending(throttle, now, 1'000'000, 10'000, 20ms);

    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.back().sent, 1'000'000u);
    EXPECT_EQ(second.front().sent, 0u);
    EXPECT_EQ(second.back().sent, 1'000'000u);
}

TEST(ProgressThrottle, ASecondSendingRightAfterTheFirstStillEndsAndStaysWithinTenASecond) {
    // A first route that answers 404 only once the body is in: the file goes
    // again at once, and only the next attempt waits.
    struct Sending {
        std::uint64_t step;
        Clock::duration gap;
    };
    // Steps of 500,000 finish a sending in 2 ms, and the five late calls bring it to 7 ms. Two
    // sendings then have both their ends within about 14 ms, so an end cannot be made to wait for
    // a fixed gap after the report before it.
    const std::pair<const char*, std::vector<Sending>> cases[] = {
        {"slow, then fast", {{1'000, 1ms}, {100'000, 1ms}}},
        {"fast, then slow", {{100'000, 1ms}, {1'000, 1ms}}},
        {"slow twice", {{1'000, 1ms}, {1'000, 1ms}}},
        {"fast twice", {{500'000, 1ms}, {500'000, 1ms}}},
    };
    for (const auto& [label, sendings] : cases) {
        SCOPED_TRACE(label);
        ProgressThrottle throttle;
        Clock::time_point now{};
        std::vector<Report> all;
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (const Sending& sending : sendings) {
                const auto reports = play_sending(throttle, now, 1'000'000, sending.step, sending.gap);
                ASSERT_FALSE(reports.empty());
                // Only the end is required here. An opening zero that is held back, because the
                // sending before has just reported, passes this test.
                EXPECT_EQ(reports.back().sent, 1'000'000u);
                all.insert(all.end(), reports.begin(), reports.end());
            }
            now += 2s;
        }
        // Measured over the joined list, so that a second reaching from one sending into the next
        // counts as well.
        EXPECT_LE(most_in_any_second(all), ProgressThrottle::kMaxPerSecond);
    }
}

// The sendings the page saw, each as its list of byte counts.
std::vector<std::vector<std::uint64_t>> sendings_in(const testing::FakeAppHandle& app) {
    std::vector<std::vector<std::uint64_t>> sendings;
    for (const auto& event : app.events()) {
        if (event.name != "upload-progress") continue;
        const auto sent = event.payload["sentBytes"].get<std::uint64_t>();
        // A zero opens a new list. A later sending that lacked its zero would run on in the list
        // before it, and the callers notice that by the number of lists.
        if (sent == 0) sendings.emplace_back();
        if (sendings.empty()) {
            ADD_FAILURE() << "a sending began at " << sent << " instead of 0";
            // ADD_FAILURE does not end the function, and back() below needs a list to exist.
            sendings.emplace_back();
        }
        sendings.back().push_back(sent);
    }
    return sendings;
}

// The command end: what the page receives while a real request goes out.
class UploadProgressEventsTest : public ::testing::Test {
protected:
    static constexpr std::size_t kFileSize = 3 * 1024 * 1024 + 17;

    void SetUp() override {
        std::ofstream(path) << std::string(kFileSize, 'p');
        backend.on_get("/api/v1/graphs",
                       testing::respond_json(200, R"({"items":[{"id":"g1","name":"Work","is_default":true}]})"));
    }

    // The order of these members matters, as they are built from top to bottom: path needs
    // scratch, state needs the address of the running backend, and context refers to the four
    // before it.
    testing::ScratchDirectory scratch;
    std::string path = scratch / "big.pdf";
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(UploadProgressEventsTest, ComeBetweenStartedAndCompleteFromZeroToTheWholeFile) {
    backend.on_post("/api/v1/files/upload", testing::respond_json(201, R"({"file_id":"f1"})"));

    ASSERT_TRUE(testing::run_awaitable(commands::upload_file(context, CallOrder{1}, path, true)));

    const auto events = app.events();
    // The least possible is the opening status, a zero, the full size and the closing status.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().name, "upload-status");
    EXPECT_EQ(events.back().payload["kind"], "complete");
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].name, "upload-progress");
        // How many bytes a report names depends on timing, so sentBytes is taken from the event
        // itself. Comparing the whole object still pins the other values and rules out extra
        // fields.
        EXPECT_EQ(events[i].payload, (Json{{"filename", "big.pdf"},
                                           {"filePath", path},
                                           {"sentBytes", events[i].payload["sentBytes"]},
                                           {"totalBytes", kFileSize}}));
    }
    const auto sendings = sendings_in(app);
    ASSERT_EQ(sendings.size(), 1u);
    EXPECT_EQ(sendings[0].front(), 0u);
    EXPECT_EQ(sendings[0].back(), kFileSize);
    EXPECT_TRUE(std::is_sorted(sendings[0].begin(), sendings[0].end()));
    EXPECT_EQ(std::count(sendings[0].begin(), sendings[0].end(), kFileSize), 1);
}

TEST_F(UploadProgressEventsTest, StartAgainFromZeroWheneverTheFileIsSentAgain) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, int>> answers;  // route and its status
    };
    const Case cases[] = {
        {"the older route after a 404", {{"/api/v1/files/upload", 404}, {"/api/files/upload", 201}}},
        {"the next attempt after a 503", {{"/api/v1/files/upload", 503}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TestHttpServer server;
        server.on_get("/api/v1/graphs",
                      testing::respond_json(200, R"({"items":[{"id":"g1","name":"Work","is_default":true}]})"));
        // Both routes share one count, so only the very first request gets its listed status and
        // later ones get 201 on either route. The handlers hold the count by shared ownership,
        // because server is declared earlier and so outlives this variable.
        auto answered = std::make_shared<int>(0);
        for (const auto& [route, status] : c.answers) {
            server.on_post(route, [status, answered](const httplib::Request&, httplib::Response& response) {
                // A failing status once; the file is taken the next time.
                response.status = (*answered)++ == 0 ? status : 201;
                response.set_content("{}", "application/json");
            });
        }
        // The state is tied to one server address, so each case needs its own, and a fresh app
        // handle keeps the events of one case out of the next.
        SharedState fresh{testing::state_for_backend(server.base_url(), {},
                                                     Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        testing::FakeAppHandle events;
        AppContext fresh_context{fresh, events, runtime, credentials};

        ASSERT_TRUE(testing::run_awaitable(commands::upload_file(fresh_context, CallOrder{1}, path, true)));

        const auto sendings = sendings_in(events);
        // Each list begins with a zero by the way sendings_in splits them, so two lists mean that
        // the count really started over.
        ASSERT_EQ(sendings.size(), 2u);
        for (const auto& sending : sendings) {
            EXPECT_EQ(sending.back(), kFileSize);
            EXPECT_EQ(std::count(sending.begin(), sending.end(), kFileSize), 1);
        }
    }
}

}  // namespace
}  // namespace corvane
