// The watched folders of the signed-in account, and only of it, send into
// the graphs it chose for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/folder_watching.h"
#include "app/tray.h"
#include "app/watched_account.h"
#include "app/watched_names.h"
#include "commands/auth.h"
#include "commands/settings.h"
#include "commands/watching.h"
#include "fake_app_handle.h"
#include "files/content_digest.h"
#include "memory_credential_store.h"
#include "scratch_directory.h"
#include "state/settings_store.h"
#include "state/upload_history_store.h"
#include "test_http_server.h"
#include "test_state.h"
#include "time/unix_time.h"
#include "watching_probe.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Braced initialisers are evaluated left to right, so the address is built from `account` before
// the next one moves it away. Swapping the two would leave the address without its name.
Session account_session(std::string account) {
    return Session{"access", "refresh", account + "@example.com", std::move(account), 4'000'000'000};
}

// Two accounts with a folder each: "ann" sends `ann` into g-ann, "bob" sends
// `bob` into g-bob. Nobody is signed in at first.
class TwoAccounts : public ::testing::Test {
protected:
    // A fatal gtest assertion returns from the function it stands in, which a constructor does not
    // allow. So this result is dropped, and the assertions on the settings sit in choose_folders.
    TwoAccounts() {
        (void)state.with([this](AppState& s) {
            // The commands find the settings through the state, while choose_folders writes them
            // under `config` directly. Both must name the same folder, or a signed-in account
            // would seem to have chosen nothing.
            s.config_directory = config;
            s.state_directory = state_folder;
        });
        choose_folders("ann", {{ann_folder.string(), "g-ann"}});
        choose_folders("bob", {{bob_folder.string(), "g-bob"}});
        fs::create_directories(ann_folder);
        fs::create_directories(bob_folder);
    }

    // Writes the settings of any account without a session, which is how bob gets his folder while
    // nobody is signed in. A failed assertion here leaves this helper but not the test that called
    // it.
    void choose_folders(const std::string& account, std::vector<WatchedFolder> folders) {
        ASSERT_TRUE(change_account_settings(config, account, SettingsChange{.watched_folders = std::move(folders)}));
    }

    // Two steps: the session goes into the state, then the watching is told to look at it. A test
    // that does just the first gets a state that names one account and a watching that still
    // follows another.
    void sign_in_as(const std::string& account) {
        ASSERT_TRUE(state.with([&account](AppState& s) { s.session = account_session(account); }));
        follow_signed_in_account(context);
    }

    // What the page gets from drain_watched_files, gathered until `count`
    // files came, by path and graph.
    std::vector<std::pair<std::string, std::string>> drained(std::size_t count) {
        // A drain takes the files away with it, so a second call in the same test expects just
        // what came since the first.
        std::vector<std::pair<std::string, std::string>> files;
        const auto drain = [this] {
            Result<std::vector<WatchedFile>> answer = commands::drain_watched_files(context);
            EXPECT_TRUE(answer);
            // A failed drain is recorded by the expectation above and then counts as an empty
            // list, so the error is never dereferenced.
            return answer ? *answer : std::vector<WatchedFile>{};
        };
        for (const WatchedFile& file : testing::gather_watched(drain, count)) {
            // Paths are made relative to the scratch folder, so an expectation can say "ann/a.pdf"
            // wherever that folder lies.
            files.emplace_back(fs::path(file.path).lexically_relative(scratch.path()).string(), file.graph_id);
        }
        // Files may be found in any order. Expected lists must therefore be written in sorted
        // order, by path and then by graph.
        std::ranges::sort(files);
        return files;
    }

    // Counts every such event since the fixture was made, not since the last call. The tests ask
    // for at least one, as the number sent for a group of files is not fixed.
    std::size_t ready_events() const {
        return static_cast<std::size_t>(std::ranges::count_if(
            app.events(), [](const testing::EmittedEvent& event) { return event.name == "watched-files-ready"; }));
    }

    // Members are built from top to bottom and destroyed in reverse, so the order matters: the
    // paths need `scratch`, the state needs the backend's address, the watching is given `app`,
    // and the context is given nearly all of them. It also means the watching ends before the
    // folders it watches are removed.
    testing::ScratchDirectory scratch;
    const fs::path config = fs::path(scratch.path()) / "config";
    const fs::path state_folder = fs::path(scratch.path()) / "state";
    const fs::path ann_folder = fs::path(scratch.path()) / "ann";
    const fs::path bob_folder = fs::path(scratch.path()) / "bob";
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url())};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    // This is the platform's watcher on real folders, so files turn up at their own pace and the
    // tests have to poll for them.
    FolderWatching watching{app, platform::make_folder_watcher({.descends = descends_into_watched}),
                            testing::kQuickWatchTiming};
    AppContext context{state, app, runtime, credentials, &watching};
};

using Drained = std::vector<std::pair<std::string, std::string>>;

