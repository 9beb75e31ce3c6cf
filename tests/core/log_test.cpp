/*
 * Checks the log from the text of a single line to the file on disk. format_line and quote turn an
 * event and its fields into one line, QueuedLineSink takes lines from several threads and passes
 * them in batches to a write function on a thread of its own, and log_directory and open_log_file
 * settle where the file lies and who may read it. The sink tests supply a write function that
 * records or blocks, with latches and atomics to fix the moment at which the queue fills. The file
 * tests work on real folders, links and modes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "file_mode.h"
#include "files/home_directory.h"
#include "log/file_log_sink.h"
#include "log/file_logging.h"
#include "log/log_line.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 2025-01-31T09:15:02.123456Z
const system_clock::time_point kSampleTime =
    system_clock::time_point(seconds(1738314902)) + microseconds(123456);

TEST(LogLineFormat, TimeLevelMessageAndFields) {
    // The level is padded on the left to five characters, so INFO and WARN follow two spaces and
    // ERROR follows one.
    EXPECT_EQ(log::format_line(kSampleTime, log::Level::Info, "corvane_started", {{"version", "1.0.0"}}),
              "2025-01-31T09:15:02.123456Z  INFO corvane_started version=\"1.0.0\"\n");
    // Text values are quoted and numbers are written bare, so "1" and 1 stay distinct in the log.
    EXPECT_EQ(log::format_line(kSampleTime, log::Level::Warn, "upload_retrying",
                               {{"filename", "a.pdf"}, {"attempt", 1}, {"size", std::uint64_t{52428800}}}),
              "2025-01-31T09:15:02.123456Z  WARN upload_retrying filename=\"a.pdf\" attempt=1 size=52428800\n");
    EXPECT_EQ(log::format_line(system_clock::time_point(seconds(0)), log::Level::Error, "x", {{"n", -5}}),
              "1970-01-01T00:00:00.000000Z ERROR x n=-5\n");
}

TEST(LogLineFormat, PartsAreSeparatedBySingleSpacesWhateverIsLeftOut) {
    const std::string time_and_level = "2025-01-31T09:15:02.123456Z  INFO";
    // An empty message must not leave its separating space behind, or two spaces would stand
    // before the first field.
    EXPECT_EQ(log::format_line(kSampleTime, log::Level::Info, "", {{"event", "session_restored"}}),
              time_and_level + " event=\"session_restored\"\n");
    EXPECT_EQ(log::format_line(kSampleTime, log::Level::Info, "login_completed", {}), time_and_level + " login_completed\n");
    EXPECT_EQ(log::format_line(kSampleTime, log::Level::Info, "", {}), time_and_level + "\n");
}

TEST(LogLineFormat, StringFieldsAreEscapedSoAnEventIsOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"two\nlines\r", R"("two\nlines\r")"},
        {"back\\slash\ttab", R"("back\\slash\ttab")"},
        {std::string("nul\0bell\a", 9), R"("nul\u{0}bell\u{7}")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(log::quote(text), quoted);
    }
}

TEST(LogFilter, DebugEventsNeverReachTheSink) {
    // Has to exist before the first event, since it collects what is logged while it lives.
    testing::LogCapture capture;
    log::debug("noisy_detail");
    log::info("kept");
    log::warn("kept_too");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_THAT(capture.events_named("noisy_detail"), IsEmpty());
}

TEST(QueuedLineSink, WritesLinesInOrder) {
    std::string written;
    {
        // Appends from the writer's thread. The string is declared outside the block and read
        // after it, when the sink is gone, so it needs no lock.
        log::QueuedLineSink sink([&written](std::string_view bytes) { written += bytes; });
        for (int i = 0; i < 1000; ++i) sink.submit("line " + std::to_string(i) + "\n");
        sink.flush();
    }
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(written, expected);
}

TEST(QueuedLineSink, GathersLinesThatComeCloseTogetherAndWritesALoneLineWithoutAFlush) {
    // Guards writes, which the writer's thread fills while this one reads it. Both are declared
    // before the sink because the sink's callback uses them for as long as it runs.
    std::mutex guard;
    std::vector<std::string> writes;
    const auto written = [&] {
        std::lock_guard lock(guard);
        std::string all;
        for (const std::string& bytes : writes) all += bytes;
        return all;
    };
    log::QueuedLineSink sink([&](std::string_view bytes) {
        std::lock_guard lock(guard);
        writes.emplace_back(bytes);
    });

    // Spaced as an upload's lines are: a writer woken for each would write each.
    constexpr int kLines = 50;
    std::string expected;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        sink.submit(line);
        expected += line;
        std::this_thread::sleep_for(200us);
    }
    // Nobody flushes: the writer must not wait for more lines forever.
    const auto deadline = steady_clock::now() + seconds(10);
    while (written() != expected && steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(written(), expected);
    // Taken only after the last call to written(), which locks the same mutex and would block
    // against it. Being declared after the sink, the lock is also released before the sink is
    // destroyed.
    std::lock_guard lock(guard);
    // With 50 lines the limit is 25 writes, so on average more than two lines must share a write.
    EXPECT_LT(writes.size(), std::size_t{kLines / 2}) << "a write for about every line";
}

TEST(QueuedLineSink, DropsNewLinesWhenFullInsteadOfWaitingForTheDisk) {
    // Holds the writer inside its first write until the test lets it go, so the queue cannot drain
    // in the meantime.
    std::latch release_disk(1);
    std::atomic<int> batches{0};
    std::string written;
    log::QueuedLineSink sink(
        [&](std::string_view bytes) {
            if (batches++ == 0) release_disk.wait();  // the disk hangs on the first write
            written += bytes;
        },
        /*capacity=*/3);

    sink.submit("first\n");
    while (batches.load() == 0) std::this_thread::yield();  // the writer holds "first"
    const auto started = steady_clock::now();
    // The line being written still counts towards the capacity of 3: "first", "second" and "third"
    // fill it, so "fourth" and "fifth" are the two dropped.
    for (const char* line : {"second\n", "third\n", "fourth\n", "fifth\n"}) sink.submit(line);
    // EXPECT and not ASSERT, because leaving the test here would keep the writer waiting on a
    // latch that nobody counts down.
    EXPECT_LT(steady_clock::now() - started, milliseconds(500)) << "submitting waited for the disk";
    EXPECT_EQ(sink.dropped(), 2u);

    release_disk.count_down();
    // After the flush the accepted lines are written and the writer is idle, so the string can be
    // read without a lock.
    sink.flush();
    EXPECT_EQ(written, "first\nsecond\nthird\n");
}

