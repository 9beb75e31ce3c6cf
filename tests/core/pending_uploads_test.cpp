#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "commands/auth.h"
#include "commands/graphs.h"
#include "commands/pending_uploads.h"
#include "commands/upload.h"
#include "commands/upload_history.h"
#include "fake_app_handle.h"
#include "log/log.h"
#include "memory_credential_store.h"
#include "run_awaitable.h"
#include "scratch_directory.h"
#include "state/kept_data.h"
#include "state/pending_uploads_store.h"
#include "test_http_server.h"
#include "test_state.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const PendingUploadList kTwoFiles{
    "u1",
    {PendingUpload{"/home/a/report.pdf", std::nullopt, KeptGraph{"g-research", "Research"}},
     PendingUpload{"/tmp/corvane-uploads/photos-1/sub/b.png", ArchiveEntry{"/home/a/photos.zip", "sub/b.png"}}}};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(PendingUploadsStore, KeepsTheListPrivatelyAndReadsItBack) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch / "state/corvane";

    ASSERT_TRUE(write_pending_uploads(folder, kTwoFiles));

    EXPECT_EQ(read_pending_uploads(folder), kTwoFiles);
    EXPECT_THAT(names_in(folder), ElementsAre("pending-uploads.json")) << "no temporary file is left behind";
    struct stat info {};
    ASSERT_EQ(::stat((folder / "pending-uploads.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(testing::read_file(folder / "pending-uploads.json"),
              R"({"account":"u1","uploads":[{"filePath":"/home/a/report.pdf","graphId":"g-research","graphName":"Research"},)"
              R"({"filePath":"/tmp/corvane-uploads/photos-1/sub/b.png","archivePath":"/home/a/photos.zip","entryName":"sub/b.png"}]})");
}

TEST(PendingUploadsStore, AnEmptyListAndForgettingRemoveTheFile) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    for (const bool by_empty_list : {true, false}) {
        ASSERT_TRUE(write_pending_uploads(folder, kTwoFiles));
        ASSERT_TRUE(by_empty_list ? write_pending_uploads(folder, {"u1", {}}) : forget_pending_uploads(folder));
        EXPECT_FALSE(fs::exists(folder / "pending-uploads.json"));
        EXPECT_EQ(read_pending_uploads(folder), std::nullopt);
    }
    EXPECT_TRUE(forget_pending_uploads(folder)) << "nothing to forget is no failure";
}

TEST(PendingUploadsStore, AnythingButAWholeListReadsAsNoList) {
    const char* texts[] = {
        "",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}])",
        R"([{"filePath":"/a.pdf"}])",
        R"({"uploads":[{"filePath":"/a.pdf"}]})",
        R"({"account":7,"uploads":[]})",
        R"({"account":"u1","uploads":{"filePath":"/a.pdf"}})",
        R"({"account":"u1","uploads":[{"path":"/a.pdf"}]})",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf","archivePath":"/p.zip"}]})",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf","entryName":"a.pdf"}]})",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf","graphId":"g1"}]})",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf","graphId":"g1","graphName":7}]})",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}]} trailing)",
        R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}],"paused":"yes"})",
    };
    testing::ScratchDirectory scratch;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        testing::write_file(scratch / "pending-uploads.json", text);
        EXPECT_EQ(read_pending_uploads(scratch.path()), std::nullopt);
    }
}

// The flag is written only when set, so that a list that is not paused is
// byte for byte what older versions wrote, and a list they wrote (no flag)
// reads as not paused.
TEST(PendingUploadsStore, KeepsWhetherTheBatchWasPausedBesideThePaths) {
    struct PausedCase {
        const char* text;
        bool paused;
    };
    const PausedCase cases[] = {
        {R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}]})", false},
        {R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}],"paused":true})", true},
        {R"({"account":"u1","uploads":[{"filePath":"/a.pdf"}],"paused":false})", false},
    };
    testing::ScratchDirectory scratch;
    for (const auto& [text, paused] : cases) {
        SCOPED_TRACE(text);
        testing::write_file(scratch / "pending-uploads.json", text);
        const std::optional<PendingUploadList> read = read_pending_uploads(scratch.path());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->paused, paused);

        ASSERT_TRUE(write_pending_uploads(scratch.path(), *read));
        const std::string written = testing::read_file(scratch / "pending-uploads.json");
        EXPECT_EQ(written.find("paused") != std::string::npos, paused) << written;
        EXPECT_EQ(read_pending_uploads(scratch.path()), read);
    }
}