TEST_F(TwoAccounts, NothingIsWatchedWhileNobodyIsSignedIn) {
    put_file(ann_folder / "a.pdf");
    follow_signed_in_account(context);
    EXPECT_THAT(drained(0), IsEmpty());
    EXPECT_EQ(ready_events(), 0u);
    // Signed out, the two commands answer differently: a drain succeeds with nothing in it, while
    // asking for the folder states is an error.
    EXPECT_EQ(commands::watched_folder_states(context), std::unexpected(commands::sign_in_again()));
}

TEST_F(TwoAccounts, TheSignedInAccountsFolderSendsIntoItsGraphAndTheOtherAccountsSendsNothing) {
    // Both files are there before the sign-in, so ann's can be found only by looking through the
    // folder and not by a change seen in it.
    put_file(ann_folder / "there.pdf");
    put_file(bob_folder / "bobs.pdf");
    sign_in_as("ann");
    EXPECT_EQ(drained(1), (Drained{{"ann/there.pdf", "g-ann"}}));
    EXPECT_GE(ready_events(), 1u);

    // The second pair comes while the watching runs. The answer holds new.pdf alone, since
    // there.pdf was drained above.
    put_file(ann_folder / "new.pdf");
    put_file(bob_folder / "bobs-new.pdf");
    EXPECT_EQ(drained(1), (Drained{{"ann/new.pdf", "g-ann"}}));

    const Result<commands::WatchingAnswer> states = commands::watched_folder_states(context);
    ASSERT_TRUE(states);
    EXPECT_EQ(Json(*states), (Json{{"paused", false},
                                   {"folders", Json::array({Json{{"path", ann_folder.string()},
                                                                 {"graphId", "g-ann"},
                                                                 {"state", "watching"}}})}}));
}

TEST_F(TwoAccounts, ASignOutStopsTheFolderAndDropsWhatItGatheredForTheNextAccount) {
    sign_in_as("ann");
    put_file(ann_folder / "undrained.pdf");
    // Whole and gathered, but the page has not taken it yet.
    ASSERT_TRUE(testing::eventually([this] { return ready_events() >= 1; }));
    // Nothing here calls follow_signed_in_account, so the command itself has to make the watching
    // let go of ann's folder and of undrained.pdf.
    ASSERT_TRUE(commands::logout(context));
    EXPECT_THAT(drained(0), IsEmpty());

    // Both files are written while nobody is signed in. Bob's is found when his folder is looked
    // through at sign-in; ann's must not come with it.
    put_file(ann_folder / "after-sign-out.pdf");
    put_file(bob_folder / "bobs.pdf");
    sign_in_as("bob");
    EXPECT_EQ(drained(1), (Drained{{"bob/bobs.pdf", "g-bob"}}));
    put_file(ann_folder / "while-bob.pdf");
    EXPECT_THAT(drained(0), IsEmpty());
}

TEST_F(TwoAccounts, ADrainAsksForTheSignedInAccountsFilesOnly) {
    sign_in_as("ann");
    put_file(ann_folder / "a.pdf");
    ASSERT_TRUE(testing::eventually([this] { return ready_events() >= 1; }));
    // Another account in the state before the watching learnt of it: ann's
    // files are not handed to bob.
    ASSERT_TRUE(state.with([](AppState& s) { s.session = account_session("bob"); }));
    EXPECT_THAT(drained(0), IsEmpty());
}

TEST_F(TwoAccounts, AFolderAddedInTheSettingsIsLookedThroughAndWatchedAndOneRemovedIsLetGo) {
    const fs::path reports = fs::path(scratch.path()) / "reports";
    put_file(reports / "q1.pdf");
    sign_in_as("ann");
    EXPECT_THAT(drained(0), IsEmpty());

    // The setting replaces the whole list, so ann's folder is named again to be kept. Leaving it
    // out, as `reports_only` does below, is what removes it.
    const Json both = Json::array({Json{{"path", ann_folder.string()}, {"graphId", "g-ann"}},
                                   Json{{"path", reports.string()}, {"graphId", "g-reports"}}});
    ASSERT_TRUE(commands::update_settings(context, binding::JsonObject{Json{{"watchedFolders", both}}}));
    // q1.pdf was there before its folder was chosen, so adding a folder has to look through it as
    // a sign-in does.
    EXPECT_EQ(drained(1), (Drained{{"reports/q1.pdf", "g-reports"}}));
    EXPECT_EQ(watching.summary(), (WatchingSummary{2, false}));

    const Json reports_only = Json::array({Json{{"path", reports.string()}, {"graphId", "g-reports"}}});
    ASSERT_TRUE(commands::update_settings(context, binding::JsonObject{Json{{"watchedFolders", reports_only}}}));
    put_file(ann_folder / "not-any-more.pdf");
    put_file(reports / "q2.pdf");
    EXPECT_EQ(drained(1), (Drained{{"reports/q2.pdf", "g-reports"}}));
}