TEST(LogDirectory, FollowsTheUsersStateFolder) {
    const auto lookup = [](std::map<std::string, std::string> variables) {
        // Stands in for the environment. The map is captured by value, since the parameter it
        // comes from is gone once lookup returns.
        return [variables](const char* name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            if (found == variables.end()) return std::nullopt;
            return found->second;
        };
    };
    EXPECT_EQ(log::log_directory(lookup({{"HOME", "/home/ada"}})), "/home/ada/.local/state/corvane");
    EXPECT_EQ(log::log_directory(lookup({{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "/xdg/state"}})),
              "/xdg/state/corvane");
    // A relative XDG_STATE_HOME is ignored, as it would make the log's place depend on the working
    // directory.
    EXPECT_EQ(log::log_directory(lookup({{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "relative/state"}})),
              "/home/ada/.local/state/corvane");

    // Without HOME the user still has a home: the shared temporary folder
    // is no place for the log.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path home_state = std::filesystem::path(user->pw_dir) / ".local/state/corvane";
    EXPECT_EQ(log::log_directory(lookup({})), home_state);
    // An empty HOME counts as unset; joined as it stands, it would give a path without the user's
    // folder.
    EXPECT_EQ(log::log_directory(lookup({{"HOME", ""}})), home_state);
}

