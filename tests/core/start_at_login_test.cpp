/*
 * Checks where the autostart entry belongs and how the startAtLogin setting writes, removes or
 * refuses it. The first test calls autostart_directory with a map standing in for the environment.
 * The others send changes through update_settings on a signed-in state whose login item points
 * into a scratch folder, then look at the entry on disk and at the settings read back. The
 * fixture's paths and context are built from members declared above them, so the order of
 * declaration matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/xdg_autostart.h"
#include "child_process.h"
#include "commands/settings.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct AutostartPlaceCase {
    std::map<std::string, std::string> environment;
    std::optional<fs::path> expected;
};

TEST(AutostartDirectory, FollowsTheXdgConfigHomeWhenAbsoluteElseTheHomeFolder) {
    // A relative or empty XDG_CONFIG_HOME counts as unset: with HOME=/home/a both end at
    // /home/a/.config/autostart.
    const AutostartPlaceCase cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/a"}}, fs::path("/x/config/autostart")},
        {{{"XDG_CONFIG_HOME", "relative/config"}, {"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
        {{{"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
        {{}, fs::path(::getpwuid(::geteuid())->pw_dir) / ".config/autostart"},  // the home the system knows
    };
    for (const auto& c : cases) {
        // An unset name gives nullopt and a name set to nothing gives an empty string, so the
        // third and fourth cases really differ.
        const auto lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(autostart_directory(lookup), c.expected);
    }
}

// A file that can't be opened reads as an empty string, so it is the caller's comparison that
// fails.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A signed-in account whose autostart folder is a scratch one.
class StartAtLogin : public ::testing::Test {
protected:
    // The body runs once all the members below are built, so state, scratch and both paths can be
    // used here.
    StartAtLogin() {
        (void)state.with([this](AppState& s) {
            s.config_directory = fs::path(scratch.path()) / "config";
            s.login_item = std::make_shared<XdgAutostart>(autostart, program);
        });
    }

    Result<commands::SettingsAnswer> update(Json changes) {
        return commands::update_settings(context, binding::JsonObject{std::move(changes)});
    }

    testing::ScratchDirectory scratch;
    const fs::path autostart = fs::path(scratch.path()) / "autostart";
    const fs::path entry = autostart / "io.corvane.desktop.desktop";
    // Every character the Exec rules treat specially, so that the entry's
    // quoting is what makes it valid.
    const fs::path program = "/opt/My Apps/$HOME \"quoted\" `tick` 100% back\\slash/corvane";
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {},
                                                 Session{"access", "refresh", "a@b.c", "u1", 4'000'000'000})};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

TEST_F(StartAtLogin, TurningItOnWritesAnEntryThatStartsTheAppHiddenAndOffRemovesIt) {
    ASSERT_TRUE(update({{"startAtLogin", true}}));
    const std::string text = read_text(entry);
    // Two layers of escaping show here. Quoting the argument puts a backslash before $, a double
    // quote, a backtick and a backslash; storing it as a desktop entry string then doubles each
    // backslash. So $HOME becomes \\$HOME in the file, the single backslash becomes four, and % is
    // written %%.
    EXPECT_THAT(text, ::testing::HasSubstr(
                          R"(Exec="/opt/My Apps/\\$HOME \\"quoted\\" \\`tick\\` 100%% back\\\\slash/corvane" --hidden)"));
    const testing::ChildOutcome validated = testing::run_child("/usr/bin/desktop-file-validate", {entry.string()}, {}, "");
    EXPECT_EQ(validated.exit_code, 0);
    // It prints hints and still exits 0; a hint is a fault here too.
    EXPECT_EQ(validated.out + validated.err, "") << text;

    ASSERT_TRUE(update({{"startAtLogin", false}}));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(update({{"startAtLogin", false}})) << "turning off what is not there";
}

TEST_F(StartAtLogin, AnEntryThatCannotBeWrittenIsRefusedAtTheSettingAndNotKept) {
    // A plain file holds the folder's name, so the folder can't be made. Unlike removed
    // permissions, this stops root as well.
    std::ofstream(fs::path(scratch.path()) / "autostart") << "a file where the folder should be";
    // The second key is there to show that a refusal drops the whole change, not just the key at
    // fault.
    const Result<commands::SettingsAnswer> answer = update({{"startAtLogin", true}, {"keepRunningInTray", true}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind(), AppError::Kind::Validation);
    EXPECT_EQ(answer.error().key(), "startAtLogin");
    const Result<commands::SettingsAnswer> kept = commands::get_settings(context);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->settings.start_at_login);
    EXPECT_FALSE(kept->settings.keep_running_in_tray) << "a refused change keeps none of its keys";
}

}  // namespace
}  // namespace corvane
