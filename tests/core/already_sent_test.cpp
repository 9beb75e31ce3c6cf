/*
 * Runs the upload, history and show-in-folder commands against a local HTTP server and a scratch
 * state folder, then compares three views of each upload: what the server received, what the
 * command returned and what the upload record says. Account holds the whole setup, and tests build
 * a fresh one per case so that no record leaks from one to the next. The record is what links
 * uploads: a later upload of the same content is looked up there and may be skipped. History is
 * read newest first, so front() is the latest attempt.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "commands/auth.h"
#include "commands/graphs.h"
#include "commands/show_in_folder.h"
#include "commands/upload.h"
#include "commands/upload_history.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kUpload = "/api/v1/files/upload";
// g1 is the default and becomes the active graph once the list is loaded; tests that name no graph
// therefore expect "g1" and "Work".
const std::string kGraphs =
    R"({"items":[{"id":"g1","name":"Work","is_default":true},{"id":"g2","name":"Research","is_default":false}]})";
// The last value is the expiry in Unix seconds, which falls in the year 2096, so the session does
// not run out during a test.
const Session kSession{"access", "refresh", "a@b.c", "u1", 4'000'000'000};

// One signed-in account with a state folder, a backend that keeps whatever
// it is sent, and the commands as the page calls them.
class Account {
public:
    // The members are already built when this body runs, so the routes are in place before a
    // command can send anything. The state folder lies inside the scratch directory, which is
    // where the record file is later read from.
    Account() {
        backend.on_get("/api/v1/graphs", testing::respond_json(200, kGraphs));
        keep_what_is_sent();
        (void)state.with([this](AppState& s) { s.state_directory = scratch / "state"; });
    }

    std::string file(const std::string& name, const std::string& content) {
        const std::string path = scratch / name;
        testing::write_file(path, content);
        return path;
    }

    // Names no graph, so the active one decides. Each call takes the next CallOrder number,
    // starting at 1, and the check for content already sent is on unless a test turns it off.
    Result<UploadResult> upload(const std::string& path, bool skip_already_sent = true) {
        return testing::run_awaitable(commands::upload_file(context, CallOrder{++calls}, path, true, skip_already_sent));
    }

    // As a front end that bound the file to `graph_id` when it took it.
    Result<UploadResult> upload_into(const std::string& path, const std::string& graph_id) {
        return testing::run_awaitable(
            commands::upload_file(context, CallOrder{++calls}, path, true, true, graph_id));
    }

    // The X-Graph-Id of each upload request, "" where it had none.
    std::vector<std::string> graphs_sent_to() const {
        std::vector<std::string> graphs;
        for (const auto& request : backend.requests()) {
            // The server also logs requests for the graph list, which must not count as uploads.
            if (request.target == kUpload) graphs.push_back(request.header("X-Graph-Id"));
        }
        return graphs;
    }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper;
    // the calling test goes on.
    void choose_graph(const std::string& id) { ASSERT_TRUE(commands::set_active_graph(context, id)); }

    // The same session is put straight back into the state without a login request, so the account
    // is the same before and after. What differs is only that a logout happened in between.
    void sign_out_and_in_again() {
        ASSERT_TRUE(commands::logout(context));
        ASSERT_TRUE(state.with([](AppState& s) { s.session = kSession; }));
    }

    // Public because a test that has replaced the upload route with a failing one calls this to
    // restore it. Every upload gets the same ids, f1 and n1, so ids cannot tell two uploads apart;
    // tests compare the contents and their number instead.
    void keep_what_is_sent() {
        backend.on_post(kUpload, [this](const httplib::Request& request, httplib::Response& response) {
            // The handler runs on the server's thread while the test reads sent_ from its own, so
            // both sides take this lock.
            const std::lock_guard locked(sent_lock_);
            for (const auto& [name, file] : request.files) sent_.push_back(file.content);
            response.status = 201;
            response.set_content(R"({"file_id":"f1","node_key":"n1"})", "application/json");
        });
    }

    std::vector<std::string> sent_contents() const {
        const std::lock_guard locked(sent_lock_);
        return sent_;
    }

    // No limit, no failure filter and no search text, so the whole record comes back. value()
    // throws on an error, so call this only while signed in.
    std::vector<UploadRecordEntry> history() {
        return commands::upload_history(context, std::nullopt, std::nullopt, std::nullopt).value();
    }

    testing::ScratchDirectory scratch;
    testing::TestHttpServer backend;
    // Built from the server's address, so backend has to be declared before it.
    SharedState state{testing::state_for_backend(backend.base_url(), {}, kSession)};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    // Ties the members above together for the commands, so it is declared after all of them.
    AppContext context{state, app, runtime, credentials};
    // Open to tests that call upload_file themselves and must go on with the same numbering.
    std::uint64_t calls = 0;

private:
    mutable std::mutex sent_lock_;
    std::vector<std::string> sent_;
};

// One pair of uploads. The callback performs the first and returns the path of the second, which
// the test itself then uploads.
struct DuplicateCase {
    const char* what;
    // Sends the first file, does what comes between, and gives the second.
    std::function<std::string(Account&)> first_then_second;
    bool second_is_sent;
};

TEST(AlreadySent, OnlyTheSameContentIntoTheSameGraphBySameAccountIsSkipped) {
    const std::vector<DuplicateCase> cases = {
        {"same content, other name",
         [](Account& account) {
             EXPECT_TRUE(account.upload(account.file("a.pdf", "%PDF one")));
             return account.file("copy of a.pdf", "%PDF one");
         },
         false},
        {"same name, other content",
         [](Account& account) {
             EXPECT_TRUE(account.upload(account.file("a.pdf", "%PDF one")));
             return account.file("a.pdf", "%PDF two");
         },
         true},
        {"same content, one byte more",
         [](Account& account) {
             EXPECT_TRUE(account.upload(account.file("a.pdf", "%PDF one")));
             return account.file("a.pdf", "%PDF one ");
         },
         true},
        {"same content into another graph",
         [](Account& account) {
             EXPECT_TRUE(account.upload(account.file("a.pdf", "%PDF one")));
             // The content is on record for g1 by now; with g2 active the same bytes count as new.
             account.choose_graph("g2");
             return account.file("a.pdf", "%PDF one");
         },
         true},
        {"same content after a sign-out",
         [](Account& account) {
             EXPECT_TRUE(account.upload(account.file("a.pdf", "%PDF one")));
             account.sign_out_and_in_again();
             return account.file("a.pdf", "%PDF one");
         },
         true},
        {"same content after a failed upload",
         [](Account& account) {
             // A refused upload does get a record entry, but it must not count as content the
             // graph already has.
             account.backend.on_post(kUpload, testing::respond_status(415));
             EXPECT_FALSE(account.upload(account.file("a.pdf", "%PDF one")));
             account.keep_what_is_sent();
             return account.file("a.pdf", "%PDF one");
         },
         true},
        {"a file unpacked from an archive dropped again",
         [](Account& account) {
             const std::string archive = account.scratch / "notes.zip";
             testing::write_file(archive, testing::build_zip({{.name = "n.md", .data = "# notes"}}));
             const auto first = commands::expand_upload_paths(account.context, {archive});
             EXPECT_TRUE(first && account.upload(first->front()));
             // Unpacking again gives another path with the same bytes, so a skip here can only
             // come from comparing content, not paths.
             const auto again = commands::expand_upload_paths(account.context, {archive});
             EXPECT_NE(again->front(), first->front()) << "unpacked afresh";
             return again->front();
         },
         false},
    };
    for (const DuplicateCase& each : cases) {
        SCOPED_TRACE(each.what);
        Account account;
        const std::string second = each.first_then_second(account);
        // Counted after the first upload so that only the second is measured. With one file
        // received before, a second that is sent makes 2 and a skipped one leaves 1; after the
        // failed first upload the count goes from 0 to 1.
        const std::size_t sent_before = account.sent_contents().size();

        const Result<UploadResult> result = account.upload(second);

        // A skip is a success too; already_in is what sets it apart from a real upload.
        ASSERT_TRUE(result);
        EXPECT_EQ(account.sent_contents().size(), sent_before + (each.second_is_sent ? 1 : 0));
        EXPECT_EQ(result->already_in.has_value(), !each.second_is_sent);
        // The skip gets its own entry, which is the newest and so stands at the front.
        EXPECT_EQ(account.history().front().outcome,
                  each.second_is_sent ? UploadOutcome::Uploaded : UploadOutcome::Skipped);
    }
}

TEST(AlreadySent, WithoutTheCheckTheFileIsSentAgain) {
    Account account;
    const std::string report = account.file("report.pdf", "%PDF report");
    ASSERT_TRUE(account.upload(report));
    // An explicit false and no value at all both leave the check off, so each round sends the file
    // once more: 1 + 2 makes the three copies expected below.
    for (const std::optional<bool> skip : {std::optional<bool>(false), std::optional<bool>()}) {
        const auto again = testing::run_awaitable(
            commands::upload_file(account.context, CallOrder{++account.calls}, report, true, skip));
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->already_in);
    }
    EXPECT_THAT(account.sent_contents(), ElementsAre("%PDF report", "%PDF report", "%PDF report"));
}

TEST(AlreadySent, ASkippedFileAnswersWithWhereItIsAndIsNotReportedAsSent) {
    Account account;
    ASSERT_TRUE(account.upload(account.file("report.pdf", "%PDF report")));
    // Read before the second upload, because the skip puts its own entry at the front.
    const std::string sent_at = account.history().front().at;

    const Result<UploadResult> skipped = account.upload(account.file("report copy.pdf", "%PDF report"));

    ASSERT_TRUE(skipped);
    // The file name is that of the earlier upload, not "report copy.pdf", and the ids are the ones
    // the backend gave then. The size is the 11 bytes of "%PDF report".
    EXPECT_EQ(Json(*skipped), Json::parse(R"({"file_id":"f1","filename":"report.pdf","size_bytes":11,)"
                                          R"("status":"processing","graph_id":"g1","node_key":"n1",)"
                                          R"("alreadyIn":{"graphId":"g1","graphName":"Work","sentAt":")" +
                                          sent_at + R"("}})"));
    std::vector<std::string> kinds;
    for (const auto& event : account.app.events()) {
        if (event.name == "upload-status") kinds.push_back(event.payload["kind"]);
    }
    // The skipped file ends the list with a "started" that has no "complete" after it, so a
    // listener learns of the skip from the command's result and not from a completion event.
    EXPECT_THAT(kinds, ElementsAre("started", "complete", "started"));
}

// One way of choosing the target graph. The header and the recorded id are separate fields because
// they differ for the built-in default graph, which is recorded as "default" but sent without
// X-Graph-Id.
struct GraphArgumentCase {
    const char* what;
    std::function<void(Account&)> arrange;
    std::optional<std::string> graph_id;  // none: the front end named no graph
    std::string header;                   // "" for no X-Graph-Id
    std::string recorded_id;
    std::string recorded_name;
};

// The graph a front end bound a file to decides where it goes, whatever
// graph was chosen since; without one the active graph does, as always.
TEST(UploadIntoAGivenGraph, TheGraphNamedDecidesTheRequestAndTheRecord) {
    const auto research_active = [](Account& account) {
        ASSERT_TRUE(commands::list_graphs(account.context));
        account.choose_graph("g2");
    };
    // The fourth row does no setup, yet expects the name "Research" in the record, so the upload
    // has to load the graph list by itself. In the last row the list request answers 404, and only
    // then is "default" a graph that can be named.
    const std::vector<GraphArgumentCase> cases = {
        {"no graph named: the active one", research_active, std::nullopt, "g2", "g2", "Research"},
        {"another graph than the active one", research_active, "g1", "g1", "g1", "Work"},
        {"the active graph named", research_active, "g2", "g2", "g2", "Research"},
        {"named before the graphs were loaded", [](Account&) {}, "g2", "g2", "g2", "Research"},
        {"the built-in default graph of a backend that lists none",
         [](Account& account) { account.backend.on_get("/api/v1/graphs", testing::respond_status(404)); },
         "default", "", "default", "Default"},
    };
    for (const GraphArgumentCase& each : cases) {
        SCOPED_TRACE(each.what);
        Account account;
        each.arrange(account);

        // The Account is new in each round, so a fixed CallOrder of 1 is enough.
        const Result<UploadResult> result =
            testing::run_awaitable(commands::upload_file(account.context, CallOrder{1}, account.file("a.pdf", "%PDF a"),
                                                         true, std::nullopt, each.graph_id));

        ASSERT_TRUE(result);
        EXPECT_EQ(result->graph_id, each.recorded_id);
        // ElementsAre with one value also proves that exactly one upload request was made.
        EXPECT_THAT(account.graphs_sent_to(), ElementsAre(each.header));
        ASSERT_EQ(account.history().size(), 1u);
        EXPECT_EQ(account.history().front().graph_id, each.recorded_id);
        EXPECT_EQ(account.history().front().graph_name, each.recorded_name);
    }
}

TEST(UploadIntoAGivenGraph, AGraphTheAccountDoesNotListSendsNothing) {
    // Ids are compared with case, so "G2" is not g2. "default" is refused here because this
    // backend does list its graphs, unlike the one in the last row of the table above.
    for (const char* unknown : {"g9", "G2", "", "default"}) {
        SCOPED_TRACE(unknown);
        Account account;
        const std::string report = account.file("report.pdf", "%PDF report");

        EXPECT_EQ(account.upload_into(report, unknown),
                  std::unexpected(AppError::graph("The selected graph no longer exists.")));

        EXPECT_THAT(account.graphs_sent_to(), IsEmpty());
        EXPECT_THAT(account.history(), IsEmpty());
        // An active graph exists only because the refused upload loaded the list; it is the
        // default g1, not the unknown id.
        EXPECT_EQ(account.state.with([](AppState& s) { return s.active_graph->id; }).value(), "g1")
            << "the list was loaded to look, and the choice left alone";
    }
}

// Work stays active throughout while the first file goes into Research. The copy is then skipped
// for g2 but sent for g1, which shows that the lookup follows the graph named in the call and not
// the active one.
TEST(UploadIntoAGivenGraph, TheCheckForContentAlreadySentLooksInTheGraphNamed) {
    Account account;
    ASSERT_TRUE(account.upload_into(account.file("a.pdf", "%PDF one"), "g2"));
    const std::string copy = account.file("copy of a.pdf", "%PDF one");

    const Result<UploadResult> into_research = account.upload_into(copy, "g2");
    ASSERT_TRUE(into_research);
    ASSERT_TRUE(into_research->already_in);
    EXPECT_EQ(into_research->already_in->graph_id, "g2");
    EXPECT_EQ(into_research->already_in->graph_name, "Research");

    const Result<UploadResult> into_work = account.upload_into(copy, "g1");
    ASSERT_TRUE(into_work);
    EXPECT_FALSE(into_work->already_in) << "Work, the active graph, never had it";

    // Three uploads but two requests: the skipped one in the middle sent nothing.
    EXPECT_THAT(account.graphs_sent_to(), ElementsAre("g2", "g1"));
    EXPECT_EQ(account.history().front().outcome, UploadOutcome::Uploaded);
    // Newest first: index 0 is the upload into g1, 1 the skip, and 2 the first upload.
    EXPECT_EQ(account.history()[1].outcome, UploadOutcome::Skipped);
    EXPECT_EQ(account.history()[1].graph_id, "g2");
}

TEST(UploadRecord, KeepsTheHashOfTheBytesSentAndWhatTheBackendAnswered) {
    Account account;
    const std::string report = account.file("report.pdf", "%PDF-1.7 report");

    ASSERT_TRUE(account.upload(report));

    ASSERT_THAT(account.sent_contents(), ElementsAre("%PDF-1.7 report"));
    const std::vector<UploadRecordEntry> history = account.history();
    ASSERT_EQ(history.size(), 1u);
    // The digest is checked against the bytes the server received, so the record and the request
    // must agree on the content.
    EXPECT_EQ(history[0].content, digest_of(account.sent_contents().front()));
    EXPECT_EQ(history[0].path, report);
    EXPECT_EQ(history[0].name, "report.pdf");
    EXPECT_EQ(history[0].graph_id, "g1");
    EXPECT_EQ(history[0].graph_name, "Work");
    EXPECT_EQ(history[0].file_id, "f1");
    EXPECT_EQ(history[0].node_key, "n1");
    EXPECT_EQ(history[0].account, "u1");
    // The entry names the account by its user id, u1, and the e-mail address must not reach the
    // file on disk.
    EXPECT_THAT(testing::read_file(account.scratch / "state/upload-history.jsonl"),
                ::testing::Not(::testing::HasSubstr("a@b.c")));
}

// Covers two kinds of failure: one the backend answers with 413, and one where the file is missing
// and there is nothing to send. Both must leave an entry.
TEST(UploadRecord, KeepsFailuresWithTheirMessageAndAnArchivesEntry) {
    Account account;
    account.backend.on_post(kUpload, testing::respond_status(413));
    const std::string archive = account.scratch / "notes.zip";
    testing::write_file(archive, testing::build_zip({{.name = "sub/n.md", .data = "# notes"}}));
    const auto unpacked = commands::expand_upload_paths(account.context, {archive});
    ASSERT_TRUE(unpacked);

    ASSERT_FALSE(account.upload(unpacked->front()));
    ASSERT_FALSE(account.upload(account.scratch / "gone.pdf"));

    const std::vector<UploadRecordEntry> history = account.history();
    ASSERT_EQ(history.size(), 2u);
    // The missing file was tried last, so it is entry 0 and the archive's file is entry 1.
    EXPECT_EQ(history[0].outcome, UploadOutcome::Failed);
    EXPECT_EQ(history[0].message, "File not found. It may have been moved or deleted.");
    EXPECT_EQ(history[0].content, std::nullopt) << "nothing was read";
    EXPECT_EQ(history[1].message, "Server rejected the file because it's too large.");
    // The entry keeps the path inside the archive, "sub/n.md", while the display name is only its
    // last part.
    EXPECT_EQ(history[1].from_archive, (ArchiveEntry{archive, "sub/n.md"}));
    EXPECT_EQ(history[1].name, "n.md");
}

TEST(UploadHistoryCommand, FiltersByFailureAndNameAndCountsNewestFirst) {
    Account account;
    ASSERT_TRUE(account.upload(account.file("Überblick.pdf", "%PDF a")));
    ASSERT_TRUE(account.upload(account.file("plan.pdf", "%PDF b")));
    // Replacing the route makes just the third upload fail, which gives the failure filter one
    // match among three entries.
    account.backend.on_post(kUpload, testing::respond_status(415));
    ASSERT_FALSE(account.upload(account.file("ÜBERSICHT.md", "# c")));

    const auto names = [&account](std::optional<std::uint64_t> limit, std::optional<bool> only_failed,
                                  std::optional<std::string> search) {
        const auto history = commands::upload_history(account.context, limit, only_failed, search);
        std::vector<std::string> found;
        for (const auto& entry : history.value()) found.push_back(entry.name);
        return found;
    };
    EXPECT_THAT(names({}, {}, {}), ElementsAre("ÜBERSICHT.md", "plan.pdf", "Überblick.pdf"));
    EXPECT_THAT(names(2, {}, {}), ElementsAre("ÜBERSICHT.md", "plan.pdf"));
    EXPECT_THAT(names({}, true, {}), ElementsAre("ÜBERSICHT.md"));
    // The search ignores case beyond ASCII as well: "über" finds both "ÜBERSICHT.md" and
    // "Überblick.pdf".
    EXPECT_THAT(names({}, {}, "über"), ElementsAre("ÜBERSICHT.md", "Überblick.pdf"));
    EXPECT_THAT(names({}, true, "plan"), IsEmpty());
    EXPECT_THAT(names({}, {}, ""), ::testing::SizeIs(3));
}

TEST(UploadHistoryCommand, ClearingEmptiesTheRecordAndSignedOutBothAskToSignIn) {
    Account account;
    ASSERT_TRUE(account.upload(account.file("a.pdf", "%PDF a")));
    ASSERT_TRUE(commands::clear_upload_history(account.context));
    EXPECT_THAT(account.history(), IsEmpty());
    // The content equals that of a.pdf and the check is on, so it goes out again only because the
    // record was emptied.
    EXPECT_TRUE(account.upload(account.file("b.pdf", "%PDF a"))) << "and the content is sent again";
    EXPECT_THAT(account.sent_contents(), ElementsAre("%PDF a", "%PDF a"));

    // Logging out comes last because account.history() would throw from here on.
    ASSERT_TRUE(commands::logout(account.context));
    EXPECT_EQ(commands::upload_history(account.context, {}, {}, {}).error(), commands::sign_in_again());
    EXPECT_EQ(commands::clear_upload_history(account.context).error(), commands::sign_in_again());
}

TEST(ShowInFolder, AsksTheDesktopForAFileThatIsThereAndNamesOneThatIsGone) {
    Account account;
    const std::string report = account.file("report.pdf", "%PDF report");

    EXPECT_TRUE(commands::show_in_folder(account.context, report));
    EXPECT_EQ(commands::show_in_folder(account.context, account.scratch / "gone.pdf").error(),
              AppError::file_not_found(account.scratch / "gone.pdf"));
    EXPECT_FALSE(commands::show_in_folder(account.context, "relative/report.pdf"));
    // Just one path reached the desktop: the missing file and the relative path were refused
    // before that.
    EXPECT_THAT(account.app.shown_in_folder(), ElementsAre(report));
}

}  // namespace
}  // namespace corvane