TEST(LogDirectory, WithNoHomeAtAllIsAFolderOfTheUsersOwnInTheTemporaryFolder) {
    const testing::ScratchDirectory scratch;
    // Holds only while the scratch directory counts as the temporary folder. The user id keeps
    // users apart: user 1000 gets Corvane-1000.
    EXPECT_EQ(homeless_app_directory(), std::filesystem::path(scratch.path()) / ("Corvane-" + std::to_string(::geteuid())));
}

// The log names the user's files, graphs and the server's messages: only
// the user may read it, also when an earlier version left it readable.
TEST(LogFile, IsPrivateToTheUserAndNarrowedWhenItWasNot) {
    const testing::ScratchDirectory scratch;
    // Neither this folder nor its parent exists yet, so opening the log has to create both.
    const std::filesystem::path fresh = std::filesystem::path(scratch.path()) / "state/corvane";
    const std::filesystem::path earlier = std::filesystem::path(scratch.path()) / "earlier";
    std::filesystem::create_directories(earlier);
    // Set explicitly, here and for the file, because the mode at creation depends on the umask of
    // whoever runs the test.
    std::filesystem::permissions(earlier, std::filesystem::perms(0755));
    std::ofstream(earlier / "corvane.log") << "an earlier line\n";
    std::filesystem::permissions(earlier / "corvane.log", std::filesystem::perms(0644));

    for (const std::filesystem::path& folder : {fresh, earlier}) {
        SCOPED_TRACE(folder);
        const auto file = log::open_log_file(folder);
        ASSERT_TRUE(file) << file.error().message();
        EXPECT_EQ(testing::permissions_of(folder), 0700u);
        EXPECT_EQ(testing::permissions_of(folder / "corvane.log"), 0600u);
    }
    EXPECT_EQ(testing::read_file(earlier / "corvane.log"), "an earlier line\n") << "appended to, not emptied";
}