TEST_F(TwoAccounts, AFileFoundThatTheRecordSaysWasSentIntoTheFolderGraphIsNotHandedAgain) {
    put_file(ann_folder / "sent.pdf", "sent bytes");
    put_file(ann_folder / "sent-elsewhere.pdf", "bytes sent to another graph");
    put_file(ann_folder / "new.pdf", "new bytes");
    const auto record = [this](const std::string& name, const std::string& content, const std::string& graph) {
        // The digest is taken from the same bytes the test put in the file, so the record matches
        // the file by content as well as by path.
        const std::optional<ContentDigest> digest = digest_of(content);
        ASSERT_TRUE(digest);
        ASSERT_TRUE(append_upload_record(state_folder, UploadRecordEntry{.id = name,
                                                                         .at = utc_time_now(),
                                                                         .account = "ann",
                                                                         .name = name,
                                                                         .path = (ann_folder / name).string(),
                                                                         .from_archive = std::nullopt,
                                                                         .graph_id = graph,
                                                                         .graph_name = graph,
                                                                         .content = digest,
                                                                         .file_id = "f",
                                                                         .node_key = "n",
                                                                         .outcome = UploadOutcome::Uploaded,
                                                                         .message = std::nullopt}));
    };
    // The fixture only names this folder, so it is made before the first record is appended.
    fs::create_directories(state_folder);
    record("sent.pdf", "sent bytes", "g-ann");
    record("sent-elsewhere.pdf", "bytes sent to another graph", "g-other");
    sign_in_as("ann");
    // Of the three files found, sent.pdf is held back because its record names g-ann, the folder's
    // own graph. The record of sent-elsewhere.pdf names g-other, so that file still goes to g-ann,
    // and new.pdf has no record at all.
    EXPECT_EQ(drained(2), (Drained{{"ann/new.pdf", "g-ann"}, {"ann/sent-elsewhere.pdf", "g-ann"}}));
    // Written again while watched, it is news, whatever the record says.
    put_file(ann_folder / "sent.pdf", "sent bytes");
    EXPECT_EQ(drained(1), (Drained{{"ann/sent.pdf", "g-ann"}}));
}

TEST_F(TwoAccounts, PausedNothingIsTakenAndResumedWhatChangedMeanwhileIs) {
    put_file(ann_folder / "before.pdf");
    sign_in_as("ann");
    EXPECT_EQ(drained(1), (Drained{{"ann/before.pdf", "g-ann"}}));
    EXPECT_EQ(watching_menu(watching.summary()),
              (WatchingMenu{"Watching 1 folder", "Pause watching", "pause_watching"}));

    // The choice is the third field of the menu entry just checked; the next entry offers
    // "resume_watching" in the same place.
    handle_tray_menu_choice(context, "pause_watching");
    EXPECT_EQ(watching_menu(watching.summary()),
              (WatchingMenu{"Watching paused: 1 folder", "Resume watching", "resume_watching"}));
    // The summary shows the pause at once, but the state of the folder may follow a little later,
    // so it is polled for.
    ASSERT_TRUE(testing::eventually([this] {
        const auto states = commands::watched_folder_states(context);
        return states && states->paused && states->folders.size() == 1 &&
               states->folders[0].state == WatchedFolderState::Paused;
    }));
    put_file(ann_folder / "while-paused.pdf");
    EXPECT_THAT(drained(0), IsEmpty());

    handle_tray_menu_choice(context, "resume_watching");
    // before.pdf is still in the folder but was drained before the pause, so resuming hands over
    // just the file that came meanwhile.
    EXPECT_EQ(drained(1), (Drained{{"ann/while-paused.pdf", "g-ann"}}));
}

TEST_F(TwoAccounts, AFolderThatIsNotThereIsUnavailableUntilItComes) {
    // The constructor made this folder, so it has to go before the sign-in starts the watching.
    fs::remove_all(bob_folder);
    sign_in_as("bob");
    ASSERT_TRUE(testing::eventually([this] {
        const auto states = commands::watched_folder_states(context);
        return states && states->folders.size() == 1 && states->folders[0].state == WatchedFolderState::Unavailable;
    }));
    // Writing the file brings the folder back too. The file must arrive without another sign-in or
    // a change of settings.
    put_file(bob_folder / "arrived.pdf");
    EXPECT_EQ(drained(1), (Drained{{"bob/arrived.pdf", "g-bob"}}));
}

TEST(WatchingMenu, SaysHowManyFoldersAreWatchedAndNothingWithoutAny) {
    // With no folders there is no menu entry, paused or not. Otherwise the count picks the
    // wording: "1 folder" in the pause test above, "2 folders" here.
    EXPECT_EQ(watching_menu(WatchingSummary{0, false}), std::nullopt);
    EXPECT_EQ(watching_menu(WatchingSummary{0, true}), std::nullopt);
    EXPECT_EQ(watching_menu(WatchingSummary{2, false}),
              (WatchingMenu{"Watching 2 folders", "Pause watching", "pause_watching"}));
    EXPECT_EQ(watching_menu(WatchingSummary{2, true}),
              (WatchingMenu{"Watching paused: 2 folders", "Resume watching", "resume_watching"}));
}

}  // namespace
}  // namespace corvane
