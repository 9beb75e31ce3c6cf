/*
 * Runs the settings store against real files in a scratch folder, first with single reads and
 * changes, then with forked processes writing to the same file. A change replaces the given keys
 * of one account's entry and keeps the rest, so the tests compare both the answer and what the
 * file then holds. A file that cannot be read is moved to settings.json.bad and the defaults are
 * answered. The process tests number their settings, so that a read tells which change it found
 * and whether it is whole.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "file_mode.h"
#include "files/kept_file.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "state/config_directory.h"
#include "state/settings_store.h"

namespace corvane {

// Failures show the settings as the file would hold them.
void PrintTo(const AccountSettings& settings, std::ostream* out) { *out << Json(settings).dump(); }

namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folders first, as the fixture only names them. The unnamed stream closes at the
// end of its statement, so the text is written out before anything reads it.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& found : fs::directory_iterator(folder)) names.push_back(found.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConfigDirectory, FollowsTheUsersConfigFolder) {
    const auto lookup = [](std::map<std::string, std::string> variables) {
        // Captured by copy, since the parameter is gone by the time config_directory calls this.
        return [variables](const char* name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            if (found == variables.end()) return std::nullopt;
            return found->second;
        };
    };
    EXPECT_EQ(config_directory(lookup({{"HOME", "/home/ada"}})), "/home/ada/.config/corvane");
    EXPECT_EQ(config_directory(lookup({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/xdg/config"}})),
              "/xdg/config/corvane");
    EXPECT_EQ(config_directory(lookup({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "relative/config"}})),
              "/home/ada/.config/corvane");
    EXPECT_EQ(config_directory(lookup({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", ""}})), "/home/ada/.config/corvane");
}

class SettingsStore : public ::testing::Test {
protected:
    // Two levels the store has to make, as on a machine where nothing made
    // ~/.config yet.
    testing::ScratchDirectory scratch;
    const fs::path folder = fs::path(scratch.path()) / "config" / "corvane";
    const fs::path file = folder / "settings.json";

    // The answer has two layers: the Result fails on an error, and the optional inside is empty
    // when the change was dropped. Either is reported here and gives the defaults, since
    // ASSERT_TRUE cannot be used in a function that returns a value.
    AccountSettings changed(std::string_view account, const SettingsChange& change) {
        auto answer = change_account_settings(folder, account, change);
        EXPECT_TRUE(answer && *answer) << "the change was kept";
        return answer && *answer ? (*answer)->settings : AccountSettings{};
    }

    // Also requires that nothing was set aside, so a test that expects a set-aside calls
    // read_account_settings itself.
    AccountSettings read(std::string_view account) {
        auto answer = read_account_settings(folder, account);
        EXPECT_TRUE(answer);
        EXPECT_FALSE(answer && answer->set_aside);
        return answer ? answer->settings : AccountSettings{};
    }
};

TEST_F(SettingsStore, EachAccountKeepsItsOwnSettingsInOnePrivateVersionedFile) {
    EXPECT_EQ(read("u1"), AccountSettings{}) << "no file: the defaults";
    EXPECT_FALSE(fs::exists(folder)) << "reading makes nothing";

    const AccountSettings first =
        changed("u1", {.watched_folders = std::vector<WatchedFolder>{{"/home/a/Scans", "g1"}, {"/home/a/Inbox", "g2"}},
                       .start_at_login = true});
    const AccountSettings second = changed("u2", {.keep_running_in_tray = true, .upload_limit_kbps = 250});
    // Names one key only. The folders and start_at_login come from the first change, so the answer
    // has to be the merged entry, not just what was passed.
    const AccountSettings first_again = changed("u1", {.keep_running_in_tray = true});

    EXPECT_EQ(first.watched_folders, (std::vector<WatchedFolder>{{"/home/a/Scans", "g1"}, {"/home/a/Inbox", "g2"}}));
    EXPECT_EQ(second, (AccountSettings{.watched_folders = {},
                                       .keep_running_in_tray = true,
                                       .start_at_login = false,
                                       .upload_limit_kbps = 250}));
    EXPECT_EQ(first_again, (AccountSettings{first.watched_folders, true, true})) << "only the given key changed";
    EXPECT_EQ(read("u1"), first_again);
    EXPECT_EQ(read("u2"), second);
    EXPECT_EQ(read("u3"), AccountSettings{});

    // u3 has been read by now but never changed, so finding two entries also shows that a read
    // adds none.
    const Json kept = Json::parse(text_of(file));
    EXPECT_EQ(kept["version"], 1);
    EXPECT_EQ(kept["accounts"].size(), 2u);
    EXPECT_EQ(testing::permissions_of(file), 0600u);
    EXPECT_EQ(testing::permissions_of(folder), 0700u);
}

// A later version may add settings of its own; running this one in between
// must not take them away.
TEST_F(SettingsStore, KeepsWhatALaterVersionAddedToAnEntry) {
    // One unknown key sits beside the accounts and one inside the entry about to change, as
    // writing the file again could lose either.
    write_text(file, R"({"version": 1, "future": [1], "accounts": {"u1": {"startAtLogin": true, "theme": "dark"}}})");

    EXPECT_EQ(changed("u1", {.keep_running_in_tray = true}),
              (AccountSettings{.watched_folders = {}, .keep_running_in_tray = true, .start_at_login = true}));

    const Json kept = Json::parse(text_of(file));
    EXPECT_EQ(kept["accounts"]["u1"]["theme"], "dark");
    EXPECT_EQ(kept["future"], Json::array({1}));
}

// The proxy is the machine's way out: one choice beside the accounts, which
// each account answers with and a start reads before any account is known.
TEST_F(SettingsStore, KeepsOneProxyChoiceForEveryAccount) {
    EXPECT_EQ(read_proxy_choice(folder), ProxyChoice{}) << "no file: the desktop's";
    const ProxyChoice manual{ProxyMode::manual, "socks5://proxy.example:1080", ".example.com"};

    EXPECT_EQ(changed("u1", {.proxy = manual}).proxy, manual);

    EXPECT_EQ(read("u2").proxy, manual);
    EXPECT_EQ(read_proxy_choice(folder), manual);
    const Json kept = Json::parse(text_of(file));
    EXPECT_EQ(kept["proxy"], Json(manual));
    EXPECT_FALSE(kept["accounts"]["u1"].contains("proxy"));

    write_text(file, R"({"version": 1, "proxy": {"mode": "manual", "url": "file:///etc/passwd"}, "accounts": {}})");
    EXPECT_EQ(read_proxy_choice(folder), ProxyChoice{}) << "an unreadable file is set aside";
    EXPECT_TRUE(fs::exists(folder / "settings.json.bad"));
}

TEST_F(SettingsStore, AChangeOvertakenBySignOutWritesNothing) {
    // The last argument is asked whether the change may still be written. When it says false, the
    // Result succeeds around an empty optional, which a caller can tell from a failed write.
    const auto answer = change_account_settings(folder, "u1", {.start_at_login = true}, [] { return false; });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(fs::exists(file));
}

struct UnreadableCase {
    const char* what;
    const char* text;
};

// What the file held stays for the user to recover, the defaults are
// answered, and the log says so without repeating what the file held.
TEST_F(SettingsStore, AFileThatCannotBeReadIsSetAsideAndTheDefaultsAnswered) {
    // Several cases spoil the entry of u2 while the loop reads u1: one bad entry makes the whole
    // file unreadable, not just that account's part. In the case with a key twice, a parser
    // keeping the last of the two would see no accounts and lose u1 unnoticed.
    const UnreadableCase cases[] = {
        {"not JSON", "{\"version\": 1, \"accounts\": {\"u1\": {\"startAtLogin\": tru"},
        {"empty", ""},
        {"a later version", R"({"version": 2, "accounts": {}})"},
        {"no version", R"({"accounts": {}})"},
        {"a version in text", R"({"version": "1", "accounts": {}})"},
        {"not an object", R"([1, 2])"},
        {"accounts not an object", R"({"version": 1, "accounts": []})"},
        {"a flag in text", R"({"version": 1, "accounts": {"u2": {"startAtLogin": "yes"}}})"},
        {"a relative folder", R"({"version": 1, "accounts": {"u2": {"watchedFolders": [{"path": "Scans", "graphId": "g"}]}}})"},
        {"a folder without graph", R"({"version": 1, "accounts": {"u2": {"watchedFolders": [{"path": "/Scans"}]}}})"},
        {"a key twice", R"({"version": 1, "accounts": {"u1": {}}, "accounts": {}})"},
        {"a negative upload limit", R"({"version": 1, "accounts": {"u2": {"uploadLimitKBps": -5}}})"},
        {"an upload limit with a fraction", R"({"version": 1, "accounts": {"u2": {"uploadLimitKBps": 0.5}}})"},
        {"an upload limit past the highest", R"({"version": 1, "accounts": {"u2": {"uploadLimitKBps": 1000001}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier set-aside file is already there, so the move has to replace it.
        write_text(folder / "settings.json.bad", "an older one");
        write_text(file, c.text);
        testing::LogCapture log;

        const Result<SettingsRead> answer = read_account_settings(folder, "u1");

        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->settings, AccountSettings{});
        EXPECT_TRUE(answer->set_aside);
        EXPECT_EQ(text_of(folder / "settings.json.bad"), c.text);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_THAT(log.events_named("settings_unreadable_set_aside"), ElementsAre(::testing::_));
        // A very short text could turn up in the log by chance: "[1, 2]" has 6 characters and is
        // skipped.
        if (std::string_view(c.text).size() > 8) {
            EXPECT_FALSE(log.contains(c.text)) << "the log repeats the file";
        }
        EXPECT_EQ(read("u1"), AccountSettings{}) << "set aside once, not at every read";
    }
}

// A change finding such a file writes the account's settings afresh, after
// setting the old text aside rather than over it.
TEST_F(SettingsStore, AChangeToAnUnreadableFileSetsItAsideFirst) {
    write_text(file, "garbage");

    const auto answer = change_account_settings(folder, "u1", {.start_at_login = true});

    ASSERT_TRUE(answer && *answer);
    EXPECT_TRUE((*answer)->set_aside);
    EXPECT_EQ((*answer)->settings, (AccountSettings{.watched_folders = {}, .keep_running_in_tray = false, .start_at_login = true}));
    EXPECT_EQ(text_of(folder / "settings.json.bad"), "garbage");
    EXPECT_EQ(read("u1"), (*answer)->settings);
}

// Settings that say which change made them: the first folder's name
// carries its number.
AccountSettings numbered_settings(int number) {
    std::vector<WatchedFolder> folders;
    // The bound is inclusive, so there is at least one folder for number_of to read. Number 5
    // gives 5 % 3 = 2 and so three folders, with keep_running_in_tray false and start_at_login
    // true.
    for (int each = 0; each <= number % 3; ++each) {
        folders.push_back({"/home/a/folder-" + std::to_string(number), "g" + std::to_string(each)});
    }
    return AccountSettings{std::move(folders), number % 2 == 0, number % 5 == 0};
}

// Undoes numbered_settings: "/home/a/folder-12" gives 12. Without folders at(0) throws, so the
// caller checks for an empty list first.
int number_of(const AccountSettings& settings) {
    return std::stoi(settings.watched_folders.at(0).path.substr(std::string_view("/home/a/folder-").size()));
}

// Sets each field that numbered_settings varies, so nothing of the previous change shows through
// and results can be compared whole. The proxy and the upload limit are left unset, and so
// unchanged.
SettingsChange change_to(const AccountSettings& settings) {
    return {settings.watched_folders, settings.keep_running_in_tray, settings.start_at_login};
}

// A writer killed at any moment leaves the old settings or the new ones,
// whole, beside the other account's; never a file that would be set aside.
TEST_F(SettingsStore, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewSettings) {
    const AccountSettings other{{{"/home/b/Scans", "g9"}}, true, false};
    changed("u2", change_to(other));
    std::mt19937 random(27);
    int written = 0;
    for (int round = 0; round < 20; ++round) {
        // Each writer goes on from the number the last one left. If 7 was found, the next starts
        // at 8, and finding 8 or more shows that this writer's change got through.
        const int first = written + 1;
        // Taken before the fork, so that the writer's first change alters it. The parent waits for
        // that up to 1000 times 10 ms, then up to 20 ms more, so the kill falls at a varying point
        // of the writer's loop.
        const std::optional<KeptFileStamp> before = kept_file_stamp(file);
        const pid_t writer = ::fork();
        ASSERT_NE(writer, -1);
        if (writer == 0) {
            // The child never leaves this loop: it ends by the kill and cannot reach the parent's
            // checks.
            for (int number = first;; ++number) (void)change_account_settings(folder, "u1", change_to(numbered_settings(number)));
        }
        // Killed once it is writing, however slowly it starts.
        for (int waited = 0; waited < 1000 && kept_file_stamp(file) == before; ++waited) ::usleep(10'000);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const Result<SettingsRead> left = read_account_settings(folder, "u1");
        ASSERT_TRUE(left) << "round " << round;
        ASSERT_FALSE(left->set_aside) << "round " << round;
        ASSERT_FALSE(left->settings.watched_folders.empty()) << "round " << round;
        const int number = number_of(left->settings);
        // number_of looks at one folder name only. Comparing everything catches a mix of two
        // changes, such as the folders of 7 with the flags of 8.
        ASSERT_EQ(left->settings, numbered_settings(number)) << "round " << round << ": a change kept whole";
        ASSERT_GE(number, first) << "round " << round << ": the writer wrote once at least";
        EXPECT_EQ(read("u2"), other) << "round " << round;
        written = number;
    }

    // A time two minutes ahead makes files left a moment ago old enough to be cleared.
    remove_abandoned_settings_saves(folder, fs::file_time_type::clock::now() + std::chrono::minutes(2));
    EXPECT_THAT(names_in(folder), ElementsAre("settings.json")) << "a killed write's temporary file stayed";
}

// The window and the command line each change their own account at once:
// neither may write back the other's entry as it read it before the other's
// change, which that one then finds undone.
TEST_F(SettingsStore, ChangesFromTwoProcessesAtOnceLoseNeither) {
    constexpr int kChanges = 20;
    // Each process changes its own account and, before each change, expects to find its previous
    // one. If the other process wrote back an older copy, the read would find, say, number 6 where
    // 7 was left, and this returns false.
    const auto change_all = [this](std::string_view account) {
        for (int number = 1; number <= kChanges; ++number) {
            const Result<SettingsRead> found = read_account_settings(folder, account);
            if (!found || found->settings != (number == 1 ? AccountSettings{} : numbered_settings(number - 1))) {
                return false;
            }
            if (!change_account_settings(folder, account, change_to(numbered_settings(number)))) return false;
        }
        return true;
    };
    const pid_t other = ::fork();
    ASSERT_NE(other, -1);
    // _Exit ends the child at once, without the fixture's teardown and without going on to the
    // remaining tests. Its exit code carries the result back.
    if (other == 0) std::_Exit(change_all("u2") ? 0 : 1);
    EXPECT_TRUE(change_all("u1"));
    int status = -1;
    ::waitpid(other, &status, 0);
    EXPECT_EQ(status, 0);

    EXPECT_EQ(read("u1"), numbered_settings(kChanges));
    EXPECT_EQ(read("u2"), numbered_settings(kChanges));
}

}  // namespace
}  // namespace corvane