// What another local user could have put where the log goes, in a shared
// temporary folder: the log is never written through it.
TEST(LogFile, RefusesLinksAndWhatAnotherUserOwns) {
    const testing::ScratchDirectory scratch;
    const std::filesystem::path root(scratch.path());
    const std::filesystem::path target = root / "victims-file";
    std::ofstream(target) << "precious\n";
    std::filesystem::create_directories(root / "elsewhere");
    // Giving a file to another user takes root's rights, so the two ownership cases are added only
    // then.
    const bool as_root = ::geteuid() == 0;
    constexpr uid_t kAnotherUser = 65534;

    struct Plant {
        const char* what;
        std::function<std::filesystem::path()> plant;  // gives the folder the log is asked into
    };
    // Each plant runs in the loop below, just before the log is opened. The lambdas refer to root
    // and target, so they must not outlive this test.
    std::vector<Plant> plants = {
        {"a link at the file",
         [&] {
             std::filesystem::create_directories(root / "a");
             // The folder itself is in order, which leaves the link as the only reason to refuse.
             std::filesystem::permissions(root / "a", std::filesystem::perms(0700));
             std::filesystem::create_symlink(target, root / "a/corvane.log");
             return root / "a";
         }},
        {"a link at the folder",
         [&] {
             std::filesystem::create_directory_symlink(root / "elsewhere", root / "b");
             return root / "b";
         }},
    };
    if (as_root) {
        // Open to everyone, so the mode would not keep the log out; the owner has to. The same
        // mode is compared at the end to show that nobody narrowed it.
        plants.push_back({"a folder of another user", [&] {
                              std::filesystem::create_directories(root / "c");
                              std::filesystem::permissions(root / "c", std::filesystem::perms(0777));
                              EXPECT_EQ(::chown((root / "c").c_str(), kAnotherUser, kAnotherUser), 0);
                              return root / "c";
                          }});
        // Here the folder is the user's own and only the file belongs to someone else, so the
        // file's owner needs a check of its own.
        plants.push_back({"a file of another user", [&] {
                              std::filesystem::create_directories(root / "d");
                              std::ofstream(root / "d/corvane.log") << "theirs\n";
                              EXPECT_EQ(::chown((root / "d/corvane.log").c_str(), kAnotherUser, kAnotherUser), 0);
                              return root / "d";
                          }});
    }
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        const std::filesystem::path folder = plant.plant();
        const auto file = log::open_log_file(folder);
        // A refusal alone is not enough: the checks after the loop show that nothing was written
        // through either link before it.
        EXPECT_FALSE(file);
    }
    EXPECT_EQ(testing::read_file(target), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere/corvane.log"));
    if (as_root) {
        EXPECT_EQ(testing::permissions_of(root / "c"), 0777u) << "another user's folder is left as it is";
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A million events from four threads while the disk is stuck: nobody waits,
// exactly a queue's worth is kept, the rest is dropped, and what reaches the
// file is whole lines in each thread's order.
TEST(QueuedLineSinkUnderPressure, AMillionEventsWhileTheDiskIsStuck) {
    constexpr int kThreads = 4;
    constexpr int kEventsPerThread = 250'000;
    constexpr std::size_t kCapacity = log::QueuedLineSink::kDefaultCapacity;
    // The process id keeps test runs going on at the same time out of each other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corvane-log-pressure-" + std::to_string(::getpid()));
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(fd, 0);

    // Counted down once by each submitting thread. The writer waits for all four, so nothing
    // leaves the queue while they submit and the number of drops is exact.
    std::latch submitters_done(kThreads);
    std::atomic<bool> writer_blocked{false};
    {
        // Kept in a block of its own so that the sink, whose writer uses fd, is gone before fd is
        // closed.
        log::QueuedLineSink sink(
            [&](std::string_view bytes) {
                // exchange returns the old value, which is false only on the first call, so later
                // batches go straight to the file.
                if (!writer_blocked.exchange(true)) submitters_done.wait();  // the disk hangs once
                ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            },
            kCapacity);
        // Gets the writer stuck before any thread starts. Without it, the first batch could take
        // an unknown number of the threads' lines.
        sink.submit("T0 start\n");
        while (!writer_blocked) std::this_thread::yield();

        std::vector<std::thread> threads;
        for (int t = 1; t <= kThreads; ++t) {
            // t is captured by value, because the loop changes it while earlier threads still run.
            threads.emplace_back([&sink, &submitters_done, t] {
                for (int i = 0; i < kEventsPerThread; ++i) {
                    sink.submit(log::format_line(std::chrono::system_clock::now(), log::Level::Info, "pressure",
                                                 {{"thread", t}, {"seq", i}}));
                }
                submitters_done.count_down();
            });
        }
        // All submitting has to be over before the drops are counted; of 1,000,000 events, one
        // less than the capacity were accepted.
        for (std::thread& thread : threads) thread.join();
        // The line in the writer's hands still takes its place in the queue.
        EXPECT_EQ(sink.dropped(), std::size_t{kThreads} * kEventsPerThread - (kCapacity - 1));
        sink.flush();
    }
    ::close(fd);

    std::ifstream in(file);
    // The pattern must match the whole line, so a line cut short or mixed with another thread's
    // fails.
    const std::regex whole_line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO pressure thread=(\d) seq=(\d+))");
    std::map<int, int> last_seq;
    std::size_t lines = 0;
    std::string line;
    // The start line has no time or fields, so it is read apart and is not in the count below.
    std::getline(in, line);
    EXPECT_EQ(line, "T0 start");
    for (; std::getline(in, line); ++lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole_line)) << line;
        const int thread = std::stoi(match[1]);
        const int seq = std::stoi(match[2]);
        // Greater, not one more, since dropped events leave gaps: after 41 a thread may go on with
        // 57 but not with 40. A thread's first line is compared with -1, so that 0 passes.
        EXPECT_GT(seq, last_seq.contains(thread) ? last_seq[thread] : -1) << "thread " << thread;
        last_seq[thread] = seq;
    }
    EXPECT_EQ(lines, kCapacity - 1);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace corvane
