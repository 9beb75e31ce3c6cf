// Each client the page relies on, played against every way the network or
// the backend can fail it: what the page is told, how many requests went out,
// and that the call comes back at all instead of hanging.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "faulty_http_server.h"
#include "local_paths.h"
#include "network_errors.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "self_signed_tls_server.h"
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
    int status = 200;  // of the faults that answer
};

// An answer's status arrives whole; only its body is cut off, stalls or never
// ends. The status alone decides the outcome.
std::vector<FaultCase> broken_bodies_of(int status, const AppError& expected, int requests) {
    return {{Fault::CutResponseBody, expected, requests, status},
            {Fault::HeadersThenSilence, expected, requests, status},
            {Fault::EndlessBody, expected, requests, status}};
}

template <typename... Rows>
std::vector<FaultCase> rows(Rows&&... groups) {
    std::vector<FaultCase> all;
    (all.insert(all.end(), groups.begin(), groups.end()), ...);
    return all;
}

const AppError kSessionExpired = AppError::auth("Your session has expired. Please sign in again.", true);

std::string refused_base_url() {
    const FaultyHttpServer closed_again(Fault::Unavailable);
    return closed_again.base_url();
}

// Plays every case against a server of its own. `call` makes the client's
// request(s) to the base URL it is given and returns the client's result.
template <typename Call>
void expect_each(std::span<const FaultCase> cases, Call call) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fault " << (c.fault ? static_cast<int>(*c.fault) : -1) << ", status "
                                          << c.status);
        std::optional<FaultyHttpServer> server;
        if (c.fault) server.emplace(*c.fault, c.status);
        const auto result = call(server ? server->base_url() : refused_base_url());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(server ? server->connections() : 0, c.requests);
        if (c.fault == Fault::EndlessBody) {
            // Each read stops at the cap: the server gets out at most the cap
            // plus what the socket buffers hold when the client hangs up, well
            // under the cap again. An unbounded read would take bytes for ever.
            if (c.status == 200) {
                EXPECT_GE(server->body_bytes_sent(), HttpClient::kMaxResponseBody);
            }
            EXPECT_LE(server->body_bytes_sent(),
                      static_cast<std::uint64_t>(c.requests) * (2 * HttpClient::kMaxResponseBody));
        }
    }
}

TEST(NetworkFaults, SignInReportsEachFaultOnceWithoutRetrying) {
    const AppError kTemporarilyUnavailable =
        AppError::network("Corvane is temporarily unavailable. Try again in a few minutes.");
    const std::vector<FaultCase> cases = {
        {std::nullopt, kUnreachable, 0},
        {Fault::CloseWhileReadingRequest, kInterrupted, 1},
        {Fault::CutResponseBody, kInterrupted, 1},
        {Fault::NeverAnswer, kUnreachable, 1},
        {Fault::HeadersThenSilence, kUnreachable, 1},
        {Fault::EndlessBody, kInterrupted, 1},
        {Fault::GarbageBody, kInterrupted, 1},
        {Fault::Unavailable, kTemporarilyUnavailable, 1},
    };
    const auto all = rows(cases, broken_bodies_of(401, AppError::auth("Incorrect email or password.", true), 1),
                          broken_bodies_of(413, AppError::auth("Unable to sign in. Try again.", true), 1),
                          broken_bodies_of(503, kTemporarilyUnavailable, 1));
    expect_each(all, [](const std::string& base_url) {
        const HttpClient http(kImpatient);
        return auth_service::login(http, base_url, "ann@example.com", "pw",
                                   auth_service::AuthServiceEndpoint{base_url, "anon"});
    });
}

