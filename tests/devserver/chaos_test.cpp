/*
 * Starts a server with a chaos seed picked in advance, sends one upload to it through curl, and
 * compares the answer, the kept uploads and the log with the fault the test drew for itself. Test
 * and server can agree on the fault because a draw depends on settings, route family and index
 * alone. The sign-in comes first and has to go through, since the upload carries its token. The
 * second test asks for the arrivals listing under a fault rate of 1.0, because the first test
 * relies on that listing to answer.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "fault_draw.h"
#include "log_capture.h"
#include "running_dev_server.h"

namespace corvane::testing {
namespace {

using devserver::ChaosSettings;
using devserver::Fault;
using devserver::FaultKind;
using devserver::RouteFamily;
using namespace std::chrono_literals;

// The search needs a None for the sign-in and, in one case, a None for the upload as well. A rate
// of 1.0 would never yield one, and a rate near 0 would make the faulty kinds rare.
constexpr double kRate = 0.5;

// A seed whose first sign-in goes through and whose first upload meets `kind`.
ChaosSettings chaos_whose_first_upload_meets(FaultKind kind) {
    // The loop ends only at a seed that fits, so `kind` has to be one that uploads can draw.
    for (std::uint64_t seed = 0;; ++seed) {
        const ChaosSettings chaos{.seed = seed, .rate = kRate};
        // Index 0 is the first request of its own family, so the sign-in does not use up the draw
        // of the upload that follows it.
        if (devserver::draw_fault(chaos, RouteFamily::Auth, 0).kind == FaultKind::None &&
            devserver::draw_fault(chaos, RouteFamily::Uploads, 0).kind == kind) {
            return chaos;
        }
    }
}

struct Answer {
    CURLcode transfer = CURLE_OK;
    long status = 0;
    std::chrono::milliseconds took{0};
};

// Through curl, as the app sends, so that a reset shows as the app meets it.
Answer upload_through_curl(const RunningDevServer& server, const std::string& access_token) {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    const std::string url = server.base_url() + "/api/v1/files/upload";
    const std::string body = multipart_body(UploadForm{});
    curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + access_token).c_str());
    headers = curl_slist_append(headers, ("Content-Type: " + multipart_content_type()).c_str());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
    // curl keeps this pointer without copying the bytes, so `body` has to outlive the transfer.
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discard_curl_body);
    const auto started = std::chrono::steady_clock::now();
    Answer answer{.transfer = curl_easy_perform(easy.get())};
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    // curl refers to the list during the transfer, so it can be freed only after curl_easy_perform
    // has returned.
    curl_slist_free_all(headers);
    return answer;
}

TEST(DevServerChaos, EachFaultActsOnTheUploadItWasDrawnForAndTheLogSaysWhich) {
    struct Case {
        FaultKind kind;
        bool answered;  // false: the connection was reset instead
        bool kept;
    };
    const Case cases[] = {
        {FaultKind::None, true, true},
        {FaultKind::SlowAnswer, true, true},
        {FaultKind::Stall, true, true},
        {FaultKind::ServerError, true, false},
        {FaultKind::TokenRejected, true, false},
        {FaultKind::ResetBeforeBody, false, false},
        {FaultKind::ResetAfterBody, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(devserver::fault_name(c.kind));
        // Declared before the server, so it is destroyed after it and still exists while the
        // server shuts down.
        const LogCapture log;
        devserver::Options options;
        options.chaos = chaos_whose_first_upload_meets(c.kind);
        // The same draw the server makes for its first upload, repeated here to learn the status
        // and delay to expect.
        const Fault fault = devserver::draw_fault(*options.chaos, RouteFamily::Uploads, 0);
        RunningDevServer server(options);

        const Answer answer = upload_through_curl(server, server.access_token());
        if (c.answered) {
            EXPECT_EQ(answer.transfer, CURLE_OK);
            const long expected_status = c.kind == FaultKind::ServerError     ? fault.status
                                         : c.kind == FaultKind::TokenRejected ? 401
                                                                              : 201;
            EXPECT_EQ(answer.status, expected_status);
        } else {
            // A reset, not a connection closed in order, which curl reports as an empty reply.
            EXPECT_TRUE(answer.transfer == CURLE_SEND_ERROR || answer.transfer == CURLE_RECV_ERROR)
                << curl_easy_strerror(answer.transfer);
        }
        // A lower bound only, as the transfer adds time of its own. For kinds that do not wait the
        // delay is zero and this holds trivially.
        EXPECT_GE(answer.took, fault.delay);
        EXPECT_EQ(server.received_uploads().size(), c.kept ? 1u : 0u);
        EXPECT_TRUE(log.contains("fault=\"" + std::string(devserver::fault_name(c.kind)) + "\""));
    }
}

TEST(DevServerChaos, LeavesTheListingOfArrivalsAlone) {
    devserver::Options options;
    // At rate 1.0 a request that takes part in the draws meets a fault, so twenty plain answers
    // show that the listing takes no part. received_uploads() itself records a failure when the
    // status is not 200.
    options.chaos = ChaosSettings{.seed = 1, .rate = 1.0};
    RunningDevServer server(options);
    for (int request = 0; request < 20; ++request) EXPECT_TRUE(server.received_uploads().empty());
}

}  // namespace
}  // namespace corvane::testing