// A writer killed at any moment leaves the old list or the new one whole.
TEST(PendingUploadsStore, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewList) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    PendingUploadList longer = kTwoFiles;
    for (int i = 0; i < 2000; ++i) longer.uploads.push_back({"/home/a/file-" + std::to_string(i) + ".pdf", std::nullopt});
    ASSERT_TRUE(write_pending_uploads(folder, kTwoFiles));

    std::mt19937 random(16);
    for (int round = 0; round < 40; ++round) {
        const pid_t writer = ::fork();
        ASSERT_NE(writer, -1);
        if (writer == 0) {
            for (int i = 0;; ++i) (void)write_pending_uploads(folder, i % 2 ? kTwoFiles : longer);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(200, 20'000)(random));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const std::optional<PendingUploadList> left = read_pending_uploads(folder);
        ASSERT_TRUE(left) << "round " << round << " left a broken list";
        EXPECT_TRUE(*left == kTwoFiles || *left == longer) << "round " << round;
    }

    // The next start tidies up what the killed saves left.
    remove_abandoned_saves(folder, fs::file_time_type::clock::now() + std::chrono::minutes(2));
    EXPECT_THAT(names_in(folder), ElementsAre("pending-uploads.json"));
}

TEST(PendingUploadsStore, OnlyAbandonedSavesAreTidiedAway) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    const auto now = fs::file_time_type::clock::now();
    const auto file_written = [&folder](const std::string& name, fs::file_time_type when) {
        testing::write_file(folder / name, "{");
        fs::last_write_time(folder / name, when);
    };
    file_written("pending-uploads.json.a1B2c3", now - std::chrono::minutes(5));
    file_written("pending-uploads.json.x9Y8z7", now - std::chrono::seconds(5));  // a save still writing
    file_written("pending-uploads.json", now - std::chrono::hours(5));
    file_written("pending-uploads.sent", now - std::chrono::hours(5));
    file_written("pending-uploads.json.bak", now - std::chrono::hours(5));
    file_written("corvane.log.abcdef", now - std::chrono::hours(5));
    fs::create_directory(folder / "pending-uploads.json.folder");
    testing::write_file(scratch / "elsewhere", "theirs");
    fs::create_symlink(scratch / "elsewhere", folder / "pending-uploads.json.linked");

    remove_abandoned_saves(folder, now);

    EXPECT_THAT(names_in(folder),
                ::testing::UnorderedElementsAre("pending-uploads.json.x9Y8z7", "pending-uploads.json",
                                                "pending-uploads.sent", "pending-uploads.json.bak", "corvane.log.abcdef",
                                                "pending-uploads.json.folder", "pending-uploads.json.linked", "elsewhere"));
}