TEST(NetworkFaults, GraphListReportsEachFaultOnceWithoutRetrying) {
    const AppError kCouldNotLoad = AppError::graph("Couldn't load your graphs.");
    const std::vector<FaultCase> cases = {
        {std::nullopt, kUnreachable, 0},
        {Fault::CloseWhileReadingRequest, kInterrupted, 1},
        {Fault::CutResponseBody, kInterrupted, 1},
        {Fault::NeverAnswer, kUnreachable, 1},
        {Fault::HeadersThenSilence, kUnreachable, 1},
        {Fault::EndlessBody, kInterrupted, 1},
        {Fault::GarbageBody, kInterrupted, 1},
        {Fault::Unavailable, kCouldNotLoad, 1},
    };
    const auto all = rows(cases, broken_bodies_of(401, kSessionExpired, 1), broken_bodies_of(413, kCouldNotLoad, 1),
                          broken_bodies_of(503, kCouldNotLoad, 1));
    expect_each(all, [](const std::string& base_url) {
        const HttpClient http(kImpatient);
        return graph_service::list_graphs(http, base_url, "tok");
    });
}

// The file every upload case sends: large enough that a server hanging up
// early cuts into the body.
class UploadFile {
public:
    UploadFile() { std::ofstream(path, std::ios::binary) << bytes; }
    void expect_untouched() const {
        std::ifstream left(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), bytes) << "the file is untouched";
    }

    const testing::ScratchDirectory scratch;
    const std::string path = scratch / "a.pdf";
    const std::string bytes = std::string(4 << 20, '%');
};

upload_service::RetryWait recording_into(std::vector<std::chrono::milliseconds>& waits) {
    return [&waits](std::chrono::milliseconds delay) -> asio::awaitable<void> {
        waits.push_back(delay);
        co_return;
    };
}

TEST(NetworkFaults, UploadMakesThreeAttemptsAtItsPacedWaitsThenReportsTheLastFault) {
    const UploadFile file;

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
        const HttpClient http(kImpatient);
        auto result = testing::run_awaitable(
            upload_service::upload_file(http, base_url, "tok", testing::local_path(file.path), "g1", recording_into(waits)));
        EXPECT_EQ(waits, (std::vector{2000ms, 5000ms}));
        return result;
    });
    file.expect_untouched();
}

// The upload never reads the body of a refusal, so however that body breaks,
// the refusal is reported as soon as its head is in: a stalled 413 does not
// wait out the stall limit and then pass for an unreachable server.
TEST(NetworkFaults, UploadActsOnARefusalAsSoonAsItsStatusArrives) {
    const UploadFile file;
    const auto cases = rows(
        broken_bodies_of(401, kSessionExpired, 1),
        broken_bodies_of(413, AppError::upload("Server rejected the file because it's too large.", "a.pdf", false), 1),
        broken_bodies_of(503, AppError::upload("Something went wrong on our end. Try again in a moment.", "a.pdf", true),
                         3));
    // Patient enough that waiting for a stalled body would show.
    const HttpLimits patient{.connect_timeout_seconds = 2, .stall_seconds = 60};
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(*c.fault) << ", status " << c.status);
        const FaultyHttpServer server(*c.fault, c.status);
        std::vector<std::chrono::milliseconds> waits;
        const HttpClient http(patient);

        const auto started = std::chrono::steady_clock::now();
        const auto result = testing::run_awaitable(
            upload_service::upload_file(http, server.base_url(), "tok", testing::local_path(file.path), "g1", recording_into(waits)));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        EXPECT_EQ(result, std::unexpected(c.expected));
        EXPECT_EQ(server.connections(), c.requests);
        EXPECT_LT(server.body_bytes_sent(), static_cast<std::uint64_t>(c.requests) * HttpClient::kMaxResponseBody);
    }
    file.expect_untouched();
}

// No secure connection is a connection never made, whatever answered.
TEST(NetworkFaults, AFailedTlsHandshakeIsUnreachable) {
    const FaultyHttpServer portal(Fault::NotTls);
    const testing::SelfSignedTlsServer impostor;
    for (const std::string& base_url : {portal.base_url("https"), impostor.base_url()}) {
        SCOPED_TRACE(base_url);
        const HttpClient http(kImpatient);
        EXPECT_EQ(auth_service::login(http, base_url, "ann@example.com", "pw",
                                      auth_service::AuthServiceEndpoint{base_url, "anon"}),
                  std::unexpected(kUnreachable));
    }
    EXPECT_EQ(portal.connections(), 1);
    EXPECT_EQ(impostor.handshakes(), 1);
}

}  // namespace
}  // namespace corvane
