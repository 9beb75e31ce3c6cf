/*
 * Starts the headless program as a real child process, feeds it JSON lines on standard input and
 * checks the JSON lines it prints, its exit code and the files it leaves behind. Each test has a
 * folder of its own, below which lie the child's HOME and TMPDIR, so the log and the unpacked
 * folders can be inspected there. Input is handed over whole and output is looked at once the
 * child has ended, so nothing here reacts to an answer midway. The tests with a homeless user
 * reuse the same folder but start the program through setpriv, and are skipped unless run as root.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "child_process.h"
#include "json/json.h"
#include "zip/output_folder.h"

namespace corvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

class HeadlessProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test name keeps
        // the tests within one program apart.
        root_ = fs::temp_directory_path() / ("corvane-headless-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that died before TearDown may have left a folder
        // of this name. An old log in it would upset the test that counts log lines.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "tmp");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::map<std::string, std::string> environment() const {
        return {{"TMPDIR", (root_ / "tmp").string()}, {"HOME", (root_ / "home").string()}};
    }

    struct Run {
        int exit_code;
        std::vector<Json> lines;
    };

    // Puts every line of standard output through Json::parse, so the tests count on the program
    // printing nothing but JSON there. Standard error is dropped; a test that needs it calls
    // run_child itself.
    Run run(const std::string& input, const std::map<std::string, std::string>& env) const {
        const testing::ChildOutcome outcome = testing::run_child(CORVANE_HEADLESS_PATH, {}, env, input);
        Run result{outcome.exit_code, {}};
        std::istringstream out(outcome.out);
        for (std::string line; std::getline(out, line);) result.lines.push_back(Json::parse(line));
        return result;
    }
    Run run(const std::string& input) const { return run(input, environment()); }

    static std::string read_file(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
};

// A refused command is answered under its own id, number or string as it was sent, and does not
// end the program, hence exit code 0. Command names are case-sensitive ("Login" is unknown
// although "login" exists), and so is the spelling of arguments: graph_id does not count as
// graphId.
TEST_F(HeadlessProtocolTest, UnknownCommandsAndBadArgumentsAreRejectedWithText) {
    const Run result = run(R"({"id":1,"cmd":"Login"})"
                           "\n"
                           R"({"id":"two","cmd":"set_active_graph","args":{"graph_id":"x"}})"
                           "\n");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.lines, Contains(Json::parse(R"({"id":1,"err":"Unknown command Login."})")));
    EXPECT_THAT(result.lines,
                Contains(Json::parse(
                    R"({"id":"two","err":"Command set_active_graph is missing the argument graphId."})")));
}

TEST_F(HeadlessProtocolTest, StartingUpClearsAwayFoldersUnpackedADayAgoOrMore) {
    using namespace std::chrono;
    // The age is carried by the number in the folder's name, milliseconds since the epoch. Both
    // folders are really made just now, so their modification times could not tell the stale one
    // from the fresh one.
    const auto unpacked = [this](hours age) {
        const auto started = duration_cast<milliseconds>((system_clock::now() - age).time_since_epoch());
        const fs::path folder = root_ / "tmp" / zip::uploads_folder_name() / ("photos-" + std::to_string(started.count()));
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "sub" / "a.jpg") << "copy";
        return folder;
    };
    // One hour on either side of the 24-hour limit, so the time the test itself takes cannot tip
    // either folder over it.
    const fs::path stale = unpacked(hours(25));
    const fs::path fresh = unpacked(hours(23));

    // No input at all: the clearing belongs to starting up and waits for no command.
    EXPECT_EQ(run("").exit_code, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh / "sub" / "a.jpg"));
}

TEST_F(HeadlessProtocolTest, MalformedLinesAreAnsweredAndSkipped) {
    const Run result = run("not json\n[1]\n{\"cmd\":\"logout\"}\n{\"open\":\"file:///a\"}\n"
                           "{\"menu\":\"hide\"}\n{\"tray\":\"right_click\"}\n{\"id\":3,\"cmd\":\"x\",\"args\":[]}\n"
                           "{\"hello\":1}\n{\"id\":4,\"cmd\":\"drain_opened_files\"}\n");
    // One answer for each of the nine input lines, in the order they came: eight refusals, then
    // the one good command, which shows that reading went on.
    ASSERT_EQ(result.lines.size(), 9u);
    // The line with id 3 is among these eight. Its args is an array instead of an object, so the
    // line is refused as a whole and its id is not given back.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(result.lines[i]["id"].is_null()) << result.lines[i];
        EXPECT_TRUE(result.lines[i]["err"].is_string()) << result.lines[i];
    }
    EXPECT_EQ(result.lines[8], Json::parse(R"({"id":4,"ok":[]})"));
}

TEST_F(HeadlessProtocolTest, OpenedFilesComeForwardAndWaitForTheDrain) {
    const Run result = run(R"({"open":["file:///tmp/a%20b.pdf","https://x/y.pdf","file:///tmp/a%20b.pdf"]})"
                           "\n"
                           R"({"tray":"left_click"})"
                           "\n"
                           R"({"id":1,"cmd":"drain_opened_files","args":{}})"
                           "\n");
    const Json window_show = Json::parse(R"({"window":"show"})");
    const Json ready = Json::parse(R"({"event":"opened-files-ready","payload":null})");
    // The list names one file twice and one https link. The link is passed over, while both
    // mentions of the file are announced, hence two events.
    EXPECT_EQ(std::ranges::count(result.lines, ready), 2);
    EXPECT_EQ(std::ranges::count(result.lines, window_show), 3);  // two opened, one click
    // The file waits only once although it was opened twice, and its URL has become a plain path
    // with %20 turned into a space. Being the last line, the answer also comes after all the
    // events.
    EXPECT_EQ(result.lines.back(), Json::parse(R"({"id":1,"ok":["/tmp/a b.pdf"]})"));
}

// The tray's Pause uploads and Resume uploads reach the page as events; the
// page's report of its batch is taken with nobody signed in.
TEST_F(HeadlessProtocolTest, TheTraysUploadChoicesBecomeEventsAndTheBatchReportIsTaken) {
    const Run result = run(R"({"menu":"pause_uploads"})"
                           "\n"
                           R"({"menu":"resume_uploads"})"
                           "\n"
                           R"({"id":1,"cmd":"report_batch_state","args":{"state":"paused"}})"
                           "\n");
    EXPECT_THAT(result.lines, Contains(Json::parse(R"({"event":"pause-uploads","payload":null})")));
    EXPECT_THAT(result.lines, Contains(Json::parse(R"({"event":"resume-uploads","payload":null})")));
    EXPECT_THAT(result.lines, Contains(Json::parse(R"({"id":1,"ok":null})")));
}

// The drain command after the quit would print an answer if it were read, so empty output shows
// that reading stopped at the quit.
TEST_F(HeadlessProtocolTest, QuitEndsAtOnceWithoutReadingFurther) {
    const Run result = run(R"({"menu":"quit"})"
                           "\n"
                           R"({"id":1,"cmd":"drain_opened_files"})"
                           "\n");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(result.lines, ::testing::IsEmpty());
}

TEST_F(HeadlessProtocolTest, EachRunAppendsToTheUsersLogStartingWithItsStartedLine) {
    // The first run logs two lines, its start and the drain of an empty list. The second has no
    // commands and logs only its start, so an appended log holds three lines, where one
    // overwritten by the second run would hold one.
    run(R"({"id":1,"cmd":"drain_opened_files"})"
        "\n");
    run("");
    const std::string log = read_file(root_ / "home/.local/state/corvane/corvane.log");
    // The version is part of the pattern, so a new version number has to be entered here too. The
    // two spaces before INFO are part of the format.
    const std::regex started(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO corvane_started version="1\.0\.0"\n)");
    const std::regex drained(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO opened_files_drained count=0\n)");

    std::vector<std::string> lines;
    std::istringstream in(log);
    // getline takes off the line end, which both patterns ask for because regex_match has to cover
    // the whole text, so it is put back.
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_TRUE(std::regex_match(lines[0], started)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], drained)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], started)) << lines[2];
}

// Another local user, without HOME and without an entry in the password
// database: the one kind of user whose log and kept lists go to the
// temporary folder, which every local user can write to. Only root can
// start a program as such a user.
class HomelessUserTest : public HeadlessProtocolTest {
protected:
    // Any id will do as long as the password database has no entry for it, which SetUp checks.
    static constexpr uid_t kHomeless = 54321;

    void SetUp() override {
        // Skipping leaves SetUp before root_ is set. TearDown still runs, but removing an empty
        // path does nothing.
        if (::geteuid() != 0) GTEST_SKIP() << "starting the app as another user needs root";
        if (::getpwuid(kHomeless) != nullptr) GTEST_SKIP() << "user " << kHomeless << " has a home";
        HeadlessProtocolTest::SetUp();
        fs::permissions(root_ / "tmp", fs::perms(01777));  // as /tmp is
    }

    // setpriv switches user and group, drops the extra groups and then becomes the program, so the
    // exit code and error text are the program's own. No HOME is passed on, which together with
    // the missing password entry leaves it only the temporary folder.
    testing::ChildOutcome run_as_homeless(const fs::path& temporary) const {
        const std::string id = std::to_string(kHomeless);
        return testing::run_child("/usr/bin/setpriv",
                                  {"--reuid=" + id, "--regid=" + id, "--clear-groups", CORVANE_HEADLESS_PATH},
                                  {{"TMPDIR", temporary.string()}}, "");
    }

    // The user id in the name gives each user a separate folder, here Corvane-54321.
    fs::path own_folder(const fs::path& temporary) const { return temporary / ("Corvane-" + std::to_string(kHomeless)); }

    // A file only the homeless user may write: what a planted link would
    // have the app append to.
    fs::path victims_file() const {
        const fs::path file = root_ / "victims-file";
        std::ofstream(file) << "precious\n";
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(::chown(file.c_str(), kHomeless, kHomeless), 0);
        return file;
    }

    // Uses lstat, so a link would be reported as the link itself and not as what it points to. If
    // the call fails, the zeroed struct is returned and the mode checks that follow fail as well.
    static struct stat status_of(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status;
    }
};

TEST_F(HomelessUserTest, TheLogGoesToAPrivateFolderOfTheUsersOwnInTheTemporaryFolder) {
    // A temporary folder that is not there yet is made, as any folder the log needs.
    for (const fs::path& temporary : {root_ / "tmp", root_ / "tmp/not/yet"}) {
        SCOPED_TRACE(temporary);
        const testing::ChildOutcome outcome = run_as_homeless(temporary);
        ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
        EXPECT_THAT(read_file(own_folder(temporary) / "corvane.log"), ::testing::HasSubstr("corvane_started"));
        const struct stat folder = status_of(own_folder(temporary));
        EXPECT_EQ(folder.st_uid, kHomeless);
        // The mask takes off the file type and keeps the permission bits along with set-user-id,
        // set-group-id and sticky, so the mode has to be exactly 0700.
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_EQ(status_of(own_folder(temporary) / "corvane.log").st_mode & 07777, 0600u);
    }
}

// What another user plants in the temporary folder before the homeless
// user's first start: the app writes through none of it, and refuses to
// start rather than keep its lists where the other user could reach them.
TEST_F(HomelessUserTest, WhatAnotherUserPlantedInTheTemporaryFolderIsNeverWrittenThrough) {
    const fs::path target = victims_file();
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The folder belongs to the homeless user, so that a log missing from it later means the app
    // did not follow the link, not that it lacked the right to write here.
    ASSERT_EQ(::chown(elsewhere.c_str(), kHomeless, kHomeless), 0);

    struct Plant {
        const char* what;
        std::function<void(const fs::path& temporary)> plant;
        // Whether the app is still expected to start. It does when the plant lies where it does
        // not look, and must not when its own folder is affected.
        bool starts;
    };
    // The first plant is harmless because the log goes to Corvane-54321, not to Corvane. The other
    // two sit exactly at that folder: one is a link in its place, the other a real folder with the
    // wrong owner.
    const Plant plants[] = {
        {"a link at the log of the folder earlier versions shared",
         [&](const fs::path& temporary) {
             fs::create_directories(temporary / "Corvane");
             fs::permissions(temporary / "Corvane", fs::perms(0777));
             fs::create_symlink(target, temporary / "Corvane/corvane.log");
         },
         true},
        {"a link at the user's own folder",
         [&](const fs::path& temporary) { fs::create_directory_symlink(elsewhere, own_folder(temporary)); }, false},
        {"the user's own folder, made by another user, with a link at the log",
         [&](const fs::path& temporary) {
             // The test runs as root, so root owns this folder. Mode 0777 would let the app write
             // in it all the same, which leaves the owner as the reason to refuse.
             fs::create_directories(own_folder(temporary));
             fs::permissions(own_folder(temporary), fs::perms(0777));
             fs::create_symlink(target, own_folder(temporary) / "corvane.log");
         },
         false},
    };
    int number = 0;
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        // A temporary folder for each case, tmp/1 to tmp/3, so that what one case planted is not
        // there for the next.
        const fs::path temporary = root_ / ("tmp/" + std::to_string(++number));
        fs::create_directories(temporary);
        // Set explicitly because a folder newly made by root is normally not writable for others,
        // and the first case needs the homeless user to make a folder here.
        fs::permissions(temporary, fs::perms(01777));
        plant.plant(temporary);

        const testing::ChildOutcome outcome = run_as_homeless(temporary);
        EXPECT_EQ(outcome.exit_code == 0, plant.starts) << outcome.err;
        // The app's user owns this file and may write it, so unchanged text shows that the link
        // was not followed.
        EXPECT_EQ(read_file(target), "precious\n");
        EXPECT_FALSE(fs::exists(elsewhere / "corvane.log"));
    }
}

TEST_F(HeadlessProtocolTest, AnUnwritableLogStopsStartUp) {
    // A folder in the file's place blocks the log for root too, whom a read-only file would not
    // stop.
    fs::create_directories(root_ / "home/.local/state/corvane/corvane.log");  // a folder where the file goes
    const testing::ChildOutcome outcome = testing::run_child(CORVANE_HEADLESS_PATH, {}, environment(), "");
    EXPECT_NE(outcome.exit_code, 0);
    EXPECT_THAT(outcome.err, ::testing::HasSubstr("initializing rolling file appender failed"));
}

}  // namespace
}  // namespace corvane