// The page rewrites the list only every so often; what was sent in between
// is noted beside it, so that a crash then does not send it again.
TEST(PendingUploadsStore, FilesNotedAsSentAreLeftOut) {
    const PendingUploadList three{"u1", {{"/home/a/1.pdf", std::nullopt}, {"/home/a/2.pdf", std::nullopt},
                                         {"/home/a/3.pdf", std::nullopt}}};
    const auto paths_read = [](const fs::path& folder) {
        const PendingUploadList list = read_pending_uploads(folder).value_or(PendingUploadList{});
        std::vector<std::string> paths;
        for (const PendingUpload& upload : list.uploads) paths.push_back(upload.file_path);
        return paths;
    };
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    ASSERT_TRUE(write_pending_uploads(folder, three));

    ASSERT_TRUE(note_upload_sent(folder, "/home/a/1.pdf"));
    EXPECT_THAT(paths_read(folder), ElementsAre("/home/a/2.pdf", "/home/a/3.pdf"));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "pending-uploads.sent").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A kill or a power cut in the middle of a note loses that note only.
    std::ofstream(folder / "pending-uploads.sent", std::ios::app) << R"("/home/a/2.p)";
    EXPECT_THAT(paths_read(folder), ElementsAre("/home/a/2.pdf", "/home/a/3.pdf"));

    // The page made this list before 1.pdf went: it is kept without it, and
    // the notes start again.
    ASSERT_TRUE(write_pending_uploads(folder, three));
    EXPECT_THAT(paths_read(folder), ElementsAre("/home/a/2.pdf", "/home/a/3.pdf"));
    EXPECT_THAT(names_in(folder), ElementsAre("pending-uploads.json"));
    // Dropped again later, it is kept like any other file.
    ASSERT_TRUE(write_pending_uploads(folder, three));
    EXPECT_THAT(paths_read(folder), ElementsAre("/home/a/1.pdf", "/home/a/2.pdf", "/home/a/3.pdf"));

    for (const char* path : {"/home/a/1.pdf", "/home/a/2.pdf", "/home/a/3.pdf"}) ASSERT_TRUE(note_upload_sent(folder, path));
    ASSERT_TRUE(write_pending_uploads(folder, three));
    EXPECT_THAT(names_in(folder), IsEmpty()) << "a list with everything sent is no list";

    ASSERT_TRUE(write_pending_uploads(folder, three));
    ASSERT_TRUE(note_upload_sent(folder, "/home/a/1.pdf"));
    ASSERT_TRUE(forget_pending_uploads(folder));
    EXPECT_THAT(names_in(folder), IsEmpty());
}

// A sign-out forgets under the store's lock; a save or a note it overtook is
// asked there whether it is still wanted, and then writes nothing.
TEST(PendingUploadsStore, AWriteNoLongerWantedWritesNothing) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    const auto signed_out = [] { return false; };

    ASSERT_TRUE(write_pending_uploads(folder, kTwoFiles, signed_out));
    ASSERT_TRUE(note_upload_sent(folder, "/home/a/report.pdf", signed_out));
    EXPECT_THAT(names_in(folder), IsEmpty());

    ASSERT_TRUE(write_pending_uploads(folder, kTwoFiles));
    ASSERT_TRUE(note_upload_sent(folder, "/home/a/report.pdf"));
    ASSERT_TRUE(write_pending_uploads(folder, {"u1", {}}, signed_out));
    EXPECT_THAT(names_in(folder), ::testing::UnorderedElementsAre("pending-uploads.json", "pending-uploads.sent"));
}

class PendingUploadsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.with([this](AppState& s) { s.state_directory = folder; }));
    }

    void sign_in_as(std::optional<std::string> user_id) {
        ASSERT_TRUE(state.with([&](AppState& s) {
            if (user_id) {
                s.session = Session{"access", "refresh", "a@b.c", *user_id, 4'000'000'000};
            } else {
                s.session.reset();
            }
        }));
    }

    std::vector<std::string> loaded() { return commands::load_pending_uploads(context).value(); }

    testing::ScratchDirectory scratch;  // also the temporary directory
    fs::path folder = scratch / "state";
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(PendingUploadsCommandTest, TheListBelongsToTheSignedInAccountOnly) {
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/1.pdf", "/home/a/2.pdf"}));
    EXPECT_THAT(loaded(), ElementsAre("/home/a/1.pdf", "/home/a/2.pdf"));

    sign_in_as("u2");
    EXPECT_THAT(loaded(), IsEmpty());
    EXPECT_THAT(commands::restore_pending_uploads(context, std::nullopt).value(), IsEmpty());

    sign_in_as(std::nullopt);
    EXPECT_THAT(loaded(), IsEmpty());
    EXPECT_EQ(commands::save_pending_uploads(context, {"/home/a/3.pdf"}).error(),
              AppError::auth("Please sign in again.", true));

    sign_in_as("u1");
    EXPECT_THAT(loaded(), ElementsAre("/home/a/1.pdf", "/home/a/2.pdf"));
    ASSERT_TRUE(commands::save_pending_uploads(context, {}));
    EXPECT_THAT(loaded(), IsEmpty());
}

TEST_F(PendingUploadsCommandTest, APausedListReadsPausedForItsAccountOnlyUntilSavedGoingOn) {
    const auto paused = [this] { return commands::pending_uploads_paused(context).value(); };
    EXPECT_FALSE(paused()) << "no list";
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/1.pdf"}, std::nullopt, true));
    EXPECT_TRUE(paused());
    EXPECT_THAT(loaded(), ElementsAre("/home/a/1.pdf"));

    sign_in_as("u2");
    EXPECT_FALSE(paused()) << "another account's list";
    sign_in_as("u1");
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/1.pdf"}));
    EXPECT_FALSE(paused()) << "a save that leaves the flag out says the batch goes on";
}

TEST_F(PendingUploadsCommandTest, SigningOutForgetsTheList) {
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/1.pdf"}));

    ASSERT_TRUE(commands::logout(context));

    EXPECT_FALSE(fs::exists(folder / "pending-uploads.json"));
    sign_in_as("u1");
    EXPECT_THAT(loaded(), IsEmpty());
}

TEST_F(PendingUploadsCommandTest, NeverHoldsATokenOrAPassword) {
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/1.pdf"}));
    const std::string kept = testing::read_file(folder / "pending-uploads.json");
    for (const char* secret : {"access", "refresh", "a@b.c"}) EXPECT_EQ(kept.find(secret), std::string::npos) << secret;
}

TEST_F(PendingUploadsCommandTest, AFileSentIsLeftOutBeforeTheListIsSavedAgain) {
    testing::write_file(scratch / "1.pdf", "%PDF one");
    testing::write_file(scratch / "2.pdf", "%PDF two");
    backend.on_get("/api/v1/graphs", testing::respond_json(200, R"({"items":[{"id":"g1","name":"Work","is_default":true}]})"));
    backend.on_post("/api/v1/files/upload", testing::respond_json(201, R"({"file_id":"f1"})"));
    const auto upload = [this](const std::string& path) {
        return testing::run_awaitable(commands::upload_file(context, CallOrder{1}, path, true)).has_value();
    };

    // A front end that keeps no list (the headless one) leaves no notes.
    ASSERT_TRUE(upload(scratch / "1.pdf"));
    EXPECT_FALSE(fs::exists(folder / "pending-uploads.sent"));

    ASSERT_TRUE(commands::save_pending_uploads(context, {scratch / "1.pdf", scratch / "2.pdf"}));
    ASSERT_TRUE(upload(scratch / "1.pdf"));
    EXPECT_THAT(loaded(), ElementsAre(scratch / "2.pdf"));
}

TEST_F(PendingUploadsCommandTest, ARestoreBringsBackOnlyTheFilesAskedFor) {
    // The list holds what was left last time and what the running batch saved
    // since; the front end asks for the first only.
    ASSERT_TRUE(commands::save_pending_uploads(context, {"/home/a/old-1.pdf", "/home/a/batch.pdf", "/home/a/old-2.pdf"}));

    const auto restored = commands::restore_pending_uploads(
        context, std::vector<std::string>{"/home/a/old-2.pdf", "/home/a/old-1.pdf", "/home/a/never-kept.pdf"});

    ASSERT_TRUE(restored);
    EXPECT_THAT(*restored, ElementsAre("/home/a/old-1.pdf", "/home/a/old-2.pdf"));
}

// The next start of the app on the same state folder: nothing in memory but
// what it keeps on disk, and the default graph chosen once it lists them.
class NextStart {
public:
    NextStart(const std::string& backend_url, const fs::path& folder, testing::FakeAppHandle& app, Runtime& runtime,
              testing::MemoryCredentialStore& credentials)
        : state_(testing::state_for_backend(backend_url, {}, Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})),
          context_(state_, app, runtime, credentials) {
        EXPECT_TRUE(state_.with([&folder](AppState& s) { s.state_directory = folder; }));
    }

    AppContext& context() { return context_; }

private:
    SharedState state_;
    AppContext context_;
};

