/*
 * Runs the upload command from start to finish against a scripted local backend and checks its
 * result, the status events sent to the page, the requests made and the log. An upload announces
 * itself as started, finds the session and the graph, sends the file, and on a 401 refreshes the
 * token and sends once more. The tests follow that path and stop it at different points, since the
 * point decides whether a "failed" event follows or only the returned error tells. The tables of
 * cases build a new server, state and app handle per row, so that no token, graph or event carries
 * over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "commands/auth.h"
#include "commands/upload.h"
#include "fake_app_handle.h"
#include "log_capture.h"
#include "memory_credential_store.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::EmittedEvent;
using namespace std::string_literals;

const std::string kUpload = "/api/v1/files/upload";
const std::string kRefresh = "/api/v1/auth/refresh";
const std::string kGraphs = R"({"items":[{"id":"g1","name":"Work","is_default":true}]})";
// Both tokens differ from those in the fixture's session, so an Authorization header shows whether
// it was sent before or after the refresh.
const std::string kRefreshed =
    R"({"access_token":"access2","refresh_token":"refresh2","expires_in":3600,"user":{"id":"u1","email":"a@b.c"}})";
const AppError kExpired = AppError::auth("Your session has expired. Please sign in again.", true);

// The expected payload is made from UploadStatusEvent through the same conversion to Json, so a
// test need not spell out its fields.
EmittedEvent status(std::string kind, std::string filename, std::optional<std::string> message = std::nullopt) {
    return {"upload-status", Json(UploadStatusEvent{std::move(kind), std::move(filename), std::move(message)})};
}

// The status events among everything the upload emitted.
std::vector<EmittedEvent> statuses(const testing::FakeAppHandle& app) {
    std::vector<EmittedEvent> found;
    for (EmittedEvent& event : app.events()) {
        if (event.name == "upload-status") found.push_back(std::move(event));
    }
    return found;
}

// Answers each request to `path` with the next status of the script, the last one for ever after.
testing::TestHttpServer::Handler answer_in_turn(std::vector<int> statuses, std::string body) {
    // The count is shared by pointer: the handler may be copied, and every copy has to go on from
    // the same place.
    auto next = std::make_shared<std::size_t>(0);
    return [statuses, body, next](const httplib::Request&, httplib::Response& response) {
        // The index stops at the last entry: {401, 201} answers 401, then 201 from there on. The
        // script must hold at least one status, or size() - 1 wraps round.
        response.status = statuses[std::min(*next, statuses.size() - 1)];
        ++*next;
        response.set_content(body, "application/json");
    };
}

class UploadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(scratch / "report.pdf") << "%PDF-1.7 report";
        std::ofstream(scratch / "secret.txt") << "not for the backend";
        // The tests that use this backend get the graph list from here, unless they set an active
        // graph first.
        backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
    }

    // Runs the awaitable to its end on the calling thread, so the events and requests are complete
    // when it returns.
    Result<UploadResult> upload(const std::string& path, bool window_visible = true) {
        return testing::run_awaitable(commands::upload_file(context, CallOrder{1}, path, window_visible));
    }

    // Gives one Authorization value per request to the target, so the size counts the requests and
    // the elements show which token each one carried.
    std::vector<std::string> asked(const std::string& target) const {
        std::vector<std::string> found;
        for (const auto& request : backend.requests()) {
            if (request.target == target) found.push_back(request.header("Authorization"));
        }
        return found;
    }

    testing::ScratchDirectory scratch;
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(UploadCommandTest, LoadsTheGraphsItselfAndSendsToTheOneChosen) {
    backend.on_post(kUpload, testing::respond_json(201, R"({"file_id":"f1"})"));
    testing::LogCapture log;

    const auto result = upload(scratch / "report.pdf");
    // The reply holds nothing but file_id. The name comes from the path and the graph from the
    // loaded list, while size_bytes is 0 even though the file has content.
    EXPECT_EQ(result, (UploadResult{.file_id = "f1", .filename = "report.pdf", .size_bytes = 0, .graph_id = "g1",
                                    .node_key = std::nullopt}));
    // The last request is the upload, as the graph list has to be loaded before it.
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g1");
    // The chosen graph is kept in the state, not just used for this one upload.
    EXPECT_EQ(state.with([](AppState& s) { return s.active_graph->id; }).value(), "g1");
    EXPECT_THAT(statuses(app), ElementsAre(status("started", "report.pdf"), status("complete", "report.pdf")));
    EXPECT_THAT(log.events_named("upload_started"), ElementsAre(R"(upload_started filename="report.pdf" graph_id="g1")"));
    EXPECT_THAT(log.events_named("upload_completed"),
                ElementsAre(R"(upload_completed filename="report.pdf" file_id="f1" graph_id="g1" status="processing")"));
}

TEST_F(UploadCommandTest, TheDefaultGraphIsNoGraphHeader) {
    backend.on_post(kUpload, testing::respond_json(201, "{}"));
    // Setting the active graph beforehand spares the command its request for the list, as the
    // check on /api/v1/graphs shows.
    ASSERT_TRUE(state.with([](AppState& s) {
        s.graphs = {Graph{.id = "default", .label = "Default", .is_default = true, .node_count = std::nullopt}};
        s.active_graph = s.graphs.front();
    }));

    EXPECT_EQ(upload(scratch / "report.pdf")->graph_id, "default");
    EXPECT_THAT(asked("/api/v1/graphs"), IsEmpty());
    // The is_default flag is not what drops the header: g1 in kGraphs carries the flag too and is
    // still sent by id.
    EXPECT_FALSE(backend.requests().back().has_header("X-Graph-Id"));
}

TEST_F(UploadCommandTest, EventsComeInTheOrderOfEachOutcome) {
    std::ofstream(scratch / "empty.pdf").flush();
    // One row: how the upload route answers, what is uploaded, and the result and events that must
    // follow. An expected value of {} means success.
    struct Case {
        const char* label;
        std::vector<int> upload_statuses;  // empty: the route is not scripted
        std::string path;
        bool window_visible;
        Result<void> expected;
        std::vector<EmittedEvent> events;
    };
    const auto fails_with = [](AppError error) -> Result<void> { return std::unexpected(std::move(error)); };
    const AppError too_large = AppError::upload("Server rejected the file because it's too large.", "report.pdf", false);
    const AppError empty = AppError::file("This file is empty.", scratch / "empty.pdf");
    // The path "/" has neither a name nor an extension. The message therefore begins with a bare
    // dot, and the events fall back to the name "file".
    const AppError no_type = AppError::file(". files aren't supported. Try PDF, DOCX, or images.", "/");
    // Cut at the NUL, this would be secret.txt sent as a PDF.
    const std::string nul_path = scratch / "secret.txt\0.pdf"s;
    // The whole path is reported as not found although secret.txt exists. The s suffix on the
    // literal is what keeps the characters after the NUL.
    const AppError not_found = AppError::file_not_found(nul_path);
    // An unseen success sends "started" but no "complete". The two refresh rows differ only in
    // their scripts: {401} refuses the second attempt as well and ends in kExpired, while {401,
    // 201} accepts it and leaves no trace of the refresh among the events.
    const Case cases[] = {
        {"success", {201}, scratch / "report.pdf", true, {},
         {status("started", "report.pdf"), status("complete", "report.pdf")}},
        {"success unseen", {201}, scratch / "report.pdf", false, {}, {status("started", "report.pdf")}},
        {"refused", {413}, scratch / "report.pdf", true, fails_with(too_large),
         {status("started", "report.pdf"), status("failed", "report.pdf", too_large.message())}},
        {"empty file", {}, scratch / "empty.pdf", true, fails_with(empty),
         {status("started", "empty.pdf"), status("failed", "empty.pdf", empty.message())}},
        {"no file name", {}, "/", true, fails_with(no_type),
         {status("started", "file"), status("failed", "file", no_type.message())}},
        {"a NUL in the path", {201}, nul_path, true, fails_with(not_found),
         {status("started", "secret.txt\0.pdf"s), status("failed", "secret.txt\0.pdf"s, not_found.message())}},
        {"refused twice after a refresh", {401}, scratch / "report.pdf", true, fails_with(kExpired),
         {status("started", "report.pdf"), status("failed", "report.pdf", kExpired.message())}},
        {"cured by a refresh", {401, 201}, scratch / "report.pdf", true, {},
         {status("started", "report.pdf"), status("complete", "report.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // With a server and state of its own, a row starts with the token "access" and no graphs,
        // whatever the row before did.
        testing::TestHttpServer server;
        server.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
        server.on_post(kRefresh, testing::respond_json(200, kRefreshed));
        // answer_in_turn can't take an empty script, so the rows that fail before sending leave
        // the route out.
        if (!c.upload_statuses.empty()) server.on_post(kUpload, answer_in_turn(c.upload_statuses, "{}"));
        SharedState fresh{testing::state_for_backend(server.base_url(), {},
                                                     Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        testing::FakeAppHandle events;
        AppContext fresh_context{fresh, events, runtime, credentials};

        const auto result =
            testing::run_awaitable(commands::upload_file(fresh_context, CallOrder{1}, c.path, c.window_visible));
        // Success is only checked as such; the fields of the result are covered by the first test.
        if (c.expected) {
            EXPECT_TRUE(result);
        } else {
            EXPECT_EQ(result, std::unexpected(c.expected.error()));
        }
        // Comparing the whole list checks the order and also that nothing was sent beyond it.
        EXPECT_EQ(statuses(events), c.events);
    }
}

TEST_F(UploadCommandTest, ValidationFailuresSendNothing) {
    std::ofstream(scratch / "empty.pdf").flush();
    // The second path would reach an existing file if cut at the NUL, so a request here would mean
    // that the wrong file was sent.
    for (const std::string& path : {scratch / "empty.pdf", scratch / "secret.txt\0.pdf"s}) {
        EXPECT_FALSE(upload(path)) << path;
    }
    EXPECT_THAT(asked(kUpload), IsEmpty());
}

TEST_F(UploadCommandTest, ARefusedTokenIsRefreshedOnceAndKeptInMemoryOnly) {
    backend.on_post(kRefresh, testing::respond_json(200, kRefreshed));
    // The first send is refused and the second accepted, so one refresh is enough.
    backend.on_post(kUpload, answer_in_turn({401, 201}, "{}"));
    testing::LogCapture log;

    EXPECT_TRUE(upload(scratch / "report.pdf"));
    // The second attempt has to carry the new token; sending the old one again would give the same
    // refusal.
    EXPECT_THAT(asked(kUpload), ElementsAre("Bearer access", "Bearer access2"));
    EXPECT_EQ(asked(kRefresh).size(), 1u);
    EXPECT_EQ(state.with([](AppState& s) { return s.session->access_token; }).value(), "access2");
    // No operation at all on the store: the new refresh token stays in the state and is not
    // written out.
    EXPECT_THAT(credentials.operations(), IsEmpty());
    EXPECT_THAT(log.events_named("upload_auth_retry"), ElementsAre(R"(upload_auth_retry filename="report.pdf")"));
}

TEST_F(UploadCommandTest, ASecondRefusalIsFinal) {
    backend.on_post(kRefresh, testing::respond_json(200, kRefreshed));
    // Refuses each attempt, the one with the fresh token included.
    backend.on_post(kUpload, testing::respond_status(401));
    testing::LogCapture log;

    EXPECT_EQ(upload(scratch / "report.pdf"), std::unexpected(kExpired));
    // Two sends and one refresh: the second 401 must not start another round.
    EXPECT_EQ(asked(kUpload).size(), 2u);
    EXPECT_EQ(asked(kRefresh).size(), 1u);
    EXPECT_THAT(log.events_named("upload_failed"),
                ElementsAre(R"(upload_failed filename="report.pdf" message="Your session has expired. Please sign in again.")"));
}

TEST_F(UploadCommandTest, AFailedRefreshEndsTheCallWithoutAFailedEvent) {
    backend.on_post(kRefresh, testing::respond_status(503));
    backend.on_post(kUpload, testing::respond_status(401));
    testing::LogCapture log;

    // The caller gets the error of the refresh, not the 401 that led to it.
    EXPECT_EQ(upload(scratch / "report.pdf"),
              std::unexpected(AppError::network("Corvane is temporarily unavailable. Try again in a few minutes.")));
    // No "failed" follows "started" here, so the page learns of this failure from the command's
    // error alone.
    EXPECT_THAT(statuses(app), ElementsAre(status("started", "report.pdf")));
    EXPECT_THAT(log.events_named("upload_failed"), IsEmpty());
    // A backend that is down says nothing about the session, so the old token is kept and the user
    // stays signed in.
    EXPECT_EQ(state.with([](AppState& s) { return s.session->access_token; }).value(), "access");
}

TEST_F(UploadCommandTest, ARefreshThatReturnsAfterASignOutNeitherRestoresTheSessionNorUploads) {
    std::promise<void> refresh_arrived;
    // Read through the lock, because the server's handler asks this while the test thread signs
    // out.
    const auto signed_out = [this] { return !state.with([](AppState& s) { return s.session.has_value(); }).value(); };
    // The new tokens are held back until the session is gone, and the promise tells the test when
    // the refresh has arrived.
    backend.on_post(kRefresh, testing::respond_when(signed_out, refresh_arrived, testing::respond_json(200, kRefreshed)));
    backend.on_post(kUpload, answer_in_turn({401, 201}, "{}"));

    // The upload blocks until the held answer comes, so it needs a thread of its own while this
    // one signs out.
    auto uploading = std::async(std::launch::async, [this] { return upload(scratch / "report.pdf"); });
    // Without this wait the sign-out could come first, and the upload would end before it ever
    // asked for a refresh.
    refresh_arrived.get_future().wait();
    ASSERT_TRUE(commands::logout(context));

    // The tokens that came too late are dropped, and the result is the same as for an upload begun
    // while signed out.
    EXPECT_EQ(uploading.get(), std::unexpected(AppError::auth("Please sign in again.", true)));
    EXPECT_FALSE(state.with([](AppState& s) { return s.session.has_value(); }).value());
    // Only the refused first attempt was sent, though the script would have accepted a second.
    EXPECT_EQ(asked(kUpload).size(), 1u);
}

TEST_F(UploadCommandTest, FailuresBeforeTheUploadSendOnlyStarted) {
    struct Case {
        const char* label;
        // Changes the server or the state of one row before its upload starts.
        std::function<void(testing::TestHttpServer&, SharedState&)> arrange;
        AppError expected;
    };
    const Case cases[] = {
        {"signed out", [](auto&, SharedState& s) { ASSERT_TRUE(s.with([](AppState& a) { a.session.reset(); })); },
         AppError::auth("Please sign in again.", true)},
        {"graphs unavailable",
         [](testing::TestHttpServer& server, auto&) { server.on_get("/api/v1/graphs", testing::respond_status(500)); },
         AppError::graph("Couldn't load your graphs.")},
        {"no graphs at all",
         [](testing::TestHttpServer& server, auto&) {
             server.on_get("/api/v1/graphs", testing::respond_json(200, R"({"items":[]})"));
         },
         AppError::graph("No graph selected.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TestHttpServer server;
        SharedState fresh{testing::state_for_backend(server.base_url(), {},
                                                     Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        // Has to run before the upload, as the command reads the session and the graphs on its
        // way.
        c.arrange(server, fresh);
        testing::FakeAppHandle events;
        AppContext fresh_context{fresh, events, runtime, credentials};

        EXPECT_EQ(
            testing::run_awaitable(commands::upload_file(fresh_context, CallOrder{1}, scratch / "report.pdf", true)),
            std::unexpected(c.expected));
        // These failures come before anything is sent, so, unlike a file the server refuses, they
        // add no "failed" event.
        EXPECT_THAT(statuses(events), ElementsAre(status("started", "report.pdf")));
        for (const auto& request : server.requests()) EXPECT_NE(request.target, kUpload);
    }
}

TEST_F(UploadCommandTest, AnEventThatCannotBeSentIsTheCommandsError) {
    backend.on_post(kUpload, testing::respond_json(201, "{}"));
    // Already the first event, "started", can't be delivered. The command stops there, so the
    // route that would answer 201 is never asked.
    app.fail_emits_with("window gone");
    EXPECT_EQ(upload(scratch / "report.pdf"), std::unexpected(AppError::internal("Application error: window gone")));
    EXPECT_THAT(asked(kUpload), IsEmpty());
}

}  // namespace
}  // namespace corvane
