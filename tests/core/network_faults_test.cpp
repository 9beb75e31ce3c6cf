// Each client the page relies on, played against every way the network or
// the backend can fail it: what the page is told, how many requests went out,
// and that the call comes back at all instead of hanging.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <span>

#include "faulty_http_server.h"
#include "local_paths.h"
#include "network_errors.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "services/auth_service.h"
#include "services/graph_service.h"
#include "services/upload_service.h"

namespace corvane {
namespace {

using testing::kUnreachable;
using testing::kInterrupted;
using namespace std::chrono_literals;
using testing::Fault;
using testing::FaultyHttpServer;

// Short enough that a stalled case costs a second or two, not two minutes.
constexpr HttpLimits kImpatient{.connect_timeout_seconds = 2, .stall_seconds = 1};

struct FaultCase {
    std::optional<Fault> fault;  // nothing: no server listening at all
    AppError expected;
    int requests;
};

std::string refused_base_url() {
    const FaultyHttpServer closed_again(Fault::Unavailable);
    return closed_again.base_url();
}

// Plays every case against a server of its own. `call` makes the client's
// request(s) to the base URL it is given and returns the client's result.
template <typename Call>
void expect_each(std::span<const FaultCase> cases, Call call) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault ? static_cast<int>(*c.fault) : -1);
        std::optional<FaultyHttpServer> server;
        if (c.fault) server.emplace(*c.fault);
        const auto result = call(server ? server->base_url() : refused_base_url());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(server ? server->connections() : 0, c.requests);
        if (c.fault == Fault::EndlessBody) {
            // Each read stops at the cap: the server gets out the cap plus what
            // the socket buffers hold when the client hangs up, well under the
            // cap again. An unbounded read would keep taking bytes for ever.
            EXPECT_GE(server->body_bytes_sent(), HttpClient::kMaxResponseBody);
            EXPECT_LE(server->body_bytes_sent(),
                      static_cast<std::uint64_t>(c.requests) * (2 * HttpClient::kMaxResponseBody));
        }
    }
}

TEST(NetworkFaults, SignInReportsEachFaultOnceWithoutRetrying) {
    const FaultCase cases[] = {
        {std::nullopt, kUnreachable, 0},
        {Fault::CloseWhileReadingRequest, kInterrupted, 1},
        {Fault::CutResponseBody, kInterrupted, 1},
        {Fault::NeverAnswer, kUnreachable, 1},
        {Fault::HeadersThenSilence, kUnreachable, 1},
        {Fault::EndlessBody, kInterrupted, 1},
        {Fault::GarbageBody, kInterrupted, 1},
        {Fault::Unavailable, AppError::network("Corvane is temporarily unavailable. Try again in a few minutes."), 1},
    };
    expect_each(cases, [](const std::string& base_url) {
        const HttpClient http(kImpatient);
        return auth_service::login(http, base_url, "ann@example.com", "pw",
                                   auth_service::AuthServiceEndpoint{base_url, "anon"});
    });
}

TEST(NetworkFaults, GraphListReportsEachFaultOnceWithoutRetrying) {
    const FaultCase cases[] = {
        {std::nullopt, kUnreachable, 0},
        {Fault::CloseWhileReadingRequest, kInterrupted, 1},
        {Fault::CutResponseBody, kInterrupted, 1},
        {Fault::NeverAnswer, kUnreachable, 1},
        {Fault::HeadersThenSilence, kUnreachable, 1},
        {Fault::EndlessBody, kInterrupted, 1},
        {Fault::GarbageBody, kInterrupted, 1},
        {Fault::Unavailable, AppError::graph("Couldn't load your graphs."), 1},
    };
    expect_each(cases, [](const std::string& base_url) {
        const HttpClient http(kImpatient);
        return graph_service::list_graphs(http, base_url, "tok");
    });
}

TEST(NetworkFaults, UploadMakesThreeAttemptsAtItsPacedWaitsThenReportsTheLastFault) {
    const testing::ScratchDirectory scratch;
    const std::string path = scratch / "a.pdf";
    // Large enough that a server hanging up early cuts into the body.
    const std::string bytes(4 << 20, '%');
    std::ofstream(path, std::ios::binary) << bytes;

    const FaultCase cases[] = {
        {std::nullopt, kUnreachable, 0},
        {Fault::CloseWhileReadingRequest, kInterrupted, 3},
        {Fault::CutResponseBody, kInterrupted, 3},
        {Fault::NeverAnswer, kUnreachable, 3},
        {Fault::HeadersThenSilence, kUnreachable, 3},
        {Fault::EndlessBody, kInterrupted, 3},
        {Fault::GarbageBody, kInterrupted, 3},
        {Fault::Unavailable, AppError::upload("Something went wrong on our end. Try again in a moment.", "a.pdf", true),
         3},
    };
    expect_each(cases, [&](const std::string& base_url) {
        std::vector<std::chrono::milliseconds> waits;
        upload_service::RetryWait record = [&](std::chrono::milliseconds delay) -> asio::awaitable<void> {
            waits.push_back(delay);
            co_return;
        };
        const HttpClient http(kImpatient);
        auto result = testing::run_awaitable(upload_service::upload_file(http, base_url, "tok", testing::local_path(path), "g1", record));
        EXPECT_EQ(waits, (std::vector{2000ms, 5000ms}));
        return result;
    });

    std::ifstream left(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), bytes) << "the file is untouched";
}

}  // namespace
}  // namespace corvane