class KeptGraphTest : public PendingUploadsCommandTest {
protected:
    // kept.txt is dropped for Research, the graph chosen then, and the app
    // stops before sending it.
    void SetUp() override {
        PendingUploadsCommandTest::SetUp();
        testing::write_file(kept, "dropped for Research");
        testing::write_file(scratch / "new.txt", "dropped after the restart");
        backend.on_get("/api/v1/graphs",
                       testing::respond_json(200, R"({"items":[{"id":"g-work","name":"Work","is_default":true},)"
                                                  R"({"id":"g-research","name":"Research","is_default":false}]})"));
        backend.on_post("/api/v1/files/upload", testing::respond_json(201, R"({"file_id":"f1"})"));
        ASSERT_TRUE(commands::list_graphs(context));
        ASSERT_TRUE(commands::set_active_graph(context, "g-research"));
        ASSERT_TRUE(commands::save_pending_uploads(context, {kept}));
    }

    static Result<UploadResult> upload(AppContext& where, const std::string& path) {
        return testing::run_awaitable(commands::upload_file(where, CallOrder{1}, path, true));
    }

    std::string kept = scratch / "kept.txt";
};

// A file kept for later goes where it was dropped: a start that shows the
// offer (and keeps it again while the person drops more) and a start that
// resumes it both choose the default graph first, and neither moves it.
TEST_F(KeptGraphTest, AResumedFileGoesIntoTheGraphItWasKeptForWhateverGraphIsChosenAtTheRestart) {
    {
        NextStart offering(backend.base_url(), folder, app, runtime, credentials);
        ASSERT_TRUE(commands::list_graphs(offering.context()));
        const auto offered = commands::load_pending_uploads(offering.context());
        ASSERT_TRUE(offered);
        ASSERT_TRUE(commands::save_pending_uploads(offering.context(), *offered));
    }

    NextStart resuming(backend.base_url(), folder, app, runtime, credentials);
    const auto restored = commands::restore_pending_uploads(resuming.context(), std::nullopt);
    ASSERT_TRUE(restored);
    ASSERT_THAT(*restored, ElementsAre(kept));
    ASSERT_TRUE(commands::save_pending_uploads(resuming.context(), *restored));

    const auto sent = upload(resuming.context(), restored->front());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->graph_id, "g-research");
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-research");
    const auto history = commands::upload_history(resuming.context(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front().graph_id, "g-research");
    EXPECT_EQ(history->front().graph_name, "Research");

    // A file dropped in this run goes where this run's choice says.
    ASSERT_TRUE(upload(resuming.context(), scratch / "new.txt"));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-work");
}

// A folder or an archive kept before it was opened: what it holds is sent
// where it was dropped for once the next start opens it.
TEST_F(KeptGraphTest, TheFilesOfAKeptFolderOrArchiveGoIntoTheGraphItWasKeptFor) {
    const fs::path folder_dropped = scratch / "dropped-folder";
    fs::create_directories(folder_dropped / "inner");
    testing::write_file(folder_dropped / "inner/in-folder.txt", "in the folder");
    const std::string archive_dropped = scratch / "dropped.zip";
    testing::write_file(archive_dropped, testing::build_zip({{.name = "in-archive.txt", .data = "in the archive"}}));
    ASSERT_TRUE(commands::save_pending_uploads(context, {folder_dropped, archive_dropped}));

    NextStart resuming(backend.base_url(), folder, app, runtime, credentials);
    const auto restored = commands::restore_pending_uploads(resuming.context(), std::nullopt);
    ASSERT_TRUE(restored);
    const auto files = commands::expand_upload_paths(resuming.context(), *restored);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    ASSERT_TRUE(commands::save_pending_uploads(resuming.context(), *files));
    for (const std::string& file : *files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(upload(resuming.context(), file));
        EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-research");
    }
}

// The page saves its list every so often while it sends, and a save it made
// before Resume may reach the core after the restore unpacked a copy anew:
// that copy has not left the list, as the list never had it.
TEST_F(KeptGraphTest, ASaveMadeBeforeARestoreLeavesTheGraphOfAFreshCopyAlone) {
    const std::string archive_dropped = scratch / "dropped.zip";
    testing::write_file(archive_dropped, testing::build_zip({{.name = "entry.txt", .data = "in the archive"}}));
    const auto unpacked = commands::expand_upload_paths(context, {archive_dropped});
    ASSERT_TRUE(unpacked);
    ASSERT_TRUE(commands::save_pending_uploads(context, *unpacked));
    // A reboot empties the temporary folder.
    fs::remove_all(fs::path(unpacked->front()).parent_path());

    NextStart resuming(backend.base_url(), folder, app, runtime, credentials);
    const auto offered = commands::load_pending_uploads(resuming.context());
    ASSERT_TRUE(offered);
    const auto restored = commands::restore_pending_uploads(resuming.context(), std::nullopt);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 1u);
    ASSERT_NE(restored->front(), unpacked->front());
    ASSERT_TRUE(commands::save_pending_uploads(resuming.context(), *offered));

    ASSERT_TRUE(upload(resuming.context(), restored->front()));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-research");
}

// The page keeps no failed file on the list, yet Retry failed sends it again
// without naming a graph, as it never knew the one kept for it.
TEST_F(KeptGraphTest, AResumedFileThatFailedIsRetriedIntoItsGraphAndOnceSentLeavesIt) {
    NextStart resuming(backend.base_url(), folder, app, runtime, credentials);
    const auto restored = commands::restore_pending_uploads(resuming.context(), std::nullopt);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(commands::save_pending_uploads(resuming.context(), *restored));
    backend.on_post("/api/v1/files/upload", testing::respond_status(415));
    ASSERT_FALSE(upload(resuming.context(), kept));
    ASSERT_TRUE(commands::save_pending_uploads(resuming.context(), {}));

    backend.on_post("/api/v1/files/upload", testing::respond_json(201, R"({"file_id":"f1"})"));
    ASSERT_TRUE(upload(resuming.context(), kept));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-research");

    ASSERT_TRUE(upload(resuming.context(), kept));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-work") << "sent, it went where this run's choice says";
}

// Discarded, the offer's file is the person's to drop again like any other.
TEST_F(KeptGraphTest, AFileDroppedAgainAfterItsOfferWasDiscardedGoesWhereThisRunsChoiceSays) {
    NextStart next(backend.base_url(), folder, app, runtime, credentials);
    ASSERT_THAT(commands::load_pending_uploads(next.context()).value(), ElementsAre(kept));
    ASSERT_TRUE(commands::save_pending_uploads(next.context(), {}));

    ASSERT_TRUE(upload(next.context(), kept));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-work");
}

// The page binds each file to the graph chosen when it took the file, and
// says so with each save: a file dropped for Work and kept after Research
// was chosen still goes into Work at the next start.
TEST_F(KeptGraphTest, EachPathIsKeptForTheGraphTheSaveNamesForIt) {
    const std::string for_work = scratch / "new.txt";
    ASSERT_TRUE(commands::save_pending_uploads(
        context, {kept, for_work, "/home/a/gone-graph.pdf"},
        commands::GraphsOfPaths{{for_work, "g-work"}, {"/home/a/gone-graph.pdf", "g-gone"}, {"/home/a/other.pdf", "g-work"}}));

    const auto list = read_pending_uploads(folder);
    ASSERT_TRUE(list);
    const auto graph_of = [&list](std::size_t index) { return list->uploads.at(index).graph; };
    ASSERT_EQ(list->uploads.size(), 3u) << "a graph named for a path not saved adds nothing";
    EXPECT_EQ(graph_of(0), (KeptGraph{"g-research", "Research"})) << "no graph named: the active one";
    EXPECT_EQ(graph_of(1), (KeptGraph{"g-work", "Work"}));
    EXPECT_EQ(graph_of(2), (KeptGraph{"g-gone", ""})) << "kept by its id until the account lists it again";

    NextStart resuming(backend.base_url(), folder, app, runtime, credentials);
    ASSERT_TRUE(commands::list_graphs(resuming.context()));
    ASSERT_TRUE(commands::set_active_graph(resuming.context(), "g-research"));
    const auto restored = commands::restore_pending_uploads(resuming.context(), std::vector<std::string>{for_work});
    ASSERT_TRUE(restored);
    ASSERT_THAT(*restored, ElementsAre(for_work));
    ASSERT_TRUE(upload(resuming.context(), for_work));
    EXPECT_EQ(backend.requests().back().header("X-Graph-Id"), "g-work");
}

// A graph the save names wins over the one a file was read back with: the
// page knows where the person wants it now.
TEST_F(KeptGraphTest, AGraphNamedInTheSaveReplacesTheOneAFileWasReadBackWith) {
    NextStart next(backend.base_url(), folder, app, runtime, credentials);
    ASSERT_TRUE(commands::list_graphs(next.context()));
    ASSERT_THAT(commands::load_pending_uploads(next.context()).value(), ElementsAre(kept));
    ASSERT_TRUE(commands::save_pending_uploads(next.context(), {kept}, commands::GraphsOfPaths{{kept, "g-work"}}));
    EXPECT_EQ(read_pending_uploads(folder)->uploads.at(0).graph, (KeptGraph{"g-work", "Work"}));
}

// An upload told its graph that fails leaves the file on the list, kept for
// that graph even by a save that names none.
TEST_F(KeptGraphTest, AnUploadIntoANamedGraphKeepsTheFileForItWhileItIsOnTheList) {
    backend.on_post("/api/v1/files/upload", testing::respond_status(415));
    ASSERT_FALSE(testing::run_awaitable(
        commands::upload_file(context, CallOrder{1}, kept, true, std::nullopt, std::string("g-work"))));
    ASSERT_TRUE(commands::save_pending_uploads(context, {kept, scratch / "new.txt"}));

    const auto list = read_pending_uploads(folder);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->uploads.at(0).graph, (KeptGraph{"g-work", "Work"}));
    EXPECT_EQ(list->uploads.at(1).graph, (KeptGraph{"g-research", "Research"})) << "a file the list did not have";
}

class ArchiveResumeTest : public PendingUploadsCommandTest {
protected:
    void SetUp() override {
        PendingUploadsCommandTest::SetUp();
        testing::write_file(archive, testing::build_zip({{.name = "a.pdf", .data = "%PDF a"},
                                                         {.name = "sub/b.pdf", .data = "%PDF b"},
                                                         {.name = "c.pdf", .data = "%PDF c"}}));
        testing::write_file(plain, "%PDF plain");
        const auto expanded = commands::expand_upload_paths(context, {archive, plain});
        ASSERT_TRUE(expanded);
        ASSERT_EQ(expanded->size(), 4u);
        unpacked = {(*expanded)[0], (*expanded)[1], (*expanded)[2]};
        // a.pdf went before the interruption; b, c and the plain file did not.
        ASSERT_TRUE(commands::save_pending_uploads(context, {unpacked[1], unpacked[2], plain}));
    }

    // What the next start of the app finds: nothing in memory but the list.
    std::vector<std::string> restore_after_restart() {
        SharedState next{testing::state_for_backend(backend.base_url(), {},
                                                    Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        EXPECT_TRUE(next.with([this](AppState& s) { s.state_directory = folder; }));
        AppContext next_context{next, app, runtime, credentials};
        auto restored = commands::restore_pending_uploads(next_context, std::nullopt).value();
        // The restored list is kept with its archive again when the page saves it.
        EXPECT_TRUE(commands::save_pending_uploads(next_context, restored));
        return restored;
    }

    std::string archive = scratch / "photos.zip";
    std::string plain = scratch / "plain.pdf";
    std::vector<std::string> unpacked;
};

// Stands in for a person who signs out and another who signs in while the
// archive is unpacked again: the switch happens as the unpacking is logged.
class AccountSwitchDuringUnpacking final : public log::LineSink {
public:
    explicit AccountSwitchDuringUnpacking(SharedState& state) : state_(state), previous_(log::install(this)) {}
    ~AccountSwitchDuringUnpacking() override { log::install(previous_); }

    void submit(std::string line) override {
        if (line.find("zip_extracted") == std::string::npos) return;
        (void)state_.with([](AppState& s) { s.session = Session{"access-2", "refresh-2", "b@b.c", "u2", 4'000'000'000}; });
    }

private:
    SharedState& state_;
    log::LineSink* previous_;
};

TEST_F(ArchiveResumeTest, ARestoreOvertakenByAnotherSignInAnswersNothingToTheNextAccount) {
    fs::remove_all(fs::path(unpacked[0]).parent_path());
    std::optional<AccountSwitchDuringUnpacking> switching;
    switching.emplace(state);

    const auto restored = commands::restore_pending_uploads(context, std::nullopt);
    switching.reset();

    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), AppError::auth("Please sign in again.", true));
}

TEST_F(ArchiveResumeTest, AListReadAndSavedAgainInALaterRunStillNamesItsArchives) {
    {
        // A run that only read the list before the page saved it again, as
        // every start does before its first batch.
        SharedState next{testing::state_for_backend(backend.base_url(), {},
                                                    Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
        ASSERT_TRUE(next.with([this](AppState& s) { s.state_directory = folder; }));
        AppContext next_context{next, app, runtime, credentials};
        const auto loaded_there = commands::load_pending_uploads(next_context);
        ASSERT_TRUE(loaded_there);
        ASSERT_TRUE(commands::save_pending_uploads(next_context, *loaded_there));
    }
    // The unpacked copies go with a reboot.
    fs::remove_all(fs::path(unpacked[0]).parent_path());

    const std::vector<std::string> restored = restore_after_restart();

    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(testing::read_file(restored[0]), "%PDF b");
    EXPECT_EQ(testing::read_file(restored[1]), "%PDF c");
}

TEST_F(ArchiveResumeTest, CopiesStillThereAreSentAsTheyAre) {
    EXPECT_THAT(restore_after_restart(), ElementsAre(unpacked[1], unpacked[2], plain));
}

TEST_F(ArchiveResumeTest, ACopyThatIsGoneIsUnpackedAgainAndOnlyTheEntriesNotSentGo) {
    fs::remove_all(fs::path(unpacked[0]).parent_path());

    const std::vector<std::string> restored = restore_after_restart();

    ASSERT_EQ(restored.size(), 3u);
    EXPECT_NE(restored[0], unpacked[1]);
    EXPECT_TRUE(restored[0].ends_with("/sub/b.pdf"));
    EXPECT_TRUE(restored[1].ends_with("/c.pdf"));
    EXPECT_EQ(restored[2], plain);
    EXPECT_EQ(testing::read_file(restored[0]), "%PDF b");
    EXPECT_EQ(testing::read_file(restored[1]), "%PDF c");
    const auto kept = read_pending_uploads(folder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->uploads[0], (PendingUpload{restored[0], ArchiveEntry{archive, "sub/b.pdf"}}));
}

TEST_F(ArchiveResumeTest, WhenTheArchiveIsGoneTooItsFilesFailAsNotFound) {
    fs::remove_all(fs::path(unpacked[0]).parent_path());
    fs::remove(archive);

    const std::vector<std::string> restored = restore_after_restart();

    EXPECT_THAT(restored, ElementsAre(unpacked[1], unpacked[2], plain));
    ASSERT_TRUE(state.with([](AppState& s) {
        s.graphs = {Graph{.id = "g1", .label = "Work", .is_default = true, .node_count = std::nullopt}};
        s.active_graph = s.graphs.front();
    }));
    const auto sent = testing::run_awaitable(commands::upload_file(context, CallOrder{1}, restored[0], true));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message(), "File not found. It may have been moved or deleted.");
}

}  // namespace
}  // namespace corvane
